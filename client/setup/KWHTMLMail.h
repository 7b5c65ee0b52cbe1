#pragma once
// Sends one HTML mail with its pictures through an SMTP server, after a POP3 login when the
// settings ask for one, through a firewall or SOCKS proxy when they name one. The settings live
// in their own ini file (owner only): read once when IniFile is first set, written when the
// settings dialog is confirmed. Send runs the transfer on a worker thread; every event arrives
// on the thread that owns the component, each only when assigned.
#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QWidget;
class TMailPictureFolder;

class TKWHTMLMail : public QObject {
    Q_OBJECT
public:
    explicit TKWHTMLMail(QObject* owner = nullptr);
    // Aborts a running send and waits for its thread; the settings are not written here.
    ~TKWHTMLMail() override;

    bool SettingsConfigured = false;
    bool UseFirewall = false;
    bool CheckPopFirst = false;
    std::string SendTo; // "name" <address> entries joined by ","
    std::string SendCC;
    std::string ReplyTo; // the sender's address
    std::string From;    // the sender's name
    std::string Subject;
    std::string MessageHTML;
    std::string MailServer; // "host" or "host:port"
    std::string PopMailServer;
    std::string PopPassword;
    std::string PopUserName;
    std::string FirewallHost;
    std::string FirewallPW;
    std::string FirewallUser;
    int FirewallPort = 80;
    int FirewallType = 0; // 0 tunnel, 1 SOCKS 4, 2 SOCKS 5
    // The pictures the HTML names by base name; the next Send takes it and lets it go (and so
    // removes the folder) once the transfer has ended.
    std::shared_ptr<TMailPictureFolder> Pictures;
    // A CA certificate (PEM) trusted besides the system's; servers are always verified.
    std::string ExtraCaPem;

    const std::string& IniFile() const { return FIniFile; }
    // The first path set loads the settings from it; later ones only replace the path.
    void SetIniFile(const std::string& Value);
    void LoadSettings();
    // Replaces the ini file (mode 0600); false when it could not be written, and then kept,
    // told and written again as UnsavedFiles does for every file of the account.
    bool SaveSettings();

    // Shows the settings dialog; on OK the settings are taken over and written. The modal result.
    int SettingsDialog(QWidget* parent = nullptr);

    // Starts sending the message. False, with an error event and nothing sent, when a send runs
    // already, an address is malformed or the mail server is empty.
    bool Send();
    // Aborts a running send; a message the server has all of by then still counts as sent.
    // Safe from any thread.
    void Cancel() { FCancel = true; }
    bool Sending() const { return FSending; }

    std::function<void()> OnMailStartTransfer;
    std::function<void()> OnMailEndTransfer;
    std::function<void(int Code, const std::string& Description)> OnMailError;
    std::function<void(const std::string& Text)> OnMailTrail;
    std::function<void(int64_t Bytes)> OnMailTransfer;
    std::function<void()> OnPopStartTransfer;
    std::function<void()> OnPopEndTransfer;
    std::function<void(int Code, const std::string& Description)> OnPopError;
    std::function<void(const std::string& Text)> OnPopTrail;
    std::function<void(int64_t Bytes, const std::string& Text)> OnPopTransfer;
    // After the last event of a send: whether the server accepted the mail, and whether the
    // send was cancelled.
    std::function<void(bool Sent, bool Cancelled)> OnSendDone;

    // Error codes of the checks made before anything is sent.
    static constexpr int ErrorInvalidAddress = 1001;
    static constexpr int ErrorNoServer = 1002;
    static constexpr int ErrorBusy = 1003;

private:
    void refuse(int Code, const std::string& Description);
    void joinWorker();

    std::string FIniFile;
    std::thread FWorker;
    std::atomic<bool> FCancel{false};
    bool FSending = false;
};
