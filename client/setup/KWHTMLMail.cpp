/*
 * Sends an HTML mail with its pictures on a worker thread, optionally checking a POP box first,
 * and keeps the server, POP and firewall settings in an ini file. Send checks the addresses and
 * server on the caller's thread, copies everything into a SendJob, and starts one worker. The
 * worker's events are queued back to the owner's thread. A last queued call joins the worker,
 * clears FSending and raises OnSendDone, and until then a second Send is refused. SetIniFile loads
 * the settings the first time a file is named.
 */
#include "KWHTMLMail.h"

#include "AtomicFile.h"
#include "KWHTMLMailSettingsForm.h"
#include "KWIniFile.h"
#include "MailAddress.h"
#include "MailHeader.h"
#include "MailPictureFolder.h"
#include "PopCheck.h"
#include "SmtpSender.h"
#include "UnsavedFiles.h"

#include <QMetaObject>

namespace {

// Types 0, 1 and 2 give HTTP tunnel, SOCKS4 and SOCKS5. Any other number gives no proxy, even with
// UseFirewall on.
kmail::ProxyType proxyType(int firewallType) {
    switch (firewallType) {
    case 0:
        return kmail::ProxyType::HttpTunnel;
    case 1:
        return kmail::ProxyType::Socks4;
    case 2:
        return kmail::ProxyType::Socks5;
    default:
        return kmail::ProxyType::None;
    }
}

// Everything one send needs, copied so the worker never touches the component.
struct SendJob {
    kmail::ServerSettings smtp;
    kmail::ServerSettings pop;
    bool checkPop = false;
    std::string popUser;
    std::string popPassword;
    kmail::MailMessage message;
    std::shared_ptr<TMailPictureFolder> pictures;
};

// The event as the worker raises it: re-raised on the owner's thread, when assigned by then. One
// still queued when the owner goes is dropped with it.
template <typename... Args>
std::function<void(Args...)> relay(TKWHTMLMail* owner, std::function<void(Args...)> TKWHTMLMail::*event) {
    // The arguments are captured by value so they outlive the worker's call. The event member is
    // read only when the queued call runs.
    return [owner, event](Args... args) {
        QMetaObject::invokeMethod(
            owner,
            [owner, event, args...] {
                if (owner->*event)
                    (owner->*event)(args...);
            },
            Qt::QueuedConnection);
    };
}

} // namespace

TKWHTMLMail::TKWHTMLMail(QObject* owner) : QObject(owner) {}

// The cancel flag is raised before the join, so a send watching it can end early instead of
// holding the destructor for the whole transfer.
TKWHTMLMail::~TKWHTMLMail() {
    FCancel = true;
    joinWorker();
}

void TKWHTMLMail::joinWorker() {
    if (FWorker.joinable())
        FWorker.join();
}

// Only the first non-empty name loads. For example, "" to "a.ini" loads, but "a.ini" to "b.ini"
// only changes the file SaveSettings writes.
void TKWHTMLMail::SetIniFile(const std::string& Value) {
    const bool first = FIniFile.empty();
    FIniFile = Value;
    if (first && !Value.empty())
        LoadSettings();
}

// A file that cannot be opened leaves every field as it was. The keys must match SaveSettings,
// including the POP password kept under Sending.
void TKWHTMLMail::LoadSettings() {
    AtomicFile::NarrowToOwner(FIniFile);
    const std::optional<TKWIniFile> ini = TKWIniFile::Open(FIniFile);
    if (!ini)
        return;
    SettingsConfigured = ini->ReadBool("General", "Configured", false);
    ReplyTo = ini->ReadString("General", "ReplyTo", "");
    From = ini->ReadString("General", "From", "");
    MailServer = ini->ReadString("Sending", "MailServer", "");
    CheckPopFirst = ini->ReadBool("Pop", "Use", false);
    PopMailServer = ini->ReadString("Pop", "MailServer", "");
    PopUserName = ini->ReadString("Pop", "UserName", "");
    PopPassword = ini->ReadString("Sending", "Password", "");
    UseFirewall = ini->ReadBool("Firewall", "Use", false);
    FirewallHost = ini->ReadString("Firewall", "Host", "");
    FirewallUser = ini->ReadString("Firewall", "UserName", "");
    FirewallPW = ini->ReadString("Firewall", "Password", "");
    FirewallPort = ini->ReadInteger("Firewall", "Port", 80);
    FirewallType = ini->ReadInteger("Firewall", "Type", 0);
}

// Returns false when no file is named.
bool TKWHTMLMail::SaveSettings() {
    if (FIniFile.empty())
        return false;
    // The values alone, set in the file as it stands when they land.
    TKWIniFile settings;
    settings.WriteBool("General", "Configured", SettingsConfigured);
    settings.WriteString("General", "ReplyTo", ReplyTo);
    settings.WriteString("General", "From", From);
    settings.WriteString("Sending", "MailServer", MailServer);
    settings.WriteBool("Pop", "Use", CheckPopFirst);
    settings.WriteString("Pop", "MailServer", PopMailServer);
    settings.WriteString("Pop", "UserName", PopUserName);
    settings.WriteString("Sending", "Password", PopPassword);
    settings.WriteBool("Firewall", "Use", UseFirewall);
    settings.WriteString("Firewall", "Host", FirewallHost);
    settings.WriteString("Firewall", "UserName", FirewallUser);
    settings.WriteString("Firewall", "Password", FirewallPW);
    settings.WriteInteger("Firewall", "Port", FirewallPort);
    settings.WriteInteger("Firewall", "Type", FirewallType);
    // It holds the POP and firewall passwords: a refused write is kept, told and written again
    // like every file of the account, not lost.
    const bool saved =
        UnsavedFiles::WriteChanges("The picture e-mail settings", FIniFile, settings.Changes());
    AtomicFile::NarrowToOwner(FIniFile);
    return saved;
}

