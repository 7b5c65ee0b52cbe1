/*
 * Tests TfrmKAVBackup and TfrmKAVBackupProgress by clicking their buttons while
 * vcl::ScriptedDialogs answers each file dialog and message box from answers queued beforehand.
 * Most tests end by checking that no dialog went unanswered. The fixture seeds a client folder
 * whose files show what a backup takes: the settings, .dif files and, only when asked, .dyc files,
 * but never other files. RunningClientOn holds the instance lock that a running client would hold.
 */
#include "KAVBackupForm.h"
#include "AccountBackup.h"
#include "HelpBrowser.h"
#include "InstancePlaces.h"
#include "KAVBackupProgressForm.h"
#include "ScriptedDialogs.h"
#include "ShareFolder.h"
#include "WindowHelpService.h"
#include "ZipModule.h"
#include "ZipReader.h"

#include "CutOffRestore.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"
#include "UniqueFd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::TempHome;
using kavio::test::writeFile;
using ::testing::Contains;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

// Registers a Qt application environment for every test in this binary, so the forms can be built.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// Names are sorted so that comparisons do not depend on the order of entries in the archive. A
// failed open is only a non-fatal expectation.
std::vector<std::string> EntryNames(const std::string& Archive) {
    kzip::ZipReader Reader;
    EXPECT_TRUE(Reader.open(Archive).ok);
    std::vector<std::string> Names;
    for (const auto& e : Reader.entries())
        Names.push_back(e.name);
    std::sort(Names.begin(), Names.end());
    return Names;
}

class KAVBackupFormTest : public ::testing::Test {
protected:
    // readme.txt never appears in an archive. b.dyc appears only when chkIncludeSaved is checked:
    // for example, it is present in the 03-07-05.kvb test and absent in the test that leaves the
    // box as built.
    void SetUp() override {
        Client = Home.app().folder();
        writeFile(Client + "kavio.ini", "[General]\r\nFirstRun=0\r\n");
        writeFile(Client + "server.lif", "[Main]\r\n");
        writeFile(Client + "a.dif", "dif");
        writeFile(Client + "b.dyc", "saved");
        writeFile(Client + "readme.txt", "not taken");
    }
    TempHome Home;
    TempDir Out;
    std::string Client;
    // Answers are queued before the click, in the order the form will ask for them.
    vcl::ScriptedDialogs Dialogs;
};

// Holds the instance lock of a client folder as a client running there does.
class RunningClientOn {
public:
    // Takes an exclusive, non-blocking flock on the descriptor InstancePlaces::OpenLock returns.
    // The lock lasts as long as Lock_ holds that descriptor.
    explicit RunningClientOn(const std::string& Folder) : Lock_(InstancePlaces::OpenLock(Folder)) {
        EXPECT_EQ(::flock(Lock_.get(), LOCK_EX | LOCK_NB), 0) << Folder;
    }

private:
    win32::UniqueFd Lock_;
};

} // namespace

// The fixture's Client is never used here. Each folder in the table is wrong for the button it is
// paired with.
TEST_F(KAVBackupFormTest, AFolderWithoutTheClientsSettingsIsRefused) {
    TempDir NotClient, Empty;
    writeFile(NotClient.file("readme.txt"), "someone else's");
    fs::create_directory_symlink(Empty.path(), NotClient.path() / "link");
    // A restore may make a new client folder or fill an empty one; a backup needs a client.
    const std::vector<std::pair<std::string, QPushButton* TfrmKAVBackup::*>> Refused = {
        {NotClient.folder(), &TfrmKAVBackup::btnBackup},
        {Empty.folder(), &TfrmKAVBackup::btnBackup},
        {NotClient.file("missing"), &TfrmKAVBackup::btnBackup},
        {std::string(), &TfrmKAVBackup::btnBackup},
        {std::string(), &TfrmKAVBackup::btnRestore},
        {NotClient.folder(), &TfrmKAVBackup::btnRestore},
        {NotClient.file("link"), &TfrmKAVBackup::btnRestore},
        {NotClient.file("readme.txt"), &TfrmKAVBackup::btnRestore},
        {"/", &TfrmKAVBackup::btnRestore},
    };
    for (const auto& [Folder, Button] : Refused) {
        TfrmKAVBackup Form(false);
        Form.editFolder->setText(QString::fromStdString(Folder));
        // One error box is queued per case, so each refused click consumes exactly one answer.
        Dialogs.answerMessageBox(vcl::mrOk, false, [](const vcl::MessageBoxRequest& r) {
            return r.caption == "Incorrect KAVIO Folder" &&
                   r.text == "The path for the KAVIO folder is incorrect, please ensure it is correct." &&
                   r.icon == vcl::MsgIcon::Error;
        });
        (Form.*Button)->click();
    }
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    // No file dialog is ever shown, so the folder is refused before any archive name is asked for.
    EXPECT_THAT(Dialogs.fileDialogs(), IsEmpty());
    // The refusals create nothing, even in the empty folder a restore would accept.
    EXPECT_TRUE(fs::is_empty(Empty.path()));
}

