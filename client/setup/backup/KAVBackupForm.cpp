/*
 * Builds the backup window in code and runs each backup or restore in the same order: first the
 * folder in the edit is checked (CheckedFolder), then running clients are checked
 * (NoClientInTheWay), then the archive is picked in a file dialog, and only then does the progress
 * window do the work. Opened from the client, the window works on the client's own folder, which
 * is filled in at the first show. A restore there may stop the client's writers, and the window
 * then closes at once. Run on its own, the window sets the application title and starts with the
 * folder proposed by the registry.
 */
#include "KAVBackupForm.h"

#include "AccountLock.h"
#include "ClientFolder.h"
#include "ClientFolderRegistry.h"
#include "InstancePlaces.h"
#include "KAVBackupFiles.h"
#include "KAVBackupProgressForm.h"
#include "KWFiles.h"
#include "VclApplication.h"
#include "uxaFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace {

const char* const ApplicationTitle = "KAVIO Account Backup Utility";
// The help's page on backing up, shown in the help window: no browser needed.
const char* const HelpTopic = "HCI_BACKUP";
const char* const BackupFilter = "KAVIO Backup Files (*.kvb)|*.kvb";

// stat follows links, so a link to a folder counts as a folder; an empty path is refused before
// the call.
bool IsFolder(const std::string& Path) {
    struct stat St;
    return !Path.empty() && ::stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// Only a regular file counts; a folder named kavio.ini does not.
bool IsFile(const std::string& Path) {
    struct stat St;
    return ::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

// A folder that does not exist yet, or one with nothing in it but the locks a refused or
// failed backup, restore or (in earlier builds) start left; a link is neither.
bool IsNewOrEmptyFolder(const std::string& Path) {
    // lstat does not follow a link, so a link comes out as not a folder. Only a missing path
    // (ENOENT) counts as new; any other stat error gives false.
    struct stat St;
    if (::lstat(Path.c_str(), &St) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(St.st_mode))
        return false;
    std::error_code Ec;
    // A failure while listing ends the loop and, through !Ec, gives false. Entries other than the
    // two lock names also give false.
    for (std::filesystem::directory_iterator It(Path, Ec), End; !Ec && It != End; It.increment(Ec))
        if (It->path().filename() != AccountLock::FileName &&
            It->path().filename() != InstancePlaces::OldLockName)
            return false;
    return !Ec;
}

// Where Save As and Open start, so that a user finds the backups they saved: the home folder.
// The client folder is hidden (under ~/.local/share), no place to look for a file.
std::string BackupsFolder() {
    return KWFiles::AddBackslash(QDir::homePath().toStdString());
}

} // namespace

TfrmKAVBackup::ClientRestore TfrmKAVBackup::Execute(std::function<void()> StopWriters) {
    // The window is made in client mode with the main form as parent; exec blocks until the window
    // closes.
    TfrmKAVBackup Form(true, vcl::Application::instance().mainForm());
    Form.OnRestoreGoesAhead = std::move(StopWriters);
    Form.exec();
    // Stays None unless a restore into the client's own folder went ahead.
    return Form.RestoreInsideClient();
}

TfrmKAVBackup::TfrmKAVBackup(bool OpenedFromClient, QWidget* Parent)
    : QDialog(Parent), OpenedFromClient_(OpenedFromClient) {
    setObjectName("frmKAVBackup");
    Label1 = new QLabel(" KAVIO Folder:", this);
    Label1->setObjectName("Label1");
    editFolder = new QLineEdit(this);
    editFolder->setObjectName("editFolder");
    editFolder->setMinimumWidth(320);
    btnBrowseFolder = new QPushButton("...", this);
    btnBrowseFolder->setObjectName("btnBrowseFolder");
    btnBrowseFolder->setToolTip("Select KAVIO Folder");
    chkIncludeSaved = new QCheckBox("Include Saved Messages In Backup", this);
    chkIncludeSaved->setObjectName("chkIncludeSaved");
    chkIncludeSaved->setChecked(false);
    btnBackup = new QPushButton("&Backup Now...", this);
    btnBackup->setObjectName("btnBackup");
    btnRestore = new QPushButton("&Restore From Backup...", this);
    btnRestore->setObjectName("btnRestore");
    btnClose = new QPushButton("Close", this);
    btnClose->setObjectName("btnClose");
    urlOnlineHelp = new QLabel(this);
    urlOnlineHelp->setObjectName("urlOnlineHelp");
    urlOnlineHelp->setTextFormat(Qt::RichText);
    // The link's text is ignored; every click jumps to HelpTopic.
    connect(urlOnlineHelp, &QLabel::linkActivated, this,
            [] { vcl::Application::instance().HelpJump(HelpTopic); });

    // With autoDefault off, Enter in the folder edit does not press one of these buttons.
    for (QPushButton* Button : {btnBrowseFolder, btnBackup, btnRestore, btnClose})
        Button->setAutoDefault(false);

    auto* Grid = new QGridLayout(this);
    Grid->addWidget(Label1, 0, 0);
    Grid->addWidget(editFolder, 0, 1);
    Grid->addWidget(btnBrowseFolder, 0, 2);
    Grid->addWidget(chkIncludeSaved, 1, 1, 1, 2);
    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(btnBackup);
    Buttons->addWidget(btnRestore);
    Buttons->addWidget(btnClose);
    Grid->addLayout(Buttons, 2, 0, 1, 3);
    Grid->addWidget(urlOnlineHelp, 3, 0, 1, 3);
    // The window takes the size of its contents and cannot be resized.
    Grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnBrowseFolder, &QPushButton::clicked, this, &TfrmKAVBackup::btnBrowseFolderClick);
    connect(btnBackup, &QPushButton::clicked, this, &TfrmKAVBackup::btnBackupClick);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmKAVBackup::btnRestoreClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmKAVBackup::btnCloseClick);

    // Chooses which AppFolder the folder dialog falls back to, by the mode.
    DialogFolder_ = OpenedFromClient_ ? KWFiles::AppFolder() : uxaFiles::AppFolder();
    FormCreate();
}

