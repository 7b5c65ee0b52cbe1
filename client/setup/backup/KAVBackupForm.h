#pragma once
// The account backup window: the user picks the client folder and backs its account files
// up into an archive or restores them from one. The client opens it on its own folder; the
// backup program shows it as its main window with the folder from the registry.
#include "AccountLock.h"
#include "DialogService.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmKAVBackup : public QDialog {
    Q_OBJECT
public:
    // What a restore into the client's own folder came to, once it went ahead.
    enum class ClientRestore {
        None,        // none went ahead: the client goes on as it was
        Restored,    // the restored account is in place
        NotRestored, // nothing was restored: the account is as it was
        Unfinished,  // neither finished nor undone: the client's next start finishes it
    };

    // The client's launcher: shows the window modally on the client's folder. StopWriters runs
    // once a restore into that folder has passed its checks and goes on to put files in place:
    // from then on nothing of the running client may write the account. The window then closes
    // at once, whatever came of the restore, and the client has to say so and end.
    static ClientRestore Execute(std::function<void()> StopWriters = {});

    // The caption of the box that says a client runs on the folder.
    static constexpr const char* ClientRunsCaption = "KAVIO Is Running";

    explicit TfrmKAVBackup(bool OpenedFromClient, QWidget* Parent = nullptr);

    // Today's date, for the proposed archive name.
    void SetClock(std::function<QDate()> Today) { Today_ = std::move(Today); }
    // The folder where the folder dialog starts when the edit names none; Save As and Open
    // start in the home folder.
    const std::string& DialogFolder() const { return DialogFolder_; }
    void SetDialogFolder(const std::string& Folder) { DialogFolder_ = Folder; }

    bool OpenedFromClient() const { return OpenedFromClient_; }
    // What came of a restore into the client's own folder that went ahead; None before one.
    ClientRestore RestoreInsideClient() const { return RestoreInsideClient_; }
    // Raised on the client's own folder, as StopWriters of Execute.
    std::function<void()> OnRestoreGoesAhead;

    QLabel* Label1 = nullptr;
    QLineEdit* editFolder = nullptr;
    QPushButton* btnBrowseFolder = nullptr;
    QCheckBox* chkIncludeSaved = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* urlOnlineHelp = nullptr;
    vcl::FileDialogRequest dlgSelectFolder;
    vcl::FileDialogRequest dlgSave;
    vcl::FileDialogRequest dlgOpen;

    void btnBrowseFolderClick();
    void btnBackupClick();
    void btnRestoreClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    // The folder of the edit with a trailing "/" when it is the client's folder, or for a
    // restore a new or empty one (a new machine); else the error box is shown and nothing
    // comes back.
    std::string CheckedFolder(bool ForRestore);
    void ShowIncorrectFolder();
    // False, when told the user, when a client runs on Folder and this window may not work
    // there: asked before a file name, so the user picks none in vain.
    bool NoClientInTheWay(const std::string& Folder);
    // The client that opened this window runs on its own folder, and may back it up and
    // restore it; a client running on any other folder refuses both.
    AccountLock::RunningClient RunningClientIn(const std::string& Folder) const;

    bool OpenedFromClient_ = false;
    ClientRestore RestoreInsideClient_ = ClientRestore::None;
    bool Shown_ = false;
    std::string DialogFolder_;
    std::function<QDate()> Today_ = [] { return QDate::currentDate(); };
};
