// Engine-named files are read and deleted only as regular files lying in the client folder.
#include "AppFolderFile.h"
#include "AccountWritesStopped.h"
#include "TempDir.h"
#include "WriteRefusal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace {

// One BaseNameIn case: the path given, and the bare name expected back, or nullopt when the path
// must be refused.
struct NameCase {
    std::string path;
    std::optional<std::string> base;
};
// Lets gtest name each failing case by its quoted path instead of dumping the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.path << '"';
}

class BaseNameIn : public ::testing::TestWithParam<NameCase> {};

// The folder is passed with a trailing slash. Per the table, a bare name counts as lying in the
// folder and "//." collapses. A subfolder, "..", the folder itself, an outside path and "" all
// give nullopt.
TEST_P(BaseNameIn, OnlyANameInTheFolderItselfPasses) {
    EXPECT_EQ(AppFolderFile::BaseNameIn(GetParam().path, "/home/u/.local/share/kavio/"), GetParam().base);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BaseNameIn,
    ::testing::Values(NameCase{"/home/u/.local/share/kavio/profile-01.jpg", "profile-01.jpg"},
                      NameCase{"/home/u/.local/share/kavio//./profile-01.jpg", "profile-01.jpg"},
                      NameCase{"profile-01.jpg", "profile-01.jpg"},
                      NameCase{"/home/u/.local/share/kavio/sub/profile-01.jpg", std::nullopt},
                      NameCase{"/home/u/.local/share/kavio/../profile-01.jpg", std::nullopt},
                      NameCase{"/etc/passwd", std::nullopt}, NameCase{"sub/profile-01.jpg", std::nullopt},
                      NameCase{"/home/u/.local/share/kavio/", std::nullopt},
                      NameCase{"/home/u/.local/share/kavio/..", std::nullopt}, NameCase{"", std::nullopt}));

// Sets up a link to a file in another folder, a FIFO and a directory, all with picture-like names.
// Each of them, plus a missing name, ".." and "", must fail both Read and Delete. The checks after
// the loop show that the link, its target and the FIFO are all still there.
TEST(AppFolderFile, ReadsAndDeletesOnlyRegularFilesNeverThroughALink) {
    kavio::test::TempDir folder;
    kavio::test::TempDir elsewhere;
    std::ofstream(folder.file("picture.jpg")) << "bytes";
    std::ofstream(elsewhere.file("secret")) << "secret";
    std::filesystem::create_symlink(elsewhere.file("secret"), folder.file("link.jpg"));
    // A FIFO without a writer blocks a plain open for reading, so this case also shows that Read
    // returns instead of hanging; ASSERT stops the test if the FIFO can't be made.
    ASSERT_EQ(::mkfifo(folder.file("fifo.jpg").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.file("dir.jpg"));

    for (const char* name : {"link.jpg", "fifo.jpg", "dir.jpg", "missing.jpg", "..", ""}) {
        EXPECT_EQ(AppFolderFile::Read(folder.folder(), name), std::nullopt) << name;
        EXPECT_FALSE(AppFolderFile::Delete(folder.folder(), name)) << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("link.jpg")));
    EXPECT_TRUE(std::filesystem::exists(elsewhere.file("secret")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("fifo.jpg")));

    EXPECT_EQ(AppFolderFile::Read(folder.folder(), "picture.jpg"), "bytes");
    EXPECT_TRUE(AppFolderFile::Delete(folder.folder(), "picture.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("picture.jpg")));
}

// Create refuses any existing name with EEXIST, even a link whose target does not exist. The
// target is still absent afterwards, so the link was not followed. A new file gets exactly owner
// read and write.
TEST(AppFolderFile, CreatesOnlyANewFileOfItsOwnerNeverThroughALink) {
    kavio::test::TempDir folder;
    kavio::test::TempDir elsewhere;
    std::ofstream(folder.file("old.jpg")) << "old";
    std::filesystem::create_symlink(elsewhere.file("target"), folder.file("link.jpg"));
    std::filesystem::create_directory(folder.file("dir.jpg"));
    ASSERT_EQ(::mkfifo(folder.file("fifo.jpg").c_str(), 0600), 0);

    for (const char* name : {"old.jpg", "link.jpg", "dir.jpg"}) {
        // Cleared first so the EEXIST check proves that Create itself set errno.
        errno = 0;
        EXPECT_FALSE(AppFolderFile::Create(folder.folder(), name, "new")) << name;
        EXPECT_EQ(errno, EEXIST) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("target")));
    EXPECT_EQ(kavio::test::readFile(folder.file("old.jpg")), "old");
    ASSERT_TRUE(AppFolderFile::Create(folder.folder(), "new.jpg", "new"));
    EXPECT_EQ(kavio::test::readFile(folder.file("new.jpg")), "new");
    // Masking with perms::all leaves only the permission bits, so the comparison is exactly 0600.
    EXPECT_EQ(std::filesystem::status(folder.file("new.jpg")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // KindOf judges the entry itself: the dangling link is Other, not None, so it is not followed.
    // ".." is None like a missing name.
    const std::pair<const char*, AppFolderFile::Kind> kinds[] = {
        {"new.jpg", AppFolderFile::Kind::File},   {"dir.jpg", AppFolderFile::Kind::Folder},
        {"link.jpg", AppFolderFile::Kind::Other}, {"fifo.jpg", AppFolderFile::Kind::Other},
        {"gone.jpg", AppFolderFile::Kind::None},  {"..", AppFolderFile::Kind::None}};
    for (const auto& [name, kind] : kinds)
        EXPECT_EQ(AppFolderFile::KindOf(folder.folder(), name), kind) << name;
}

// Once a restore replaces the account, the old client's picture neither goes in nor takes the
// restored account's file away.
TEST(AppFolderFile, NothingGoesInOrOutOnceARestoreReplacesTheAccount) {
    // After Stop on this folder, Create fails with errno set to WriteRefusal::FolderReplaced, and
    // Delete fails too. The restored file is left with its bytes.
    kavio::test::TempDir folder;
    std::ofstream(folder.file("restored.jpg")) << "restored";
    AccountWritesStopped::Stop(folder.folder());
    // Reset so the following check shows Create set FolderReplaced itself.
    errno = 0;
    EXPECT_FALSE(AppFolderFile::Create(folder.folder(), "new.jpg", "new"));
    EXPECT_EQ(errno, WriteRefusal::FolderReplaced);
    EXPECT_FALSE(AppFolderFile::Delete(folder.folder(), "restored.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("new.jpg")));
    EXPECT_EQ(kavio::test::readFile(folder.file("restored.jpg")), "restored");
}

} // namespace
