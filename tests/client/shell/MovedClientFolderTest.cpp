// A running client whose folder is renamed away: a second start on the path and a restore into it
// make a new account there, which the old client's writes, the engine's and its own, never reach.
#include "AccountLock.h"
#include "AccountRestore.h"
#include "CutOffRestore.h"
#include "HeldFolder.h"
#include "KAVInstanceManager.h"
#include "KWIni.h"
#include "TempDir.h"
#include "UnsavedFiles.h"
#include "dwyco.h"
#include "dwyco_script.h"
#include "kavioLineFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using kavio::test::FolderTree;
using kavio::test::ReadTree;

// Serves the engine as the main window's loop would.
void service() {
    int pending = 0;
    dwyco_service_channels(&pending);
}

class MovedClientFolder : public ::testing::Test {
protected:
    void SetUp() override {
        first_ = KAVInstanceManager::Start(home_.app().folder(), "");
        ASSERT_EQ(first_.Result, KAVInstanceManager::Outcome::FirstInstance) << first_.Error;
        HeldFolder::Hold(home_.app().folder(), first_.Guard->LockedFolder());
        UnsavedFiles::Clear();
        dwyco_script::reset();
        dwyco_script::loadDefaultWorld();
        ASSERT_TRUE(dwyco_init());
        service();
    }
    void TearDown() override {
        dwyco_exit();
        dwyco_script::reset();
        HeldFolder::Release();
        UnsavedFiles::Clear();
        if (fs::exists(away())) {
            fs::remove_all(app());
            fs::rename(away(), app());
        }
    }

    const fs::path& app() const { return home_.app().path(); }
    fs::path away() const { return app().string() + ".away"; }

    // What the old client goes on writing: messages and user records from 50 users, the
    // nickname, its settings and a line file, and what the end of the run writes.
    void oldClientWrites() {
        for (int i = 0; i < 50; ++i) {
            const std::string from = dwyco_script::uidFromHex("6b6176696f" + std::to_string(1000000000 + i));
            dwyco_script::receiveMessage({from, "", "message " + std::to_string(i), ""},
                                         dwyco_script::Trigger::now());
        }
        dwyco_set_user_data("", "old nick", "", "", "", 0);
        KWIni::WriteString(home_.app().file("kavio.ini"), "General", "Nick", "old nick");
        kavioLineFile::Write("The pals' names", home_.app().file("palnames.dat"), {"old pal"});
        service();
        UnsavedFiles::Retry();
        dwyco_get_unsaved_writes(nullptr, 1);
        dwyco_exit();
    }

    kavio::test::TempHome home_;
    KAVInstanceManager::Claim first_;
};

TEST_F(MovedClientFolder, ARestoreIntoThePathStaysByteForByteAsRestored) {
    const FolderTree backup = {{"kavio.ini", "[General]\r\nNick=restored\r\n"},
                               {"info", "handle=restored\r\n"},
                               {"pals", "0123456789abcdef0123\r\n"}};
    kavio::test::TempDir archives;
    const std::string archive = archives.file("account.kvb");
    kavio::test::BackUpTree(backup, archive);

    fs::rename(app(), away());
    // The backup program makes the client folder it restores into, as for a new machine.
    fs::create_directory(app());
    const AccountRestore::Outcome done = AccountRestore::Run(
        AccountLock::Take(home_.app().folder(), AccountLock::RunningClient::Refused), archive, {});
    ASSERT_TRUE(done.Result.ok) << done.Result.error;
    const FolderTree restored = ReadTree(app());
    ASSERT_EQ(restored, backup);

    oldClientWrites();
    EXPECT_EQ(ReadTree(app()), restored);
    EXPECT_TRUE(UnsavedFiles::Any()) << "the old client's own files wait for their folder";
}

TEST_F(MovedClientFolder, ASecondStartOnThePathIsNotBlockedAndItsAccountTakesNothingOfOurs) {
    fs::rename(app(), away());
    const KAVInstanceManager::Claim second = KAVInstanceManager::Start(home_.app().folder(), "");
    EXPECT_EQ(second.Result, KAVInstanceManager::Outcome::FirstInstance) << second.Error;
    ASSERT_TRUE(fs::is_directory(app()));
    kavio::test::writeFile(app() / "kavio.ini", "[General]\r\nNick=new\r\n");
    const FolderTree fresh = ReadTree(app());

    oldClientWrites();
    EXPECT_EQ(ReadTree(app()), fresh);
}

} // namespace