// Without a browser too: the page is the help's own, in the help window over the share folder.
TEST_F(KAVBackupFormTest, OnlineHelpShowsTheHelpsBackupPage) {
    // A window-based help service over the share folder's help is put in place for the click only.
    vcl::WindowHelpService Help(ShareFolder::HelpFolder(), {});
    vcl::HelpService* Previous = vcl::setHelp(&Help);
    TfrmKAVBackup Form(false);
    Form.show();
    QLabel* Link = Form.urlOnlineHelp;
    // Clicks three pixels inside the label's left edge at half its height, so the press lands on
    // the link text.
    QTest::mouseClick(Link, Qt::LeftButton, {},
                      Link->contentsRect().topLeft() + QPoint(3, Link->height() / 2));
    // The previous help service is put back before any ASSERT can return early, so it is restored
    // even on failure.
    vcl::setHelp(Previous);
    ASSERT_NE(Help.window(), nullptr);
    EXPECT_TRUE(Help.window()->isVisible());
    auto* Page = Help.window()->findChild<vcl::HelpBrowser*>("txtPage");
    EXPECT_EQ(Page->source().fileName(), "HCI_BACKUP.html");
    EXPECT_EQ(Page->documentTitle(), "Backing up your account");
}

// HOME points at Out, so the Save dialog is expected to start in Out.folder().
TEST_F(KAVBackupFormTest, BackupProposesTodaysNameAndCompletes) {
    kavio::test::ScopedVariable InOut("HOME", Out.path().string());
    TfrmKAVBackup Form(false);
    // The fixed date 2005-03-07 must give the proposed name "03-07-05.kvb": month, day, then a
    // two-digit year.
    Form.SetClock([] { return QDate(2005, 3, 7); });
    // Entered without a trailing "/", the folder is still accepted as the client's.
    Form.editFolder->setText(QString::fromStdString(Home.app().path().string())); // no trailing "/"
    Form.chkIncludeSaved->setChecked(true);
    Dialogs.answerFileDialog(Out.file("03-07-05.kvb"), [&](const vcl::FileDialogRequest& r) {
        return r.kind == vcl::FileDialogKind::Save && r.fileName == "03-07-05.kvb" &&
               r.folder == Out.folder() && r.defaultExt == "kvb" &&
               r.filter == "KAVIO Backup Files (*.kvb)|*.kvb";
    });
    Dialogs.answerMessageBox(vcl::mrOk, false, [](const vcl::MessageBoxRequest& r) {
        return r.caption == "Backup Complete" && r.text == "The Backup Operation has Completed!" &&
               r.icon == vcl::MsgIcon::Information;
    });
    Form.btnBackup->click();
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    EXPECT_EQ(EntryNames(Out.file("03-07-05.kvb")),
              (std::vector<std::string>{"a.dif", "b.dyc", "kavio.ini", "server.lif"}));
    struct stat St;
    ASSERT_EQ(::stat(Out.file("03-07-05.kvb").c_str(), &St), 0);
    // The archive is readable and writable by its owner only.
    EXPECT_EQ(St.st_mode & 0777, 0600u);
}

// Save As and Open both start in the home folder, so that a restore starts where the backups were
// saved: not in the client folder, which is hidden, nor in the backup program's own folder.
TEST_F(KAVBackupFormTest, SaveAsAndOpenStartInTheHomeFolder) {
    TempDir User;
    kavio::test::ScopedVariable InUser("HOME", User.path().string());
    // Both kinds of form, the client's own window and the backup program, must start both dialogs
    // in HOME.
    for (const bool FromClient : {true, false}) {
        SCOPED_TRACE(FromClient ? "from the client" : "the backup program");
        TfrmKAVBackup Form(FromClient);
        Form.editFolder->setText(QString::fromStdString(Client));
        for (const auto& [Button, Kind] : {std::pair{Form.btnBackup, vcl::FileDialogKind::Save},
                                           std::pair{Form.btnRestore, vcl::FileDialogKind::Open}}) {
            // Answering with nullopt cancels the dialog. Kind gets its own init-capture because a
            // structured binding cannot be captured directly before C++20.
            Dialogs.answerFileDialog(std::nullopt, [&, Kind = Kind](const vcl::FileDialogRequest& r) {
                return r.kind == Kind && r.folder == User.folder();
            });
            Button->click();
            EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
        }
    }
    // After all four cancelled dialogs, nothing has been written into HOME.
    EXPECT_EQ(std::distance(fs::directory_iterator(User.path()), {}), 0)
        << "a cancelled Save As writes nothing";
}