// Only OK copies the dialog's values back, marks the settings configured and saves. Any other
// result leaves the component untouched.
int TKWHTMLMail::SettingsDialog(QWidget* parent) {
    TfrmKWHTMLMailSettings dialog(parent);
    dialog.Fill(*this);
    const int result = dialog.ShowModal();
    if (result == vcl::mrOk) {
        dialog.TakeBack(*this);
        SettingsConfigured = true;
        SaveSettings();
    }
    return result;
}

// Refusals before the worker starts are raised directly on the caller's thread, not queued.
void TKWHTMLMail::refuse(int Code, const std::string& Description) {
    if (OnMailError)
        OnMailError(Code, Description);
}

// Returns true once the worker is started; the outcome arrives later through OnSendDone. The
// checks run in order: busy, To and CC parsing, sender, an empty To, server.
bool TKWHTMLMail::Send() {
    if (FSending) {
        refuse(ErrorBusy, "A mail is being sent already.");
        return false;
    }
    const kmail::AddressList to = kmail::ParseAddressList(SendTo);
    const kmail::AddressList cc = kmail::ParseAddressList(SendCC);
    const std::string sender = kmail::StripLineBreaks(ReplyTo);
    for (const kmail::AddressList* list : {&to, &cc}) {
        if (!list->ok) {
            refuse(ErrorInvalidAddress, "Invalid e-mail address: " + list->error);
            return false;
        }
    }
    if (!kmail::IsValidAddress(sender)) {
        refuse(ErrorInvalidAddress, "Invalid e-mail address: " + sender);
        return false;
    }
    if (to.addresses.empty()) {
        refuse(ErrorInvalidAddress, "No recipient.");
        return false;
    }
    if (kmail::StripLineBreaks(MailServer).empty()) {
        refuse(ErrorNoServer, "No mail server.");
        return false;
    }

    auto job = std::make_shared<SendJob>();
    job->smtp.server = kmail::StripLineBreaks(MailServer);
    job->smtp.extraCaPem = ExtraCaPem;
    if (UseFirewall) {
        job->smtp.proxy = {proxyType(FirewallType), kmail::StripLineBreaks(FirewallHost),
                           static_cast<uint16_t>(FirewallPort), FirewallUser, FirewallPW};
    }
    job->checkPop = CheckPopFirst;
    // The POP settings copy the SMTP proxy and CA settings and replace only the server.
    job->pop = job->smtp;
    job->pop.server = kmail::StripLineBreaks(PopMailServer);
    job->popUser = PopUserName;
    job->popPassword = PopPassword;
    job->message.from = {kmail::StripLineBreaks(From), sender};
    job->message.to = to.addresses;
    job->message.cc = cc.addresses;
    job->message.subject = Subject;
    job->message.html = MessageHTML;
    // Pictures is moved, so the component's pointer is left empty and each send needs it set
    // again. The worker drops its share when it ends.
    job->pictures = std::move(Pictures);
    if (job->pictures)
        job->message.pictureFolder = job->pictures->Path();

    kmail::MailEvents mail;
    mail.OnStartTransfer = relay(this, &TKWHTMLMail::OnMailStartTransfer);
    mail.OnEndTransfer = relay(this, &TKWHTMLMail::OnMailEndTransfer);
    mail.OnError = relay(this, &TKWHTMLMail::OnMailError);
    mail.OnTrail = relay(this, &TKWHTMLMail::OnMailTrail);
    // The file-name argument is dropped to fit OnMailTransfer, which takes only the byte count.
    mail.OnTransfer = [bytesMoved = relay(this, &TKWHTMLMail::OnMailTransfer)](
                          int64_t bytes, const std::string&) { bytesMoved(bytes); };
    kmail::MailEvents pop;
    pop.OnStartTransfer = relay(this, &TKWHTMLMail::OnPopStartTransfer);
    pop.OnEndTransfer = relay(this, &TKWHTMLMail::OnPopEndTransfer);
    pop.OnError = relay(this, &TKWHTMLMail::OnPopError);
    pop.OnTrail = relay(this, &TKWHTMLMail::OnPopTrail);
    pop.OnTransfer = relay(this, &TKWHTMLMail::OnPopTransfer);
    const auto post = [this](std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };

    // Any earlier thread is joined before FWorker is reassigned, since assigning over a joinable
    // std::thread terminates the program.
    joinWorker();
    FCancel = false;
    FSending = true;
    FWorker = std::thread([this, job, mail, pop, post] {
        bool sent = false;
        bool cancelled = false;
        const bool popDone =
            !job->checkPop || kmail::CheckPop(job->pop, job->popUser, job->popPassword, pop, &FCancel).ok;
        // A failed POP check skips the send; cancelled then reports whether the flag was raised.
        if (popDone) {
            const kmail::MailResult result = kmail::SendMail(job->smtp, job->message, mail, &FCancel);
            sent = result.ok;
            cancelled = result.cancelled;
        } else {
            cancelled = FCancel;
        }
        job->pictures.reset();
        // This runs on the owner's thread after the worker has posted it. The join there waits
        // only for the worker to return, which it does right after posting.
        post([this, sent, cancelled] {
            joinWorker();
            FSending = false;
            if (OnSendDone)
                OnSendDone(sent, cancelled);
        });
    });
    return true;
}
