// A running client whose folder is renamed away, or whose path comes to lead to another account,
// while its windows read and change the settings, the window places and the picture e-mail
// settings: it reads its own files all along, writes nothing at the path, and once the folder is
// back what it changed lands on its own files, which a start after a kill finds whole.
#include "FormPlacement.h"
#include "HeldClientFolder.h"
#include "KAV2Settings.h"
#include "KWHTMLMail.h"
#include "KWIni.h"
#include "MovedAccountFolder.h"
#include "TempDir.h"
#include "UnsavedFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using FormPlacement::Rect;
using kavio::test::FolderMove;
using kavio::test::readFile;
using kavio::test::writeFile;

// The files of one account by name.
using Files = std::map<std::string, std::string>;

// The tested account's own files, written in SetUp. Several values differ from the other account's
// (LastWidth 640 against 320, ShowSaved 1 against 0, a main window rect of 10,20,310,220 against
// the 99s), so a read from the wrong folder fails the checks.
const Files Ours = {
    {"kavio.ini",
     "[General]\r\nFirstRun=0\r\n[UserInfo]\r\nNickName=Ann\r\n[ICQ]\r\nName=1234\r\nOther=annpw\r\n"
     "[UseICQ]\r\nState=1\r\n[MessageCenter]\r\nShowSaved=1\r\n[Video]\r\nLastWidth=640\r\n"},
    {"kwhtmlmail.ini",
     "[General]\r\nConfigured=1\r\nFrom=Ann\r\n[Sending]\r\nMailServer=smtp.ann\r\nPassword=annpop\r\n"},
    {"forminfo.ini", "[frmMainPosition]\r\nState=0\r\nTop=20\r\nLeft=10\r\nRight=310\r\nBottom=220\r\n"},
};
// The other account's files. Each one holds "bob" in some form (Bob, bob, BobPosition, smtp.bob),
// so the search for "bob" in the first test catches any of its text copied into the tested
// account's files.
const Files Theirs = {
    {"kavio.ini", "[General]\r\nFirstRun=0\r\n[UserInfo]\r\nNickName=Bob\r\n[Video]\r\nLastWidth=320\r\n"
                  "[MessageCenter]\r\nShowSaved=0\r\n[Bob]\r\nMark=bob\r\n"},
    {"kwhtmlmail.ini", "[General]\r\nFrom=Bob\r\n[Sending]\r\nMailServer=smtp.bob\r\n[Bob]\r\nMark=bob\r\n"},
    {"forminfo.ini", "[frmMainPosition]\r\nState=0\r\nTop=99\r\nLeft=99\r\nRight=999\r\nBottom=999\r\n"
                     "[BobPosition]\r\nLeft=5\r\n"},
};

