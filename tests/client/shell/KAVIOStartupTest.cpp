#include "KAVIOStartup.h"
#include "AccountLock.h"
#include "ClientFolderRegistry.h"
#include "CutOffRestore.h"
#include "KAV2Settings.h"
#include "KAVIOglobal.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include "AccountBackup.h"
#include "AtomicFile.h"
#include "KAVBackupForm.h"
#include "KWFileFinder.h"
#include "OwnTemporary.h"
#include "QtTestEnvironment.h"
#include "RefusedFiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using kavio::test::readFile;
using kavio::test::TempHome;
using kavio::test::writeFile;
namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The backup window of the fresh-machine test needs one.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

TEST(KAVIOStartupTest, RatesFollowTheConnectionType) {
    const struct {
        const char* type; // [Modem] ConnectionType, empty for none
        int send;
        int receive;
    } cases[] = {
        {"", 20, 30}, {"0", 20, 30}, {"1", 128, 128}, {"2", 256, 256}, {"5", 50, 70}, {"-1", 50, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TempHome home;
        std::string ini = "[Modem]\r\nKbpsSend=50\r\nKbpsRcv=70\r\n";
        if (*c.type)
            ini += std::string("ConnectionType=") + c.type + "\r\n";
        writeFile(home.app().file("kavio.ini"), ini);
        KAVIOglobal::OptionsNetworkPage = 3;

        ASSERT_EQ(KAVIOStartup::Initialize(), 0);
        ASSERT_TRUE(Settings);
        EXPECT_EQ(Settings->KbpsSend, c.send);
        EXPECT_EQ(Settings->KbpsRcv, c.receive);
        EXPECT_EQ(KAVIOglobal::OptionsNetworkPage, 0);
        Settings.reset();
    }
}

TEST(KAVIOStartupTest, NamesTheClientFolderForTheBackupProgram) {
    TempHome home;
    ASSERT_EQ(KAVIOStartup::Initialize(), 0);
    EXPECT_EQ(ClientFolderRegistry::FindClientFolder(), home.app().folder());
    Settings.reset();
}

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(KAVIOStartupTest, AnExistingClientFolderIsNarrowedToItsOwner) {
    TempHome home;
    const fs::path app = home.app().path();
    writeFile(app / "kavio.ini", "[General]\r\n");
    fs::create_directory(app / "sub");
    writeFile(app / "sub" / "a.dif", "x");
    fs::permissions(app, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(app / "sub", fs::perms::owner_all | fs::perms::others_all);
    fs::permissions(app / "kavio.ini",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::permissions(app / "sub" / "a.dif", fs::perms::owner_read | fs::perms::group_write);
    // A link is never followed: what it points at keeps its mode.
    kavio::test::TempDir outside;
    writeFile(outside.path() / "shared", "x");
    fs::permissions(outside.path() / "shared",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink(outside.path() / "shared", app / "link");

    ASSERT_EQ(KAVIOStartup::Initialize(), 0);
    Settings->WriteOnFree = false;
    Settings.reset();
    EXPECT_EQ(modeOf(app), 0700u);
    EXPECT_EQ(modeOf(app / "sub"), 0700u);
    EXPECT_EQ(modeOf(app / "kavio.ini"), 0600u);
    EXPECT_EQ(modeOf(app / "sub" / "a.dif"), 0400u);
    EXPECT_EQ(modeOf(outside.path() / "shared"), 0604u);
}

// A write and a backup cut off by kill -9 leave their temporaries; the next start removes
// them, and every file is whole: the old bytes or the new ones.
TEST(KAVIOStartupTest, TheNextStartRemovesWhatAKilledWriteOrBackupLeft) {
    TempHome home;
    const fs::path app = home.app().path();
    const std::string oldText(1 << 20, 'o');
    const std::string newText(1 << 20, 'n');
    writeFile(app / "kavio.ini", oldText);
    for (int i = 0; i < 20; ++i)
        writeFile(app / ("m" + std::to_string(i) + ".dif"), std::string(1 << 20, static_cast<char>('a' + i)));

    // One process keeps saving, another keeps backing up.
    auto spawn = [&](auto work) {
        pid_t pid = ::fork();
        if (pid == 0)
            for (;;)
                work();
        return pid;
    };
    pid_t writer = spawn([&, i = 0]() mutable {
        AtomicFile::Replace((app / "kavio.ini").string(), ++i % 2 ? newText : oldText);
    });
    pid_t backup = spawn([&] {
        TKWFileFinder finder;
        AccountBackup::Run(finder, home.app().folder(), (app / "saved.kvb").string(), false, {});
    });
    ASSERT_GT(writer, 0);
    ASSERT_GT(backup, 0);
    // Kill it once both kinds of temporary exist at the same moment, or after a while anyway.
    auto leftovers = [&] {
        std::vector<std::string> found;
        for (auto& e : fs::directory_iterator(app)) {
            std::string name = e.path().filename().string();
            if (OwnTemporary::IsName(name) || name.rfind(".kvb", 0) == 0)
                found.push_back(name);
        }
        return found;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool both = false;
    while (!both && std::chrono::steady_clock::now() < end) {
        auto found = leftovers();
        bool write = false, backup = false;
        for (const auto& n : found)
            (OwnTemporary::IsName(n) ? write : backup) = true;
        both = write && backup;
    }
    for (pid_t pid : {writer, backup}) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(both) << "the kill came before both temporaries existed";
    EXPECT_THAT(leftovers(), Not(IsEmpty())) << "the kill left its temporaries";

    ASSERT_EQ(KAVIOStartup::Initialize(), 0);
    Settings->WriteOnFree = false;
    Settings.reset();
    EXPECT_THAT(leftovers(), IsEmpty());
    std::string ini = readFile(app / "kavio.ini");
    EXPECT_TRUE(ini == oldText || ini == newText) << "kavio.ini is cut: " << ini.size() << " bytes";
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(readFile(app / ("m" + std::to_string(i) + ".dif")),
                  std::string(1 << 20, static_cast<char>('a' + i)));
}

// The engine's temporaries are "<file>.tmp<pid>"; those of a writer that is gone go at start,
// in the folder and below it, and nothing else does.
TEST(KAVIOStartupTest, TheEnginesTemporariesOfAGoneWriterAreRemoved) {
    TempHome home;
    const fs::path app = home.app().path();
    pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone);
    const std::string alive = std::to_string(::getpid());
    fs::create_directories(app / "sub.usr");
    const std::vector<std::string> stale = {"pals.tmp" + dead, "kavio.ini.tmp" + dead,
                                            "sub.usr/info.tmp" + dead};
    const std::vector<std::string> kept = {
        "pals.tmp" + alive, "pals.tmp", "pals.tmp0" + dead, "pals.tmp" + dead + "x", ".tmp" + dead,
        "notes.tmpl",       "pals"};
    for (const std::string& name : stale)
        writeFile(app / name, "cut off");
    for (const std::string& name : kept)
        writeFile(app / name, "kept");
    fs::create_symlink(app / "pals", app / ("link.tmp" + dead));

    ASSERT_EQ(KAVIOStartup::Initialize(), 0);
    Settings->WriteOnFree = false;
    Settings.reset();
    for (const std::string& name : stale)
        EXPECT_FALSE(fs::exists(app / name)) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(readFile(app / name), "kept") << name;
    EXPECT_TRUE(fs::is_symlink(app / ("link.tmp" + dead)));
}

} // namespace

// A restore cut off while it unpacks, once its journal is written, among its moves, and killed
// at random: after the next start the account is the old one or the restored one, whole.
TEST(KAVIOStartupTest, TheNextStartFinishesACutOffRestore) {
    using namespace kavio::test;
    FolderTree Old = {{"kavio.ini", "[General]\r\nFirstRun=0\r\nold=1\r\n"}, {"readme.txt", "kept"}};
    FolderTree Archived = {{"kavio.ini", "[General]\r\nFirstRun=0\r\nnew=1\r\n"}, {"sub/", ""}};
    constexpr int Files = 40;
    for (int i = 0; i < Files; ++i) {
        Old["m" + std::to_string(i) + ".dif"] = "old record " + std::to_string(i);
        Archived["m" + std::to_string(i) + ".dif"] = "new record " + std::to_string(i);
        Archived["sub/n" + std::to_string(i) + ".dif"] = "added " + std::to_string(i);
    }
    const FolderTree New = Overlay(Old, Archived);
    kavio::test::TempDir Archives;
    const std::string Archive = Archives.file("backup.kvb");
    BackUpTree(Archived, Archive);
    // The start adds the share folder's files; only the account's own are compared.
    auto AccountPart = [&](const FolderTree& Tree) {
        FolderTree Part;
        for (const auto& [Name, Bytes] : Tree)
            if (New.count(Name) || Name.rfind(RestoreCommit::StagingPrefix, 0) == 0)
                Part[Name] = Bytes;
        return Part;
    };

    const int Unpacked = 1 + 2 * Files, Journal = Unpacked + 2;
    const unsigned Seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(Seed));
    std::mt19937 Random(Seed);
    std::uniform_int_distribution<int> AnyChange(0, Journal + 3 * Files + 1);
    const std::vector<int> EndedAt = {Unpacked / 2, Journal, Journal + Files, -1, -1, -1, -1};
    for (int Step : EndedAt) {
        TempHome Home;
        const fs::path App = Home.app().path();
        WriteTree(App, Old);
        const ChangingWork Restore = RestoreWork(Home.app().folder(), Archive);
        if (Step > 0) {
            SCOPED_TRACE("ended at change " + std::to_string(Step));
            ASSERT_TRUE(EndedAtChange(Restore, Step));
        } else {
            KilledAfterChanges(Restore, AnyChange(Random));
        }
        ASSERT_EQ(KAVIOStartup::Initialize(), 0);
        Settings->WriteOnFree = false;
        Settings.reset();
        const FolderTree After = AccountPart(ReadTree(App));
        if (Step > 0)
            EXPECT_EQ(After, Step < Journal ? Old : New);
        else
            EXPECT_TRUE(After == Old || After == New) << After.size() << " entries";
    }
}

// While the backup program restores the account, a start says so and ends: it neither reads the
// account nor adds to it, and leaves the restore to run.
TEST(KAVIOStartupTest, AStartWhileARestoreHoldsTheAccountSaysSoAndEnds) {
    using namespace kavio::test;
    TempHome Home;
    const fs::path App = Home.app().path();
    const FolderTree Old = {{"kavio.ini", "[General]\r\nFirstRun=0\r\nold=1\r\n"}};
    const FolderTree Archived = {{"kavio.ini", "[General]\r\nFirstRun=0\r\nnew=1\r\n"}, {"a.dif", "new a"}};
    WriteTree(App, Old);
    TempDir Archives;
    BackUpTree(Archived, Archives.file("b.kvb"));
    // Two files unpacked, the two journals, kavio.ini put aside.
    PausedWork Restore(RestoreWork(Home.app().folder(), Archives.file("b.kvb")), 5);
    ASSERT_TRUE(Restore.Paused());
    const FolderTree During = ReadTree(App);

    vcl::ScriptedDialogs Dialogs;
    Dialogs.answerMessageBox(vcl::mrOk, false, [&](const vcl::MessageBoxRequest& r) {
        return r.caption == "KAVIO" && r.icon == vcl::MsgIcon::Warning &&
               r.text ==
                   "The account in " + Home.app().folder() +
                       " is being backed up or restored by the backup program. KAVIO cannot start until "
                       "that has finished: wait for it to complete, then start KAVIO again.";
    });
    EXPECT_NE(KAVIOStartup::Initialize(), 0);
    EXPECT_FALSE(Settings);
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    EXPECT_EQ(ReadTree(App), During);

    Restore.LetGo();
    EXPECT_EQ(readFile(App / "kavio.ini"), Archived.at("kavio.ini"));
    ASSERT_EQ(KAVIOStartup::Initialize(), 0);
    Settings->WriteOnFree = false;
    Settings.reset();
}

// A restore that cannot be finished leaves the account mixed: the start says so, names the
// folder and what to do, and goes no further.
TEST(KAVIOStartupTest, ARestoreThatCannotBeFinishedStopsTheStart) {
    TempHome Home;
    const fs::path App = Home.app().path();
    writeFile(App / "kavio.ini", "[General]\r\nFirstRun=0\r\n");
    const fs::path Staging = kavio::test::LeaveUnfinishableRestore(App);
    vcl::ScriptedDialogs Dialogs;
    Dialogs.answerMessageBox(vcl::mrOk, false, [&](const vcl::MessageBoxRequest& Box) {
        // Shown with the account let go: a backup started meanwhile is not told one runs.
        return Box.caption == RestoreCommit::NotFinishedCaption && Box.icon == vcl::MsgIcon::Error &&
               Box.text.find(Home.app().folder()) != std::string::npos &&
               Box.text.find("Free some space") != std::string::npos &&
               AccountLock::Take(Home.app().folder()).Held();
    });
    EXPECT_NE(KAVIOStartup::Initialize(), 0);
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    EXPECT_EQ(Dialogs.pending(), 0u);
    EXPECT_FALSE(Settings);
    Settings.reset();
    EXPECT_TRUE(fs::exists(Staging / RestoreJournal::FileName)) << "kept for the next start";
    EXPECT_EQ(ClientFolderRegistry::FindClientFolder(), "") << "the start went no further";
}

namespace {

// A new client folder on a disk out of inodes cannot take the skins, sounds and first kavio.ini:
// the start says that, where and why, instead of failing later for want of a skin.
TEST(KAVIOStartupTest, AFolderThatCannotTakeTheFilesStopsTheStartSayingWhy) {
    TempHome Home;
    vcl::ScriptedDialogs Dialogs;
    Dialogs.answerMessageBox(vcl::mrOk, false, [&](const vcl::MessageBoxRequest& Box) {
        return Box.caption == "KAVIO" && Box.icon == vcl::MsgIcon::Error &&
               Box.text.find("could not be put into the folder " + Home.app().folder()) !=
                   std::string::npos &&
               Box.text.find("the disk is full or has no room for new files") != std::string::npos;
    });
    int Started = 0;
    {
        kavio::test::RefusedFiles OutOfInodes(ENOSPC);
        Started = KAVIOStartup::Initialize();
    }
    EXPECT_NE(Started, 0);
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    EXPECT_FALSE(Settings);
    Settings.reset();

    // With room again the same folder starts.
    ASSERT_EQ(KAVIOStartup::Initialize(), 0);
    EXPECT_TRUE(Settings);
    Settings->WriteOnFree = false;
    Settings.reset();
}

// A new machine: nothing registered and no client folder yet. KAVBackup proposes the place
// where the client makes its folder and restores there; the client's first start then runs on
// the restored account, without the first-run wizard and without writing its first files over
// the restored ones.
TEST(KAVIOStartupTest, TheFirstStartRunsOnTheAccountRestoredBeforeIt) {
    using namespace kavio::test;
    TempHome Home;
    TempDir User;
    const ScopedVariable NoClientHome("KAVIO_HOME", std::nullopt);
    const ScopedVariable NoDataHome("XDG_DATA_HOME", std::nullopt);
    const ScopedVariable UserHome("HOME", User.path().string());
    const std::string App = User.folder() + ".local/share/kavio/";
    const FolderTree Account = {{"kavio.ini", "[General]\r\nFirstRun=0\r\nrestored=1\r\n"},
                                {"server.lif", "[Main]\r\nrestored=1\r\n"},
                                {"u1.dif", "a restored message"}};
    TempDir Archives;
    BackUpTree(Account, Archives.file("b.kvb"));

    vcl::ScriptedDialogs Dialogs;
    {
        TfrmKAVBackup Backup(false);
        EXPECT_EQ(Backup.editFolder->text().toStdString(), App);
        Dialogs.answerFileDialog(Archives.file("b.kvb"));
        Dialogs.answerMessageBox(vcl::mrOk, false, "The Restore Operation has Completed!");
        Backup.btnRestore->click();
    }
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());

    ASSERT_EQ(KAVIOStartup::Initialize(), 0);
    EXPECT_FALSE(Settings->FirstRun);
    for (const auto& [Name, Bytes] : Account)
        EXPECT_EQ(readFile(App + Name), Bytes) << Name;
    EXPECT_TRUE(fs::is_directory(App + "Skins")) << "the share folder's files come beside them";
    EXPECT_EQ(ClientFolderRegistry::FindClientFolder(), App);
    Settings->WriteOnFree = false;
    Settings.reset();
}

// A start that does not run the client says why in a box: a client of another session runs on
// the folder, or the folder cannot be made. A start that runs says nothing.
TEST(KAVIOStartupTest, AStartThatDoesNotRunTheClientSaysWhyInABox) {
    using namespace kavio::test;
    using Outcome = KAVInstanceManager::Outcome;
    TempHome Home;
    TempDir Session, OtherSession;
    const std::string Missing = Home.app().file("new") + "/kavio/";
    std::optional<ScopedVariable> Runtime;
    Runtime.emplace("XDG_RUNTIME_DIR", Session.path().string());
    const KAVInstanceManager::Claim Running = KAVInstanceManager::Start(Home.app().folder(), "");
    ASSERT_EQ(Running.Result, Outcome::FirstInstance) << Running.Error;
    Runtime.reset();
    Runtime.emplace("XDG_RUNTIME_DIR", OtherSession.path().string());
    const KAVInstanceManager::Claim Second = KAVInstanceManager::Start(Home.app().folder(), "", 300);
    ASSERT_EQ(Second.Result, Outcome::OtherSession);
    KAVInstanceManager::Claim Unmade;
    {
        RefusedFiles ReadOnly(EROFS);
        Unmade = KAVInstanceManager::Start(Missing, "");
    }
    ASSERT_EQ(Unmade.Result, Outcome::Failed);

    vcl::ScriptedDialogs Dialogs;
    Dialogs.answerMessageBox(vcl::mrOk, false, [&](const vcl::MessageBoxRequest& Box) {
        return Box.caption == "KAVIO" && Box.icon == vcl::MsgIcon::Warning &&
               Box.text.starts_with("KAVIO is already running on " + Home.app().folder() +
                                    ", started in another session");
    });
    Dialogs.answerMessageBox(vcl::mrOk, false, [&](const vcl::MessageBoxRequest& Box) {
        return Box.caption == "KAVIO" && Box.icon == vcl::MsgIcon::Error &&
               Box.text.starts_with("KAVIO cannot start. The folder " + Missing +
                                    " could not be made: the disk is read-only.");
    });
    KAVIOStartup::TellNotStarted(Running, Home.app().folder());
    KAVIOStartup::TellNotStarted(Second, Home.app().folder());
    KAVIOStartup::TellNotStarted(Unmade, Missing);
    EXPECT_THAT(Dialogs.unanswered(), IsEmpty());
    EXPECT_EQ(Dialogs.messageBoxes().size(), 2u);
}

} // namespace
