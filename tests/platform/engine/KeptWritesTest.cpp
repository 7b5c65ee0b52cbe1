// AccountWrites on its own, built into the test from the engine's sources: how kept writes are
// found by their file.
#include "AccountFolder.h"
#include "AccountWrites.h"
#include "TempDir.h"
#include "WriteRefusal.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using kavio::engine::AccountWrites;

// A client folder held and then renamed away, so that every write into it is refused.
class KeptWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kavio::engine::holdClientFolder(folder()));
        fs::rename(folder(), away());
    }
    void TearDown() override {
        kavio::engine::releaseClientFolder();
        fs::rename(away(), folder());
    }
    fs::path folder() const { return dir.path() / "app"; }
    fs::path away() const { return dir.path() / "away"; }

    kavio::test::TempDir dir;
    AccountWrites writes;
};

// A kept attachment moved with its message and written again lands once, the newest bytes at
// the new place: the older file on disk moves first and the kept bytes land over it.
TEST_F(KeptWritesTest, AKeptWriteMovedWithItsFileLandsAfterItOnceAtTheNewPlace) {
    const fs::path from = folder() / "m1.jpg", to = folder() / "peer.usr" / "m1.jpg";
    kavio::test::writeFile(away() / "m1.jpg", "on disk");
    ASSERT_FALSE(writes.write(from, "old", "An attachment"));
    ASSERT_FALSE(writes.moveFile(from, to, "A saved message"));
    ASSERT_FALSE(writes.write(to, "new", "An attachment"));
    EXPECT_EQ(writes.keptFiles(), 2u) << "the move, and one write";
    for (const auto& w : writes.waiting())
        EXPECT_EQ(w.why.value(), WriteRefusal::FolderReplaced);

    // The folder back in its place: the newer bytes land, under the new name and in a folder
    // made below the held one.
    fs::rename(away(), folder());
    EXPECT_TRUE(writes.retry());
    EXPECT_EQ(kavio::test::readFile(to), "new");
    EXPECT_FALSE(fs::exists(from));
    fs::rename(folder(), away());
}

// Kept moves and removals land in the order they were asked for: a message moved into the trash
// after the trash was emptied stays there, and a record written after its removal stays.
TEST_F(KeptWritesTest, KeptMovesAndRemovalsLandInTheOrderAsked) {
    fs::create_directory(away() / "trash");
    kavio::test::writeFile(away() / "trash" / "old.urd", "emptied");
    kavio::test::writeFile(away() / "new.urd", "deleted later");
    kavio::test::writeFile(away() / "user.dif", "removed");
    EXPECT_FALSE(writes.removeFolder(folder() / "trash", "The emptying of the trash"));
    EXPECT_FALSE(writes.removeFile(folder() / "user.dif", "A user's removal"));
    EXPECT_FALSE(writes.write(folder() / "user.dif", "added again", "A user's details"));

    // Back in its place: what waits lands before the move asked for now.
    fs::rename(away(), folder());
    EXPECT_TRUE(
        writes.moveFile(folder() / "new.urd", folder() / "trash" / "new.urd", "A message's deletion"));
    EXPECT_EQ(writes.keptFiles(), 0u);
    EXPECT_FALSE(fs::exists(folder() / "trash" / "old.urd"));
    EXPECT_EQ(kavio::test::readFile(folder() / "trash" / "new.urd"), "deleted later");
    EXPECT_FALSE(fs::exists(folder() / "new.urd"));
    EXPECT_EQ(kavio::test::readFile(folder() / "user.dif"), "added again");
    fs::rename(folder(), away());
}

} // namespace
