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

// A kept attachment moved with its message and written again is one write, not two: the move
// files it under its new name.
TEST_F(KeptWritesTest, AKeptWriteMovedAndWrittenAgainIsKeptOnce) {
    const fs::path from = folder() / "m1.jpg", to = folder() / "peer.usr" / "m1.jpg";
    ASSERT_FALSE(writes.write(from, "old", "An attachment"));
    ASSERT_TRUE(writes.move(from, to));
    EXPECT_FALSE(writes.move(from, to)) << "nothing is kept under the old name any more";
    ASSERT_FALSE(writes.write(to, "new", "An attachment"));
    EXPECT_EQ(writes.keptFiles(), 1u);
    ASSERT_EQ(writes.waiting().size(), 1u);
    EXPECT_EQ(writes.waiting()[0].why.value(), WriteRefusal::FolderReplaced);

    // The folder back in its place: the newer bytes land, under the new name and in a folder
    // made below the held one.
    fs::rename(away(), folder());
    EXPECT_TRUE(writes.retry());
    EXPECT_EQ(kavio::test::readFile(to), "new");
    EXPECT_FALSE(fs::exists(from));
    fs::rename(folder(), away());
}

} // namespace
