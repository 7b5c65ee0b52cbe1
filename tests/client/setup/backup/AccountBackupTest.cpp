#include "AccountBackup.h"
#include "AccountLock.h"
#include "AccountRestore.h"
#include "KAVBackupFiles.h"
#include "ZipReader.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using ::testing::IsEmpty;

using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::writeFile;
namespace fs = std::filesystem;

namespace {

void MakeFiles(const fs::path& Root, const std::vector<std::string>& Names) {
    for (const auto& Name : Names) {
        fs::create_directories((Root / Name).parent_path());
        writeFile(Root / Name, "content of " + Name + std::string(Name.size() * 100, 'z'));
    }
}

std::vector<std::string> EntryNames(const std::string& Archive) {
    kzip::ZipReader Reader;
    EXPECT_TRUE(Reader.open(Archive).ok);
    std::vector<std::string> Names;
    for (const auto& e : Reader.entries())
        Names.push_back(e.rawName);
    std::sort(Names.begin(), Names.end());
    return Names;
}

const std::vector<std::string> FixtureFiles = {
    "info",  "KAVIO.INI",   "auth",      "palnames.dat", "server.lif", "eg.pub",        "a.dif",
    "b.DIF", "b.dyc",       "c.snt",     "d.urd",        "e.bod",      "readme.txt",    "old.kvb",
    ".info", ".hide/x.dif", "sub/x.dif", "sub/m.dyc",    "sub/info",   "sub/deep/pals", "inbox/q.bod"};

} // namespace

TEST(AccountBackup, SelectionAndEntryNames) {
    struct Case {
        bool IncludeSaved;
        std::vector<std::string> Entries;
    } Cases[] = {
        {false,
         {"KAVIO.INI", "a.dif", "auth", "eg.pub", "info", "palnames.dat", "server.lif", "sub/deep/pals",
          "sub/info", "sub/x.dif"}},
        {true,
         {"KAVIO.INI", "a.dif", "auth", "b.dyc", "c.snt", "d.urd", "e.bod", "eg.pub", "inbox/q.bod", "info",
          "palnames.dat", "server.lif", "sub/deep/pals", "sub/info", "sub/m.dyc", "sub/x.dif"}},
    };
    TempDir Root, Out;
    MakeFiles(Root.path(), FixtureFiles);
    for (const auto& c : Cases) {
        TKWFileFinder Finder;
        std::string Archive = Out.file(c.IncludeSaved ? "with.kvb" : "without.kvb");
        std::vector<std::string> Steps;
        AccountBackup::Events Events;
        Events.OnStep = [&](const std::string& s) { Steps.push_back(s); };
        kzip::ZipResult Result = AccountBackup::Run(Finder, Root.folder(), Archive, c.IncludeSaved, Events);
        ASSERT_TRUE(Result.ok) << Result.error;
        EXPECT_EQ(EntryNames(Archive), c.Entries);
        EXPECT_EQ(Steps, (std::vector<std::string>{"Building File List...", "Backing Up Files..."}));
    }
}

TEST(AccountBackup, NamesAndDates) {
    EXPECT_TRUE(KAVBackupFiles::IsTaken("Ignore.Dat", false));
    EXPECT_FALSE(KAVBackupFiles::IsTaken("a.DIF", true));
    EXPECT_FALSE(KAVBackupFiles::IsTaken("a.dyc", false));
    EXPECT_EQ(KAVBackupFiles::DefaultArchiveName(2005, 3, 7), "03-07-05.kvb");
    EXPECT_EQ(KAVBackupFiles::DefaultArchiveName(2030, 12, 31), "12-31-30.kvb");
}

TEST(AccountBackup, RoundTripRestoresEveryFileByteForByte) {
    TempDir Root, Out, Target;
    MakeFiles(Root.path(), FixtureFiles);
    // A binary file with every byte value.
    std::string Binary;
    for (int i = 0; i < 70000; ++i)
        Binary += static_cast<char>(i * 7);
    writeFile(Root.path() / "sub" / "bin.dyc", Binary);
    std::string Archive = Out.file("r.kvb");
    TKWFileFinder Finder;
    ASSERT_TRUE(AccountBackup::Run(Finder, Root.folder(), Archive, true, {}).ok);

    writeFile(Target.path() / "kavio.ini", "older settings");
    AccountRestore::Outcome Done = AccountRestore::Run(Target.folder(), Archive, {});
    ASSERT_TRUE(Done.Result.ok) << Done.Result.error;
    EXPECT_THAT(Done.Skipped, IsEmpty());
    for (const auto& Name : EntryNames(Archive)) {
        // Each file comes back under the name the client reads it by.
        fs::path Restored = Target.path() / fs::path(Name).parent_path() /
                            KAVBackupFiles::ClientName(fs::path(Name).filename().string());
        EXPECT_EQ(readFile(Restored), readFile(Root.path() / Name)) << Name;
        EXPECT_EQ(fs::status(Restored).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << Name;
    }
    EXPECT_EQ(Done.Restored.size(), EntryNames(Archive).size());
    // Nothing else but the account's lock: no temporary files, nothing that was not selected.
    std::size_t Count = 0;
    for (auto& e : fs::recursive_directory_iterator(Target.path()))
        Count += e.is_regular_file() && e.path() != Target.path() / AccountLock::FileName;
    EXPECT_EQ(Count, Done.Restored.size());
}

TEST(AccountBackup, StoppedBackupKeepsTheOldArchive) {
    TempDir Root, Out;
    MakeFiles(Root.path(), FixtureFiles);
    std::string Archive = Out.file("r.kvb");
    writeFile(Archive, "old");
    std::atomic<bool> Stop{true};
    TKWFileFinder Finder;
    kzip::ZipResult Result = AccountBackup::Run(Finder, Root.folder(), Archive, true, {}, &Stop);
    EXPECT_TRUE(Result.cancelled);
    EXPECT_EQ(readFile(Archive), "old");
}