// What the backup cannot carry is named before it says it completed.
TEST_F(KAVBackupFormTest, FilesLeftOutAreNamedBeforeTheBackupCompletes) {
    // A named pipe and a symlink to a file outside the client folder are planted. Both must be
    // named in the warning box and left out of the archive.
    ASSERT_EQ(::mkfifo((Client + "info").c_str(), 0600), 0);
    TempDir Outside;
    writeFile(Outside.file("secret"), "outside");
    fs::create_symlink(Outside.file("secret"), Client + "ignore");
    TfrmKAVBackup Form(false);
    Form.editFolder->setText(QString::fromStdString(Client));
    // No predicate is given, so any file dialog gets this answer.
    Dialogs.answerFileDialog(Out.file("new.kvb"));
    Dialogs.answerMessageBox(vcl::mrOk, false, [](const vcl::MessageBoxRequest& r) {
        return r.caption == "Backup" && r.icon == vcl::MsgIcon::Warning &&
               r.text.find("These files and folders were not backed up:") == 0 &&
               r.text.find("\ninfo: a named pipe") != std::string::npos &&
               r.text.find("\nignore: a symbolic link") != std::string::npos;
    });
    // The warning box must come first and the completion box second, matching the queue order.
    Dialogs.answerMessageBox(vcl::mrOk, false, "The Backup Operation has Completed!");
    Form.btnBackup->click();
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    // pending() is 0, so every queued answer was used.
    EXPECT_EQ(Dialogs.pending(), 0u);
    // With chkIncludeSaved as built, b.dyc is also absent, leaving only the three regular settings
    // and .dif files.
    EXPECT_EQ(EntryNames(Out.file("new.kvb")),
              (std::vector<std::string>{"a.dif", "kavio.ini", "server.lif"}));
}

TEST_F(KAVBackupFormTest, WithoutTheArchiveModuleABackupFailsAndSaysWhy) {
    // The archive module is pointed at a file in Out that does not exist. InForce makes this
    // module the one in use for the rest of the test.
    kzip::ZipModule Missing(kzip::ZipModuleKind, Out.file(kzip::ZipModuleFile));
    const kzip::ZipModule::InForce InForce(&Missing);
    TfrmKAVBackup Form(false);
    Form.editFolder->setText(QString::fromStdString(Client));
    writeFile(Out.file("old.kvb"), "the old backup");
    // The chosen name is an existing archive, so the test also checks that a failed backup leaves
    // it as it was.
    Dialogs.answerFileDialog(Out.file("old.kvb"));
    Dialogs.answerMessageBox(vcl::mrOk, false, [](const vcl::MessageBoxRequest& r) {
        return r.caption == "Backup Failed" && r.icon == vcl::MsgIcon::Error &&
               r.text.find("The Backup Operation has Failed!") == 0 &&
               r.text.find("The archive support could not be loaded: ") != std::string::npos;
    });
    ::testing::internal::CaptureStderr();
    // stderr is captured around the click and thrown away, which keeps the module's load error out
    // of the test log.
    Form.btnBackup->click();
    ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    EXPECT_THAT(Dialogs.messageBoxes(),
                Not(Contains(Field(&vcl::MessageBoxRequest::caption, std::string("Backup Complete")))));
    EXPECT_EQ(readFile(Out.file("old.kvb")), "the old backup");
    // Out still holds exactly one file: no partial or temporary archive is left beside old.kvb.
    EXPECT_EQ(std::distance(fs::directory_iterator(Out.path()), {}), 1);
}

