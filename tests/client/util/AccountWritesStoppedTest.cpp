// The client's writes into a folder a restore took over: dropped as done, nothing kept or told,
// for that folder alone, wherever it is moved; another folder put at its path takes them.
#include "AccountWritesStopped.h"

#include "AtomicFile.h"
#include "KWIni.h"
#include "TempDir.h"
#include "UnsavedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::writeFile;

TEST(AccountWritesStopped, WritesIntoTheStoppedFolderAreDroppedWhereverItGoes) {
    UnsavedFiles::Clear();
    TempDir Root, Elsewhere;
    const fs::path Account = Root.path() / "account";
    fs::create_directory(Account);
    writeFile(Account / "kavio.ini", "[General]\r\nFirstRun=0\r\n");
    AccountWritesStopped::Stop(Account.string());

    EXPECT_TRUE(AtomicFile::Replace((Account / "forminfo.ini").string(), "[x]\r\n"));
    EXPECT_TRUE(KWIni::WriteString((Account / "kavio.ini").string(), "General", "FirstRun", "1"));
    EXPECT_TRUE(AtomicFile::Remove((Account / "kavio.ini").string())) << "a removal is dropped too";
    EXPECT_FALSE(fs::exists(Account / "forminfo.ini"));
    EXPECT_EQ(readFile(Account / "kavio.ini"), "[General]\r\nFirstRun=0\r\n");
    EXPECT_FALSE(UnsavedFiles::Any()) << "nothing is kept to be written later";
    std::vector<std::string> Left;
    for (const auto& Entry : fs::directory_iterator(Account))
        Left.push_back(Entry.path().filename().string());
    EXPECT_EQ(Left, std::vector<std::string>{"kavio.ini"}) << "no temporary file either";

    // Moved away, it is still the folder; another one at its path is not.
    fs::rename(Account, Root.path() / "moved");
    fs::create_directory(Account);
    EXPECT_TRUE(AtomicFile::Replace((Root.path() / "moved" / "a").string(), "x"));
    EXPECT_FALSE(fs::exists(Root.path() / "moved" / "a"));
    EXPECT_TRUE(AtomicFile::Replace((Account / "a").string(), "new"));
    EXPECT_EQ(readFile(Account / "a"), "new");
    EXPECT_TRUE(AtomicFile::Replace(Elsewhere.file("a"), "elsewhere"));
    EXPECT_EQ(readFile(Elsewhere.file("a")), "elsewhere");
}

} // namespace