void TfrmKAVBackup::FormCreate() {
    setWindowTitle("KAVIO Account Backup Utility - Version 1.0");
    urlOnlineHelp->setText(QString("<a href=\"%1\">Online Help...</a>").arg(HelpTopic));

    dlgSelectFolder.kind = vcl::FileDialogKind::Folder;
    dlgSave.kind = vcl::FileDialogKind::Save;
    dlgSave.defaultExt = "kvb";
    dlgSave.filter = BackupFilter;
    dlgOpen.kind = vcl::FileDialogKind::Open;
    dlgOpen.caption = "Select Backup File to Restore";

    // In client mode the edit is filled later, at the first show (FormShow).
    if (!OpenedFromClient_) {
        vcl::Application::instance().setTitle(ApplicationTitle);
        QApplication::setApplicationDisplayName(ApplicationTitle);
        editFolder->setText(QString::fromStdString(ClientFolderRegistry::ProposedClientFolder()));
    }
}

void TfrmKAVBackup::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Shown_ makes FormShow run once only, so showing the window again keeps what the user typed.
    if (!Shown_) {
        Shown_ = true;
        FormShow();
    }
}

void TfrmKAVBackup::FormShow() {
    if (OpenedFromClient_)
        editFolder->setText(QString::fromStdString(KWFiles::AppFolder()));
}

void TfrmKAVBackup::btnBrowseFolderClick() {
    std::string Current = editFolder->text().toStdString();
    // When the edit does not name an existing folder, the dialog starts in DialogFolder_. A
    // cancelled dialog leaves the edit unchanged.
    dlgSelectFolder.folder = IsFolder(Current) ? Current : DialogFolder_;
    dlgSelectFolder.caption = "Select the KAVIO Folder To Backup";
    if (auto Chosen = vcl::dialogs().fileDialog(dlgSelectFolder))
        editFolder->setText(QString::fromStdString(KWFiles::AddBackslash(*Chosen)));
}

void TfrmKAVBackup::ShowIncorrectFolder() {
    vcl::messageBox("Incorrect KAVIO Folder",
                    "The path for the KAVIO folder is incorrect, please ensure it is correct.",
                    vcl::MsgIcon::Error, vcl::mbOK);
}