// A restore cut off in the folder that cannot be finished stops a backup, which would take a
// mixed account, and a restore over it; the box says where and what to do.
TEST_F(KAVBackupFormTest, ARestoreThatCannotBeFinishedStopsABackupOrARestore) {
    TKWFileFinder Finder;
    // A good backup is made first, so that the restore case has an archive to open after the
    // folder is damaged.
    ASSERT_TRUE(AccountBackup::Run(Finder, Client, Out.file("b.kvb"), false, {}).ok);
    kavio::test::LeaveUnfinishableRestore(Home.app().path());
    // A snapshot of the folder tree is taken here and compared at the end, to prove neither button
    // touched it.
    const kavio::test::FolderTree Left = kavio::test::ReadTree(Home.app().path());
    const struct {
        QPushButton* TfrmKAVBackup::*Button;
        const char* Archive;
        const char* Caption;
    } Stopped[] = {{&TfrmKAVBackup::btnBackup, "new.kvb", "Backup Failed"},
                   {&TfrmKAVBackup::btnRestore, "b.kvb", "Restore Failed"}};
    for (const auto& Case : Stopped) {
        SCOPED_TRACE(Case.Caption);
        TfrmKAVBackup Form(false);
        Form.editFolder->setText(QString::fromStdString(Client));
        Dialogs.answerFileDialog(Out.file(Case.Archive));
        // The error box must name the client folder and say to free space.
        Dialogs.answerMessageBox(vcl::mrOk, false, [&](const vcl::MessageBoxRequest& r) {
            return r.caption == Case.Caption && r.icon == vcl::MsgIcon::Error &&
                   r.text.find(Client) != std::string::npos &&
                   r.text.find("Free some space") != std::string::npos;
        });
        (Form.*Case.Button)->click();
        EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    }
    // The refused backup never created its archive.
    EXPECT_FALSE(fs::exists(Out.file("new.kvb")));
    EXPECT_EQ(kavio::test::ReadTree(Home.app().path()), Left);
}

// Execute runs the form modally. The zero-delay timer fires once that modal loop is running; it
// records the folder the form shows and clicks Restore.
TEST_F(KAVBackupFormTest, RestoreInsideTheClientIsReported) {
    // The backup is made of another account, then restored into the client's folder.
    TempDir Other;
    writeFile(Other.file("kavio.ini"), "[General]\r\nFirstRun=1\r\n");
    writeFile(Other.file("palnames.dat"), "pals");
    TKWFileFinder Finder;
    ASSERT_TRUE(AccountBackup::Run(Finder, Other.folder(), Out.file("b.kvb"), false, {}).ok);

    Dialogs.answerFileDialog(Out.file("b.kvb"), [](const vcl::FileDialogRequest& r) {
        return r.kind == vcl::FileDialogKind::Open && r.caption == "Select Backup File to Restore";
    });
    Dialogs.answerMessageBox(vcl::mrOk, false, [](const vcl::MessageBoxRequest& r) {
        return r.caption == "Backup Complete" && r.text == "The Restore Operation has Completed!";
    });
    QString Shown;
    QTimer::singleShot(0, [&] {
        auto* Form = qobject_cast<TfrmKAVBackup*>(QApplication::activeModalWidget());
        ASSERT_NE(Form, nullptr);
        Shown = Form->editFolder->text();
        Form->btnRestore->click();
    });
    // The client is told to stop writing before any file of its account changes.
    const std::string Before = readFile(Client + "kavio.ini");
    std::vector<std::string> SeenAtStop;
    // The callback passed to Execute runs when the client is to stop writing. It records kavio.ini
    // at that moment, and Execute must report Restored.
    EXPECT_EQ(TfrmKAVBackup::Execute([&] { SeenAtStop.push_back(readFile(Client + "kavio.ini")); }),
              TfrmKAVBackup::ClientRestore::Restored);
    // Exactly one stop happened, and it saw kavio.ini as it was before the restore.
    EXPECT_EQ(SeenAtStop, std::vector<std::string>{Before});
    EXPECT_EQ(Shown.toStdString(), Client);
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    EXPECT_EQ(readFile(Client + "kavio.ini"), "[General]\r\nFirstRun=1\r\n");
    EXPECT_EQ(readFile(Client + "palnames.dat"), "pals");
}

