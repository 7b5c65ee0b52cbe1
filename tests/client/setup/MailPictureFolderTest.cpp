// A mail's pictures go into a folder of their own inside the client folder the client holds:
// never made in another account's folder at that path, reached wherever the client folder goes,
// and gone with everything in it once let go.
#include "MailPictureFolder.h"

#include "HeldClientFolder.h"
#include "MovedAccountFolder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kavio::test::FolderMove;
using kavio::test::readFile;
using kavio::test::writeFile;

class MailPictureFolderTest : public ::testing::TestWithParam<FolderMove> {
protected:
    void SetUp() override {
        writeFile(account.File("kavio.ini"), "ours");
        writeFile(account.Other() / "kavio.ini", "theirs");
        held.emplace(account.Folder());
    }
    void TearDown() override { held.reset(); }

    // The names in a folder.
    static std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        return found;
    }

    kavio::test::MovedAccountFolder account;
    std::optional<kavio::test::HeldClientFolder> held;
};

TEST_P(MailPictureFolderTest, PicturesWrittenBeforeTheFolderMovedAreReadAndLeaveNothingBehind) {
    std::optional<TMailPictureFolder> pictures(account.Folder());
    ASSERT_FALSE(pictures->Path().empty());
    writeFile(pictures->File("email-1.jpg"), "picture");
    account.Move(GetParam());
    EXPECT_EQ(readFile(pictures->File("email-1.jpg")), "picture");
    pictures.reset();
    account.Back();
    EXPECT_EQ(names(account.Folder()), std::vector<std::string>{"kavio.ini"});
    EXPECT_EQ(names(account.Other()), std::vector<std::string>{"kavio.ini"});
}

TEST_P(MailPictureFolderTest, NoneIsMadeWhileTheFolderIsNotAtItsPath) {
    account.Move(GetParam());
    EXPECT_TRUE(TMailPictureFolder(account.Folder()).Path().empty());
    account.Back();
    EXPECT_EQ(names(account.Folder()), std::vector<std::string>{"kavio.ini"});
    EXPECT_EQ(names(account.Other()), std::vector<std::string>{"kavio.ini"});
}

INSTANTIATE_TEST_SUITE_P(Moves, MailPictureFolderTest,
                         ::testing::Values(FolderMove::RenamedAway, FolderMove::Replaced, FolderMove::Linked,
                                           FolderMove::NewParent));

} // namespace