std::string TfrmKAVBackup::CheckedFolder(bool ForRestore) {
    std::string Folder = KWFiles::AddBackslash(editFolder->text().toStdString());
    // An empty text would look for the settings file in the current folder; "/" is no client's.
    const std::string Path = Folder.substr(0, Folder.empty() ? 0 : Folder.size() - 1);
    bool Fresh = ForRestore && !Path.empty() && IsNewOrEmptyFolder(Path);
    // A backup always needs kavio.ini; a restore also accepts a new or empty folder.
    if (Folder.empty() || (!Fresh && !IsFile(Folder + "kavio.ini"))) {
        ShowIncorrectFolder();
        return {};
    }
    return Folder;
}

void TfrmKAVBackup::btnBackupClick() {
    std::string Folder = CheckedFolder(false);
    // The client check runs before the file dialog, so a refusal costs the user no choice.
    if (Folder.empty() || !NoClientInTheWay(Folder))
        return;
    // Today_ comes from SetClock when set, else the current date.
    QDate Today = Today_();
    dlgSave.folder = BackupsFolder();
    dlgSave.fileName = KAVBackupFiles::DefaultArchiveName(Today.year(), Today.month(), Today.day());
    // A cancelled Save dialog ends the click without doing anything.
    if (auto Chosen = vcl::dialogs().fileDialog(dlgSave))
        TfrmKAVBackupProgress::Backup(Folder, *Chosen, chkIncludeSaved->isChecked(), this,
                                      RunningClientIn(Folder));
}

void TfrmKAVBackup::btnRestoreClick() {
    std::string Folder = CheckedFolder(true);
    if (Folder.empty() || !NoClientInTheWay(Folder))
        return;
    dlgOpen.folder = BackupsFolder();
    // Set here rather than in FormCreate, so every Open dialog gets the backup filter.
    dlgOpen.filter = BackupFilter;
    auto Chosen = vcl::dialogs().fileDialog(dlgOpen);
    if (!Chosen)
        return;
    // A restore onto a new machine makes the client's folder, as the client's start-up would.
    if (!IsFile(Folder + "kavio.ini") && !ClientFolder::Prepare(Folder)) {
        ShowIncorrectFolder();
        return;
    }
    const AccountLock::RunningClient Client = RunningClientIn(Folder);
    // Only the client that opened the window, working on its own folder, gets the StopWriters
    // hook. Any other folder gets an empty function, so the progress window runs no hook.
    const bool OwnFolder = Client == AccountLock::RunningClient::Allowed;
    TfrmKAVBackupProgress::Outcome Done = TfrmKAVBackupProgress::Restore(
        Folder, *Chosen, this, Client, OwnFolder ? OnRestoreGoesAhead : std::function<void()>());
    if (OwnFolder && Done.WentAhead) {
        // The client stopped writing its account for the restore: it ends, whatever came of it.
        RestoreInsideClient_ = Done.Restored > 0 ? ClientRestore::Restored
                               : Done.Unfinished ? ClientRestore::Unfinished
                                                 : ClientRestore::NotRestored;
        // Closing here makes Execute return at once with the value just set.
        accept();
    }
}

AccountLock::RunningClient TfrmKAVBackup::RunningClientIn(const std::string& Folder) const {
    std::error_code Ignored;
    // equivalent compares the two paths by filesystem identity, so another spelling of the
    // client's folder, or a link to it, still counts. On an error (one path missing), the
    // error_code form gives false, and the folder is Refused.
    return OpenedFromClient_ && std::filesystem::equivalent(Folder, KWFiles::AppFolder(), Ignored)
               ? AccountLock::RunningClient::Allowed
               : AccountLock::RunningClient::Refused;
}

bool TfrmKAVBackup::NoClientInTheWay(const std::string& Folder) {
    const std::string Refusal = AccountLock::ClientRefusal(Folder, RunningClientIn(Folder));
    if (!Refusal.empty())
        vcl::messageBox(ClientRunsCaption, Refusal, vcl::MsgIcon::Error, vcl::mbOK);
    return Refusal.empty();
}

void TfrmKAVBackup::btnCloseClick() {
    // Closes the window without changing RestoreInsideClient_.
    reject();
}