TEST_F(KAVBackupFormTest, RestoreListsWhatItLeftOut) {
    // The entry that leads out of the folder is built with the system zip tools, so the test is
    // skipped without them.
    if (::access("/usr/bin/zip", X_OK) != 0 || ::access("/usr/bin/zipnote", X_OK) != 0)
        GTEST_SKIP() << "no zip tools";
    TempDir Other;
    writeFile(Other.file("kavio.ini"), "restored");
    TKWFileFinder Finder;
    ASSERT_TRUE(AccountBackup::Run(Finder, Other.folder(), Out.file("b.kvb"), false, {}).ok);
    // Let another tool add an entry that leads out of the folder.
    writeFile(Out.file("evil.dif"), "evil");
    // Adds evil.dif to the archive. zipnote -w then reads "@ evil.dif" to pick the entry and
    // "@=../evil.dif" to rename it, so the entry points one level up.
    ASSERT_EQ(std::system(("cd '" + Out.path().string() + "' && /usr/bin/zip -q b.kvb evil.dif && " +
                           "printf '@ evil.dif\\n@=../evil.dif\\n' | /usr/bin/zipnote -w b.kvb")
                              .c_str()),
              0);

    TfrmKAVBackup Form(false); // the backup program: a restore there asks nothing of a client
    Form.editFolder->setText(QString::fromStdString(Client));
    Dialogs.answerFileDialog(Out.file("b.kvb"));
    Dialogs.answerMessageBox(vcl::mrOk, false, [](const vcl::MessageBoxRequest& r) {
        // The warning must name the entry it skipped.
        return r.icon == vcl::MsgIcon::Warning && r.text.find("../evil.dif") != std::string::npos;
    });
    Dialogs.answerMessageBox(vcl::mrOk, false, "The Restore Operation has Completed!");
    Form.btnRestore->click();
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    // A form built with false reports no client restore, even though the folder is the client's.
    EXPECT_EQ(Form.RestoreInsideClient(), TfrmKAVBackup::ClientRestore::None);
    EXPECT_EQ(readFile(Client + "kavio.ini"), "restored");
    // Nothing was written into the parent of the client folder.
    EXPECT_FALSE(fs::exists(Home.app().path().parent_path() / "evil.dif"));
}

TEST_F(KAVBackupFormTest, RestoreOntoANewMachineMakesTheClientsFolder) {
    TKWFileFinder Finder;
    // true includes .dyc files, so b.dyc can be compared after the restore.
    ASSERT_TRUE(AccountBackup::Run(Finder, Client, Out.file("b.kvb"), true, {}).ok);
    TempDir Machine;
    fs::create_directory(Machine.path() / "empty");
    // What a refused or failed restore, backup or start leaves in a new folder is no account.
    fs::create_directory(Machine.path() / "account-lock");
    writeFile(Machine.path() / "account-lock" / AccountLock::FileName, "");
    fs::create_directory(Machine.path() / "instance-lock");
    writeFile(Machine.path() / "instance-lock" / InstancePlaces::OldLockName, "");
    // Targets are an empty folder, a missing nested folder, and folders holding only a lock file.
    // Each is accepted as the place for a new account.
    for (const fs::path& Folder : {Machine.path() / "empty", Machine.path() / "new" / "kavio",
                                   Machine.path() / "account-lock", Machine.path() / "instance-lock"}) {
        TfrmKAVBackup Form(false);
        Form.editFolder->setText(QString::fromStdString(Folder.string()));
        Dialogs.answerFileDialog(Out.file("b.kvb"));
        Dialogs.answerMessageBox(vcl::mrOk, false, "The Restore Operation has Completed!");
        Form.btnRestore->click();
        EXPECT_THAT(Dialogs.unanswered(), IsEmpty()) << Folder;
        struct stat St;
        // lstat is used, so a symlink would not pass as the folder. It must be a real directory
        // with mode 0700.
        ASSERT_EQ(::lstat(Folder.c_str(), &St), 0) << Folder;
        EXPECT_TRUE(S_ISDIR(St.st_mode));
        EXPECT_EQ(St.st_mode & 0777, 0700u) << Folder;
        for (const char* Name : {"kavio.ini", "server.lif", "a.dif", "b.dyc"})
            EXPECT_EQ(readFile(Folder / Name), readFile(Client + Name)) << Folder / Name;
    }
}

TEST_F(KAVBackupFormTest, ClosingTheProgressWindowBeforeTheWorkStartsCancelsIt) {
    writeFile(Out.file("x.kvb"), "the old backup");
    // Closes the modal progress window as soon as its event loop first runs, before the work
    // starts.
    QTimer::singleShot(0, [] {
        if (QWidget* Progress = QApplication::activeModalWidget())
            Progress->close();
    });
    TfrmKAVBackupProgress::Outcome Done = TfrmKAVBackupProgress::Backup(Client, Out.file("x.kvb"), false);
    EXPECT_TRUE(Done.Cancelled);
    EXPECT_FALSE(Done.Completed);
    // The old archive is untouched and no box is shown.
    EXPECT_EQ(readFile(Out.file("x.kvb")), "the old backup");
    EXPECT_THAT(Dialogs.messageBoxes(), IsEmpty());
}

