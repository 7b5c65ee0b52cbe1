// A pal renamed and a user ignored, then the client ended without its exit (a kill, a crash, a
// power cut) and started again: both as left, also when the folder refused the write at first
// (a full disk, the folder moved away or replaced) and took it once it could.
#include "HeldClientFolder.h"
#include "KWFiles.h"
#include "ManagerFixture.h"
#include "MovedAccountFolder.h"
#include "RefusedFiles.h"
#include "UnsavedFiles.h"
#include "WriteRefusal.h"
#include "dwyco_script.h"
#include "kavioIgnoreList.h"
#include "kavioPalMan.h"
#include "kavioUserMan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using kavio::test::FolderMove;
using kavio::test::readFile;
using manager_test::hexOf;
using manager_test::uid;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// What keeps the folder from taking the write at first.
enum class Refusal { None, FullDisk, RenamedAway, Replaced };

void PrintTo(Refusal r, std::ostream* os) {
    static const char* const names[] = {"None", "FullDisk", "RenamedAway", "Replaced"};
    *os << names[static_cast<int>(r)];
}

class PalNamesAndIgnoreKept : public manager_test::ManagerFixture,
                              public ::testing::WithParamInterface<Refusal> {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        UnsavedFiles::Clear();
        UnsavedFiles::SetTeller([this](const std::string& text) { told.push_back(text); });
        addUser('a', "Alice");
        addUser('b', "Bob");
        dwyco_script::ListBuilder pals;
        pals.single(dwyco_script::Value::data(uid('a')));
        dwyco_script::setOutList("dwyco_pal_get_list", "return", pals.rows());
        start();
    }
    void TearDown() override {
        pals.reset();
        users.reset();
        held.reset();
        UnsavedFiles::SetTeller(nullptr);
        UnsavedFiles::Clear();
        ManagerFixture::TearDown();
    }

    // A start: the folder held, the pals and the ignore list read.
    void start() {
        held.emplace(account.Folder());
        pals = std::make_unique<TKAV2PalMan>();
        pals->Refresh();
        users = std::make_unique<TKAV2UserMan>();
    }

    // A kill: nothing the client holds in memory is written, and a new start reads the files.
    void killAndStart() {
        UnsavedFiles::Clear();
        pals.reset();
        users.reset();
        held.reset();
        start();
    }

    // The user's changes: F2 on Alice, and Bob ignored.
    void change() {
        ASSERT_TRUE(pals->SetPalAlias(hexOf('a'), "Al"));
        users->IgnoreUser(hexOf('b'), "Bob");
    }

    kavio::test::MovedAccountFolder account;
    std::optional<kavio::test::HeldClientFolder> held;
    std::unique_ptr<TKAV2PalMan> pals;
    std::unique_ptr<TKAV2UserMan> users;
    std::vector<std::string> told;
};

TEST_P(PalNamesAndIgnoreKept, ARenameAndAnIgnoreOutliveAKill) {
    const Refusal refusal = GetParam();
    const std::string palnames = account.File("palnames.dat");
    const std::string ignore = account.File("ignore.dat");
    {
        std::optional<kavio::test::RefusedFiles> full;
        if (refusal == Refusal::FullDisk)
            full.emplace(ENOSPC);
        if (refusal == Refusal::RenamedAway)
            account.Move(FolderMove::RenamedAway);
        if (refusal == Refusal::Replaced)
            account.Move(FolderMove::Replaced);
        change();
        // The manager reads back what it was told, while the file waits.
        EXPECT_EQ(pals->FindPal(hexOf('a'))->Name, "Al");
        EXPECT_EQ(IgnoreList->FindName(hexOf('b')), "Bob");
    }
    if (refusal == Refusal::None) {
        EXPECT_THAT(told, IsEmpty());
    } else {
        // Told once for both; each named in the list of what waits.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_THAT(told[0], HasSubstr("The pals' names could not be saved"));
        std::vector<std::string> waiting;
        for (const auto& w : UnsavedFiles::List())
            waiting.push_back(w.What);
        EXPECT_THAT(waiting, ElementsAre("The pals' names", "The ignore list"));
        if (refusal == Refusal::Replaced) {
            EXPECT_THAT(told[0], HasSubstr(WriteRefusal::Reason(WriteRefusal::FolderReplaced)));
        }
        // Nothing went into the other account put at the path.
        EXPECT_FALSE(std::filesystem::exists(palnames));
        EXPECT_FALSE(std::filesystem::exists(ignore));
        if (refusal == Refusal::RenamedAway || refusal == Refusal::Replaced)
            account.Back();
        EXPECT_TRUE(UnsavedFiles::Retry());
    }
    // On disk while the client still runs: nothing waits for its exit.
    EXPECT_EQ(readFile(palnames), hexOf('a') + "-Al\r\n");
    EXPECT_EQ(readFile(ignore), hexOf('b') + "|Bob\r\n");

    killAndStart();
    EXPECT_EQ(pals->FindPal(hexOf('a'))->Name, "Al");
    EXPECT_EQ(IgnoreList->FindName(hexOf('b')), "Bob");

    // Taken back, each change is on disk at once too.
    ASSERT_TRUE(pals->SetPalAlias(hexOf('a'), "Alice"));
    users->UnignoreUser(hexOf('b'));
    killAndStart();
    EXPECT_EQ(pals->FindPal(hexOf('a'))->Name, "Alice");
    EXPECT_THAT(pals->Aliases, IsEmpty());
    EXPECT_THAT(IgnoreList->Items, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, PalNamesAndIgnoreKept,
                         ::testing::Values(Refusal::None, Refusal::FullDisk, Refusal::RenamedAway,
                                           Refusal::Replaced));

} // namespace