std::string lowered(std::string text) {
    // Each char goes through unsigned char before std::tolower, because a negative char value is
    // undefined there.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Runs once for each of the four FolderMove kinds listed at the end of the file.
class HeldFolderSettings : public ::testing::TestWithParam<FolderMove> {
protected:
    void SetUp() override {
        // Pending writes from an earlier test are dropped first, so they cannot land on this
        // test's files.
        UnsavedFiles::Clear();
        for (const auto& [name, text] : Ours)
            writeFile(account.File(name), text);
        for (const auto& [name, text] : Theirs)
            writeFile(account.Other() / name, text);
        // The folder is held and the settings object is made only after both accounts' files
        // exist, so the settings load the tested account's values.
        held.emplace(account.Folder());
        settings = std::make_unique<TKAV2Settings>();
        mail.SetIniFile(account.File("kwhtmlmail.ini"));
    }
    void TearDown() override {
        held.reset();
        UnsavedFiles::Clear();
    }

    // While the folder is moved: three windows open, read what they keep and change it.
    void changeSettingsWhileMoved() {
        // From here on the account path no longer shows the tested account's own files, but the
        // reads below still expect its values.
        account.Move(GetParam());
        EXPECT_TRUE(KWIni::ReadBool(settings->IniFile, "MessageCenter", "ShowSaved", false));
        EXPECT_EQ(FormPlacement::ReadSavedRect("frmMain"), (Rect{10, 20, 310, 220}));
        // The write is expected to report failure while the folder is moved. Its value 120 only
        // shows up after a restart if UnsavedFiles::Retry writes it later.
        EXPECT_FALSE(KWIni::WriteInteger(settings->IniFile, "PrivChat", "RemoteHeight", 120));
        settings->NickName = "Ann Lee";
        settings->Save();
        FormPlacement::WriteSavedPosition("frmDirectory", FormPlacement::FormState::Normal, {1, 2, 301, 402});
        mail.From = "Ann Lee";
        EXPECT_FALSE(mail.SaveSettings());
        // A folder that is renamed away leaves no other account at the path. Every other move puts
        // the other account's files there, and they must stay byte for byte.
        if (GetParam() == FolderMove::RenamedAway)
            return;
        for (const auto& [name, text] : Theirs)
            EXPECT_EQ(readFile(account.File(name)), text) << name << " of the other account";
    }

    // A kill: nothing in memory is written.
    void kill() {
        // Turning off WriteOnFree and clearing the pending writes means nothing held in memory
        // reaches disk, as in a real kill.
        settings->WriteOnFree = false;
        settings.reset();
        UnsavedFiles::Clear();
        held.reset();
    }

    kavio::test::MovedAccountFolder account;
    std::optional<kavio::test::HeldClientFolder> held;
    std::unique_ptr<TKAV2Settings> settings;
    TKWHTMLMail mail;
};

TEST_P(HeldFolderSettings, BackInPlaceTheChangesLandOnItsOwnFilesAndAStartAfterAKillFindsThemAll) {
    changeSettingsWhileMoved();
    account.Back();
    // The pending changes are written here, once the folder is back. The kill that follows keeps
    // only what this call wrote.
    EXPECT_TRUE(UnsavedFiles::Retry());
    kill();

    const TKAV2Settings started;
    EXPECT_FALSE(started.FirstRun);
    EXPECT_EQ(started.NickName, "Ann Lee");
    EXPECT_EQ(started.ICQPassword, "annpw");
    EXPECT_TRUE(started.UseICQ);
    EXPECT_TRUE(KWIni::ReadBool(started.IniFile, "MessageCenter", "ShowSaved", false));
    EXPECT_EQ(KWIni::ReadInteger(started.IniFile, "Video", "LastWidth", 0), 640);
    EXPECT_EQ(KWIni::ReadInteger(started.IniFile, "PrivChat", "RemoteHeight", 0), 120);
    // Rect takes left, top, right, bottom: Left=10, Top=20, Right=310, Bottom=220 from
    // forminfo.ini gives {10, 20, 310, 220}.
    EXPECT_EQ(FormPlacement::ReadSavedRect("frmMain"), (Rect{10, 20, 310, 220}));
    EXPECT_EQ(FormPlacement::ReadSavedRect("frmDirectory"), (Rect{1, 2, 301, 402}));
    TKWHTMLMail mailAgain;
    mailAgain.SetIniFile(account.File("kwhtmlmail.ini"));
    EXPECT_EQ(mailAgain.From, "Ann Lee");
    EXPECT_EQ(mailAgain.MailServer, "smtp.ann");
    EXPECT_EQ(mailAgain.PopPassword, "annpop");
    // Compared in lower case, so a "Bob" or "BobPosition" taken from the other account is caught
    // too.
    for (const auto& [name, text] : Ours)
        EXPECT_EQ(lowered(readFile(account.File(name))).find("bob"), std::string::npos)
            << name << " holds the other's";
    for (const auto& [name, text] : Theirs)
        EXPECT_EQ(readFile(account.Other() / name), text) << name << " of the other account";
}

TEST_P(HeldFolderSettings, KilledWhileMovedBothAccountsStayAsTheyWere) {
    changeSettingsWhileMoved();
    // There is no Retry before the kill, so every change made while moved is lost. The tested
    // account's files must match what SetUp wrote exactly.
    kill();
    account.Back();
    for (const auto& [name, text] : Ours)
        EXPECT_EQ(readFile(account.File(name)), text) << name;
    for (const auto& [name, text] : Theirs)
        EXPECT_EQ(readFile(account.Other() / name), text) << name << " of the other account";
}

INSTANTIATE_TEST_SUITE_P(Moves, HeldFolderSettings,
                         ::testing::Values(FolderMove::RenamedAway, FolderMove::Replaced, FolderMove::Linked,
                                           FolderMove::NewParent));

} // namespace
