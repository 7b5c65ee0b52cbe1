#include "BuildFolder.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The error the next locks fail with; 0 lets them through.
int LocksFailWith = 0;

} // namespace

// This program's flock stands in for the C library's, so that a test can have a lock refused:
// by another process that took it first, or by a file system without locks.
extern "C" int flock(int Fd, int Operation) noexcept {
    if (LocksFailWith != 0) {
        errno = LocksFailWith;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_flock, Fd, Operation));
}

TEST(BuildFolder, AFolderThatCannotBeLockedIsNotUsed) {
    for (int Error : {EWOULDBLOCK, ENOLCK}) {
        SCOPED_TRACE(std::strerror(Error));
        kavio::test::TempDir Dir;
        LocksFailWith = Error;
        kzip::BuildFolder Folder(Dir.file("backup.kvb"), ".kvr");
        LocksFailWith = 0;
        EXPECT_THAT(Folder.path(), ::testing::IsEmpty());
        EXPECT_THAT(Folder.error(), ::testing::HasSubstr(std::strerror(Error)));
        EXPECT_TRUE(std::filesystem::is_empty(Dir.path()));
    }
}