TEST_F(KAVBackupFormTest, ClosingTheProgressWindowDuringTheWorkIsSafe) {
    // Enough incompressible data that the work is still running when the close comes.
    std::string Noise(48u << 20, '\0');
    std::mt19937 Random(7);
    for (char& c : Noise)
        c = static_cast<char>(Random());
    // A recording: no size is too large for it.
    writeFile(Client + "big.dyc", Noise);
    writeFile(Out.file("x.kvb"), "the old backup");

    bool Closed = false;
    QObject InThisTest; // the close never comes into a later test
    // Fires after 400 ms. The timer is tied to InThisTest, so it dies with that object when the
    // test ends.
    QTimer::singleShot(400, &InThisTest, [&] {
        if (auto* Progress = qobject_cast<TfrmKAVBackupProgress*>(QApplication::activeModalWidget())) {
            Progress->close();
            Closed = true;
        }
    });
    // Should the work win the race, its completion box is answered.
    Dialogs.answerMessageBox(vcl::mrOk, false, "Completed");
    TfrmKAVBackupProgress::Outcome Done = TfrmKAVBackupProgress::Backup(Client, Out.file("x.kvb"), true);
    // Records which side of the race won. Only the cancelled branch checks that the old archive
    // survived.
    RecordProperty("CancelledInTime", Closed && Done.Cancelled ? "yes" : "no");
    if (Closed && Done.Cancelled) {
        EXPECT_FALSE(Done.Completed);
        EXPECT_EQ(readFile(Out.file("x.kvb")), "the old backup");
        EXPECT_THAT(Dialogs.messageBoxes(), IsEmpty());
    } else {
        EXPECT_TRUE(Done.Completed);
    }
    // Either way Out holds a single file, so no temporary archive is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Out.path()), {}), 1);
}

// A client writes its own files back when it ends, over a restore: the backup program leaves the
// folder of a running client alone and says so. The client's own window works on its own folder.
TEST_F(KAVBackupFormTest, TheFolderOfARunningClientIsLeftAloneButForTheClientsOwnWindow) {
    TempDir Other;
    writeFile(Other.file("kavio.ini"), "restored");
    TKWFileFinder Finder;
    ASSERT_TRUE(AccountBackup::Run(Finder, Other.folder(), Out.file("b.kvb"), false, {}).ok);
    const std::string Before = readFile(Client + "kavio.ini");
    // The lock is held for the rest of the test, including the restore through the client's own
    // window.
    const RunningClientOn Kavio5(Client);

    for (QPushButton* TfrmKAVBackup::*Button : {&TfrmKAVBackup::btnBackup, &TfrmKAVBackup::btnRestore}) {
        TfrmKAVBackup Form(false);
        Form.editFolder->setText(QString::fromStdString(Client));
        // Said before a file name is asked for.
        Dialogs.answerMessageBox(vcl::mrOk, false, [&](const vcl::MessageBoxRequest& r) {
            return r.caption == TfrmKAVBackup::ClientRunsCaption && r.icon == vcl::MsgIcon::Error &&
                   r.text == "KAVIO is running on the account in " + Client +
                                 ": close KAVIO first, then back up or restore the account.";
        });
        (Form.*Button)->click();
    }
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    EXPECT_THAT(Dialogs.fileDialogs(), IsEmpty());
    EXPECT_THAT(Dialogs.messageBoxes(),
                Not(Contains(Field(&vcl::MessageBoxRequest::caption, std::string("Backup Complete")))));
    EXPECT_EQ(readFile(Client + "kavio.ini"), Before);
    EXPECT_FALSE(fs::exists(Out.file("new.kvb")));

    // A form built with true is the client's own window. It restores into the locked folder anyway
    // and reports Restored.
    TfrmKAVBackup Own(true);
    Own.editFolder->setText(QString::fromStdString(Client));
    Dialogs.answerFileDialog(Out.file("b.kvb"));
    Dialogs.answerMessageBox(vcl::mrOk, false, "The Restore Operation has Completed!");
    Own.btnRestore->click();
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    EXPECT_EQ(Own.RestoreInsideClient(), TfrmKAVBackup::ClientRestore::Restored);
    EXPECT_EQ(readFile(Client + "kavio.ini"), "restored");
}
