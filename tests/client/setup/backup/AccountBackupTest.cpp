/*
 * Tests AccountBackup::Run, which walks a client folder through a TKWFileFinder and writes a zip
 * archive, reporting steps, status and anything it leaves out through its Events, and
 * AccountRestore::Run, which unpacks such an archive into a folder and reports what it restored
 * and skipped. Most tests build a folder, back it up, read the archive's entry names with
 * ZipReader, then restore into a fresh folder and compare bytes. They cover which names are taken
 * with and without saved messages, the files saved messages name, cancellation, large and deep
 * trees, and links, pipes, oversized, unreadable or clashing files being left out and named. The
 * last suite backs up a folder whose path another account has taken over.
 */
#include "AccountBackup.h"
#include "AccountLock.h"
#include "AccountRestore.h"
#include "KAVBackupFiles.h"
#include "ZipReader.h"

#include "CutOffRestore.h"
#include "HeldClientFolder.h"
#include "MovedAccountFolder.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/capability.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using kavio::test::FolderTree;
using kavio::test::Overlay;
using kavio::test::readFile;
using kavio::test::ReadTree;
using kavio::test::TempDir;
using kavio::test::writeFile;
using kavio::test::WriteTree;
namespace fs = std::filesystem;

namespace {

void MakeFiles(const fs::path& Root, const std::vector<std::string>& Names) {
    for (const auto& Name : Names) {
        fs::create_directories((Root / Name).parent_path());
        // Each file's content includes its name and 100 'z' per character of it, so no two files
        // match; "a.dif" gets "content of a.dif" plus 500 'z', 516 bytes.
        writeFile(Root / Name, "content of " + Name + std::string(Name.size() * 100, 'z'));
    }
}

std::vector<std::string> EntryNames(const std::string& Archive) {
    kzip::ZipReader Reader;
    EXPECT_TRUE(Reader.open(Archive).ok);
    std::vector<std::string> Names;
    for (const auto& e : Reader.entries())
        Names.push_back(e.rawName);
    // Sorted, so comparisons do not depend on the order the backup wrote its entries.
    std::sort(Names.begin(), Names.end());
    return Names;
}

// A client folder mixing names the backup always takes, names it never takes (readme.txt, old.kvb,
// .info, .hide/x.dif and the upper-case b.DIF), and saved-message files (.dyc, .snt, .urd, .bod)
// that it takes only when asked.
const std::vector<std::string> FixtureFiles = {
    "info",       "KAVIO.INI",     "auth",        "palnames.dat", "server.lif",     "eg.pub",
    "a.dif",      "b.DIF",         "b.dyc",       "c.snt",        "d.urd",          "e.bod",
    "readme.txt", "old.kvb",       ".info",       ".hide/x.dif",  "sub/x.dif",      "sub/m.dyc",
    "sub/info",   "sub/deep/pals", "inbox/q.bod", "eim.ini",      "kwhtmlmail.ini", "FormInfo.ini"};

// A quick message's file as the engine writes it: key=value lines, the attachment by base name.
std::string MessageFile(const std::string& Id, const std::string& Attachment) {
    // Only the id and attachment vary; the attachment line is the name the backup follows to find
    // the file a message brings along.
    return "attachment=" + Attachment + "\r\ncreator=6b6176696f6563686f31\r\ndate=1700000000\r\nid=" + Id +
           "\r\nlayers=0\r\nnoforward=0\r\npeer=6b6176696f6563686f31\r\nsent=1\r\nspecial=-1\r\n"
           "text=<plain>hi</plain>\r\n";
}

} // namespace

TEST(AccountBackup, SelectionAndEntryNames) {
    struct Case {
        bool IncludeSaved;
        std::vector<std::string> Entries;
    } Cases[] = {
        {false,
         {"FormInfo.ini", "KAVIO.INI", "a.dif", "auth", "eg.pub", "eim.ini", "info", "kwhtmlmail.ini",
          "palnames.dat", "server.lif", "sub/deep/pals", "sub/info", "sub/x.dif"}},
        {true,
         {"FormInfo.ini", "KAVIO.INI", "a.dif", "auth", "b.dyc", "c.snt", "d.urd", "e.bod", "eg.pub",
          "eim.ini", "inbox/q.bod", "info", "kwhtmlmail.ini", "palnames.dat", "server.lif", "sub/deep/pals",
          "sub/info", "sub/m.dyc", "sub/x.dif"}},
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

// A saved message's picture or recording lies beside it under the name its file gives; the
// backup takes it, and the restore brings it back, whatever its extension.
TEST(AccountBackup, SavedMessagesKeepTheFilesTheyName) {
    // Outside holds the file that linked.jpg points at, to check that the backup never follows a
    // link out of the folder; Target receives the restore.
    TempDir Root, Out, Outside, Target;
    const std::string Sender = "6b6176696f6563686f31.usr/";
    // From WithSaved: m1.jpg, voice.wav, m7.dyc and m3.jpg (named by m3.urd) are taken; m4's
    // "../m3.jpg", the hidden file, the missing gone.jpg, the link, stray.jpg and the profile
    // picture are not.
    std::map<std::string, std::string> Files = {
        {Sender + "m1.snt", MessageFile("m1", "m1.jpg")},
        {Sender + "m1.jpg", std::string("\xFF\xD8\xFF\xE0 picture\0\x01", 14)},
        {Sender + "m2.bod", MessageFile("m2", "voice.wav")},
        {Sender + "voice.wav", "a recording"},
        {"m3.urd", MessageFile("m3", "m3.jpg")}, // not saved yet: its picture is in the client folder
        {"m3.jpg", "unsaved picture"},
        {Sender + "m4.snt", MessageFile("m4", "../m3.jpg")},
        {Sender + "m5.snt", MessageFile("m5", ".hidden.jpg")},
        {Sender + ".hidden.jpg", "hidden"},
        {Sender + "m6.snt", MessageFile("m6", "gone.jpg")},
        {Sender + "m7.snt", MessageFile("m7", "m7.dyc")},
        {Sender + "m7.dyc", "recording"},
        {Sender + "m8.snt", MessageFile("m8", "linked.jpg")},
        {Sender + "stray.jpg", "named by no message"},
        {"profile-6b6176696f6563686f31.jpg", "a profile picture"},
        {"kavio.ini", "[General]"},
    };
    for (const auto& [Name, Bytes] : Files) {
        fs::create_directories((Root.path() / Name).parent_path());
        writeFile(Root.path() / Name, Bytes);
    }
    writeFile(Outside.path() / "secret", "outside the folder");
    fs::create_symlink(Outside.path() / "secret", Root.path() / Sender / "linked.jpg");

    const std::vector<std::string> Messages = {Sender + "m1.snt", Sender + "m2.bod", Sender + "m4.snt",
                                               Sender + "m5.snt", Sender + "m6.snt", Sender + "m7.snt",
                                               Sender + "m8.snt", "m3.urd"};
    std::vector<std::string> WithSaved = {"kavio.ini", Sender + "m1.jpg", Sender + "voice.wav", "m3.jpg",
                                          Sender + "m7.dyc"};
    WithSaved.insert(WithSaved.end(), Messages.begin(), Messages.end());
    std::sort(WithSaved.begin(), WithSaved.end());
    const std::string Archive = Out.file("saved.kvb");
    // Both runs write the same archive path, so the restore below reads the second, full one;
    // without saved messages only kavio.ini is taken.
    for (const bool IncludeSaved : {false, true}) {
        TKWFileFinder Finder;
        ASSERT_TRUE(AccountBackup::Run(Finder, Root.folder(), Archive, IncludeSaved, {}).ok);
        EXPECT_EQ(EntryNames(Archive), IncludeSaved ? WithSaved : std::vector<std::string>{"kavio.ini"});
    }

    AccountRestore::Outcome Done = AccountRestore::Run(Target.folder(), Archive, {});
    ASSERT_TRUE(Done.Result.ok) << Done.Result.error;
    EXPECT_THAT(Done.Skipped, IsEmpty());
    // Each restored file is compared with its source, including m1.jpg, whose string is given an
    // explicit length of 14 so its embedded zero byte is kept.
    for (const std::string& Name : WithSaved)
        EXPECT_EQ(readFile(Target.path() / Name), Files.at(Name)) << Name;
}

// A backup is the whole account: the picture e-mail settings (with their passwords) and the window
// places come back with it. A backup made before it carried them restores all the same, and leaves
// the two files as they are.
TEST(AccountBackup, ThePictureMailSettingsAndTheWindowPlacesComeBackWithTheAccount) {
    // Account has the mail settings and window places; Older lacks them but has pals; Now is what
    // lies in the folder before the restore.
    const FolderTree Account = {{"kavio.ini", "backed-up settings"},
                                {"kwhtmlmail.ini", "[SMTP]\r\nPassword=backed-up\r\n"},
                                {"forminfo.ini", "[frmKAV2Main]\r\nLeft=40\r\n"}};
    const FolderTree Older = {{"kavio.ini", "older backup's settings"}, {"pals", "older backup's pals"}};
    const FolderTree Now = {{"kavio.ini", "current settings"},
                            {"kwhtmlmail.ini", "[SMTP]\r\nPassword=current\r\n"},
                            {"forminfo.ini", "[frmKAV2Main]\r\nLeft=900\r\n"}};
    const struct {
        const char* Name;
        const FolderTree& BackedUp;
    } Cases[] = {{"a backup of now", Account}, {"a backup made without them", Older}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TempDir Out, Root;
        const std::string Archive = Out.file("b.kvb");
        // The entry list is compared with the tree's keys in iteration order, which must match the
        // sorted order EntryNames gives.
        kavio::test::BackUpTree(Case.BackedUp, Archive);
        std::vector<std::string> Names;
        for (const auto& Entry : Case.BackedUp)
            Names.push_back(Entry.first);
        EXPECT_EQ(EntryNames(Archive), Names);
        WriteTree(Root.path(), Now);
        AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {});
        ASSERT_TRUE(Done.Result.ok) << Done.Result.error;
        // The expected folder is Now with the backed-up files written over it: restoring Older
        // changes kavio.ini, adds pals and leaves kwhtmlmail.ini and forminfo.ini as they were.
        EXPECT_EQ(ReadTree(Root.path()), Overlay(Now, Case.BackedUp));
    }
}

// Upper-case a.DIF is never taken, and a.dyc only with the saved flag; DefaultArchiveName gives
// month-day-two-digit year, e.g. 2005, 3, 7 gives "03-07-05.kvb".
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
    // Since 7 is odd, i * 7 taken mod 256 reaches every byte value within the first 256 bytes, and
    // 70000 bytes go past 64 KiB.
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
    // ClientName gives the name the client reads each file by; every restored file has only owner
    // read and write.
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
    // Regular files other than the account lock are counted, so a leftover temporary file or an
    // extra file would make the count exceed the restored list.
    for (auto& e : fs::recursive_directory_iterator(Target.path()))
        Count += e.is_regular_file() && e.path() != Target.path() / AccountLock::FileName;
    EXPECT_EQ(Count, Done.Restored.size());
}

TEST(AccountBackup, StoppedBackupKeepsTheOldArchive) {
    TempDir Root, Out;
    MakeFiles(Root.path(), FixtureFiles);
    std::string Archive = Out.file("r.kvb");
    writeFile(Archive, "old");
    // Stop is set before Run starts, so the run reports cancelled, and the archive's earlier
    // contents, "old", must survive.
    std::atomic<bool> Stop{true};
    TKWFileFinder Finder;
    kzip::ZipResult Result = AccountBackup::Run(Finder, Root.folder(), Archive, true, {}, &Stop);
    EXPECT_TRUE(Result.cancelled);
    EXPECT_EQ(readFile(Archive), "old");
}

namespace {

// Bytes that deflate packs only a little, as recordings and pictures are.
std::string Noise(std::size_t Size, unsigned Seed) {
    std::string Bytes(Size, '\0');
    std::mt19937_64 Random(Seed);
    // Eight bytes per draw from a seeded generator, so each case gets the same bytes on every run;
    // the last copy takes only what is left, e.g. 5 bytes for Size 13 at i 8.
    for (std::size_t i = 0; i < Size; i += 8) {
        const std::uint64_t Word = Random();
        std::memcpy(Bytes.data() + i, &Word, std::min<std::size_t>(8, Size - i));
    }
    return Bytes;
}

// A settings file of many short lines, much alike: it packs far tighter than 100 to 1.
std::string RepetitiveIni(std::size_t Size) {
    // Adds 8-byte lines until the text reaches or just passes Size.
    std::string Text = "[General]\r\n";
    for (int i = 0; Text.size() < Size; ++i)
        Text += "Item=0\r\n";
    return Text;
}

// The largest file the client reads whole.
const std::uint64_t ListLimit = AccountLimits{}.MaxListFileSize;

// Name labels the case through PrintTo; Files builds the tree only when the test runs, so the
// large noise is made for that case alone.
struct AccountShape {
    const char* Name;
    std::function<kavio::test::FolderTree()> Files;
};

void PrintTo(const AccountShape& Shape, std::ostream* Out) {
    *Out << Shape.Name;
}

class AccountRoundTrip : public ::testing::TestWithParam<AccountShape> {};

} // namespace

// Whatever the backup takes, the restore puts back whole into a new folder.
TEST_P(AccountRoundTrip, EveryFileTheBackupTookIsRestoredWhole) {
    TempDir Root, Out, NewMachine;
    const kavio::test::FolderTree Account = GetParam().Files();
    kavio::test::WriteTree(Root.path(), Account);
    std::vector<std::string> LeftOut;
    AccountBackup::Events Events;
    // Any file left out fails the round trip, since every shape holds only files the backup should
    // take.
    Events.OnLeftOut = [&](const std::string& Path, const std::string& Reason) {
        LeftOut.push_back(Path + ": " + Reason);
    };
    TKWFileFinder Finder;
    const std::string Archive = Out.file("a.kvb");
    const kzip::ZipResult Made = AccountBackup::Run(Finder, Root.folder(), Archive, true, Events);
    ASSERT_TRUE(Made.ok) << Made.error;
    EXPECT_THAT(LeftOut, IsEmpty());

    AccountRestore::Outcome Done = AccountRestore::Run(NewMachine.folder(), Archive, {});
    ASSERT_TRUE(Done.Result.ok) << Done.Result.error;
    EXPECT_THAT(Done.Skipped, IsEmpty());
    // The whole tree must match: nothing missing, added or changed.
    EXPECT_TRUE(kavio::test::ReadTree(NewMachine.path()) == Account) << "the restored tree differs";
}

// The recording is 70u << 20 = 73400320 bytes; one kavio.ini is exactly ListLimit; the repetitive
// 2 MiB ini and the 3 MiB of zero bytes in pals pack far tighter than 100 to 1 and must still
// restore whole.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AccountRoundTrip,
    ::testing::Values(AccountShape{"a 70 MB recording a saved message names",
                                   [] {
                                       return kavio::test::FolderTree{
                                           {"kavio.ini", "[General]\r\n"},
                                           {"u.usr/", ""},
                                           {"u.usr/m1.snt", MessageFile("m1", "m1.dyc")},
                                           {"u.usr/m1.dyc", Noise(70u << 20, 1)},
                                           {"u.usr/m2.bod", MessageFile("m2", "m2.jpg")},
                                           {"u.usr/m2.jpg", Noise(5u << 20, 2)}};
                                   }},
                      AccountShape{"a 4.8 MB kavio.ini",
                                   [] {
                                       return kavio::test::FolderTree{{"kavio.ini", Noise(4800000, 3)}};
                                   }},
                      AccountShape{"a kavio.ini of exactly the 16 MB limit",
                                   [] {
                                       return kavio::test::FolderTree{{"kavio.ini", Noise(ListLimit, 4)}};
                                   }},
                      AccountShape{"a 2 MB kavio.ini that packs tighter than 100 to 1",
                                   [] {
                                       return kavio::test::FolderTree{{"kavio.ini", RepetitiveIni(2u << 20)},
                                                                      {"pals", std::string(3u << 20, '\0')}};
                                   }},
                      AccountShape{"many files",
                                   [] {
                                       // A thousand small files in one folder, each with its own
                                       // content.
                                       kavio::test::FolderTree Tree{{"kavio.ini", "[General]\r\n"}};
                                       for (int i = 0; i < 1000; ++i)
                                           Tree["u" + std::to_string(i) + ".dif"] =
                                               "record " + std::to_string(i);
                                       return Tree;
                                   }},
                      AccountShape{"deep folders", [] {
                                       kavio::test::FolderTree Tree{{"kavio.ini", "[General]\r\n"}};
                                       std::string Folder;
                                       for (int i = 0; i < 40; ++i) {
                                           Folder += "level" + std::to_string(i) + "/";
                                           // Each level is added with an empty value and a
                                           // trailing slash, as "u.usr/" is above, so the tree
                                           // names the folder itself.
                                           Tree[Folder];
                                       }
                                       Tree[Folder + "deep.dif"] = "deep";
                                       Tree[Folder + "m.snt"] = MessageFile("m", "m.dyc");
                                       Tree[Folder + "m.dyc"] = "recording";
                                       return Tree;
                                   }}));

// Links, pipes and devices are no account files, whatever their names: the backup packs none
// of them, never what a link points at, and names each; so it does a file too large to restore.
TEST(AccountBackup, WhatIsNoFileOrTooLargeIsLeftOutAndNamed) {
    TempDir Root, Out, Outside;
    writeFile(Outside.path() / "secret", "outside the folder");
    writeFile(Root.path() / "kavio.ini", "[General]\r\n");
    writeFile(Root.path() / "a.dif", "record");
    writeFile(Root.path() / "big.dif", std::string(2000, 'b'));
    // Links named like files the backup would take; each must be named as a link, not followed.
    for (const char* Name : {"ignore", "x.dyc", "m99.snt"})
        fs::create_symlink(Outside.path() / "secret", Root.path() / Name);
    // A link to a device, named like a user record.
    fs::create_symlink("/dev/zero", Root.path() / "zero.dif");
    // A named pipe under a user-record name.
    ASSERT_EQ(::mkfifo((Root.path() / "u00001.dif").c_str(), 0600), 0);
    const std::string Sender = "u.usr/";
    fs::create_directories(Root.path() / Sender);
    writeFile(Root.path() / Sender / "m1.snt", MessageFile("m1", "m1.jpg"));
    fs::create_symlink(Outside.path() / "secret", Root.path() / Sender / "m1.jpg");
    // A control character in a file name is reason enough to leave it out.
    writeFile(Root.path() / "bad\x01name.dif", "x");
    // Two files the restore would write as one: the second is left out.
    fs::create_directories(Root.path() / "sub");
    // The two names differ only in case; which one is kept is not fixed, so both outcomes are
    // accepted below.
    writeFile(Root.path() / "sub" / "pals", "pals");
    writeFile(Root.path() / "sub" / "PALS", "PALS");

    std::vector<std::string> LeftOut;
    AccountBackup::Events Events;
    Events.OnLeftOut = [&](const std::string& Path, const std::string& Reason) {
        LeftOut.push_back(Path + ": " + Reason);
    };
    AccountLimits Small;
    // A 1000-byte limit on user records makes big.dif (2000 bytes) too large, and the report gives
    // that limit.
    Small.MaxUserRecordSize = 1000;
    TKWFileFinder Finder;
    const std::string Archive = Out.file("a.kvb");
    // No stop flag, and the defaulted argument before the limits is passed as {}.
    const kzip::ZipResult Made =
        AccountBackup::Run(Finder, Root.folder(), Archive, true, Events, nullptr, {}, Small);
    ASSERT_TRUE(Made.ok) << Made.error;
    EXPECT_THAT(EntryNames(Archive), AnyOf(ElementsAre("a.dif", "kavio.ini", "sub/PALS", Sender + "m1.snt"),
                                           ElementsAre("a.dif", "kavio.ini", "sub/pals", Sender + "m1.snt")));
    EXPECT_THAT(LeftOut, UnorderedElementsAre(AnyOf("sub/pals: another file is restored as sub/pals",
                                                    "sub/PALS: another file is restored as sub/pals"),
                                              "ignore: a symbolic link", "x.dyc: a symbolic link",
                                              "m99.snt: a symbolic link", "zero.dif: a symbolic link",
                                              "u00001.dif: a named pipe", Sender + "m1.jpg: a symbolic link",
                                              "bad\x01name.dif: a control character in the name",
                                              "big.dif: larger than an account file of its kind can be "
                                              "(1000 bytes at most)"));
}

namespace {

// Runs Work on a thread of its own without the capabilities that let root read every file, so
// that mode 000 refuses the backup as it refuses a user; the threads it starts inherit that.
void WithoutRightsToEveryFile(const std::function<void()>& Work) {
    // Capabilities are dropped on a new thread that is joined, so the test's own thread keeps its
    // rights; the zero pid in the header makes capset act on the calling thread.
    std::thread([&] {
        __user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct None[_LINUX_CAPABILITY_U32S_3] = {};
        ASSERT_EQ(::syscall(SYS_capset, &Header, None), 0) << std::strerror(errno);
        Work();
    }).join();
}

// Makes Depth folders of long names below Root, one in the other, and a file in the last: its
// path is longer than a path may be. Made one folder at a time, as no path reaches it.
void MakeTooDeep(const fs::path& Root, int Depth, const std::string& File) {
    // Every level is made and opened relative to the previous level's descriptor, so no full path
    // is passed; 20 levels of 251 characters come to 5020, past Linux's 4096-byte path limit.
    const std::string Name(250, 'd');
    int Folder = ::open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < Depth; ++i) {
        ASSERT_EQ(::mkdirat(Folder, Name.c_str(), 0700), 0);
        // The old descriptor is closed once the next one is open, so only one is held at a time.
        const int Next = ::openat(Folder, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(Folder);
        Folder = Next;
    }
    const int Fd = ::openat(Folder, File.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(Fd, 0);
    ::close(Fd);
    ::close(Folder);
}

} // namespace

// What the backup could not read is named before it completes, and the rest is backed up: a
// saved messages folder it may not open (the message and its recording in it), a file it may
// not read, and a folder whose path is longer than a path may be.
TEST(AccountBackup, WhatCouldNotBeReadIsLeftOutAndNamed) {
    TempDir Root, Out;
    const std::string Sender = "6b6176696f6563686f31.usr";
    kavio::test::WriteTree(Root.path(), {{"kavio.ini", "[General]\r\n"},
                                         {"a.dif", "record"},
                                         {"b.dif", "unreadable record"},
                                         {"m0.snt", MessageFile("m0", "m0.dyc")},
                                         {"m0.dyc", "unreadable recording"},
                                         {Sender + "/", ""},
                                         {Sender + "/m1.snt", MessageFile("m1", "m1.dyc")},
                                         {Sender + "/m1.dyc", "recording"}});
    MakeTooDeep(Root.path(), 20, "deep.dif");
    // Mode 0 on the sender folder, b.dif and m0.dyc; the folder gets its rights back right after
    // the run, before any assertion can end the test early.
    for (const char* Name : {Sender.c_str(), "b.dif", "m0.dyc"})
        ASSERT_EQ(::chmod((Root.path() / Name).c_str(), 0), 0);

    std::vector<std::string> LeftOut;
    AccountBackup::Events Events;
    Events.OnLeftOut = [&](const std::string& Path, const std::string& Reason) {
        LeftOut.push_back(Path + ": " + Reason);
    };
    const std::string Archive = Out.file("a.kvb");
    kzip::ZipResult Made;
    WithoutRightsToEveryFile([&] {
        TKWFileFinder Finder;
        Made = AccountBackup::Run(Finder, Root.folder(), Archive, true, Events);
    });
    ::chmod((Root.path() / Sender).c_str(), 0700);
    ASSERT_TRUE(Made.ok) << Made.error;
    // m0.snt is taken though its recording is not; nothing comes from the sender folder or the
    // deep folder.
    EXPECT_EQ(EntryNames(Archive), (std::vector<std::string>{"a.dif", "kavio.ini", "m0.snt"}));
    ASSERT_EQ(LeftOut.size(), 4u) << ::testing::PrintToString(LeftOut);
    EXPECT_THAT(LeftOut, Contains(Sender + ": a folder that could not be read (permission denied)"));
    EXPECT_THAT(LeftOut, Contains("b.dif: could not be read (permission denied)"));
    EXPECT_THAT(LeftOut, Contains("m0.dyc: could not be read (permission denied)"));
    // The deep folder is named from the path's first component, 250 'd' characters, and its reason
    // comes from the file-name-too-long error.
    EXPECT_THAT(LeftOut, Contains(AllOf(::testing::StartsWith(std::string(250, 'd') + "/"),
                                        EndsWith("could not be read (file name too long)"))));
}

namespace {

// The client folder held, as kavio5 holds it, with another account's folder beside it.
class HeldAccountBackup : public ::testing::TestWithParam<kavio::test::FolderMove> {
protected:
    // Held is built from Account's folder, so Account must be declared first; members are
    // initialised in declaration order.
    kavio::test::MovedAccountFolder Account;
    kavio::test::HeldClientFolder Held{Account.Folder()};
};

} // namespace

// A backup from the client, its folder taken from the path and another account's put there,
// archives the held account, saved messages and what they name among it, and nothing of the other.
TEST_P(HeldAccountBackup, ArchivesTheHeldAccountNotTheOneAtItsPath) {
    const std::string Sender = "6b6176696f6563686f31.usr/";
    const FolderTree Ours = {{"kavio.ini", "[General]\r\nNick=ours\r\n"},
                             {"pals", "our pals"},
                             {Sender, ""},
                             {Sender + "m1.snt", MessageFile("m1", "m1.jpg")},
                             {Sender + "m1.jpg", "our picture"}};
    const FolderTree Theirs = {{"kavio.ini", "[General]\r\nNick=theirs\r\n"},
                               {"info", "their info"},
                               {Sender, ""},
                               {Sender + "m1.snt", MessageFile("m1", "m2.jpg")},
                               {Sender + "m2.jpg", "their picture"}};
    WriteTree(Account.Folder(), Ours);
    WriteTree(Account.Other(), Theirs);
    // Move puts the other account where our folder was: in its place, as a link, or under a new
    // parent folder, one per parameter.
    Account.Move(GetParam());

    std::vector<std::string> Status, LeftOut;
    AccountBackup::Events Events;
    Events.OnStatus = [&](const std::string& Item) { Status.push_back(Item); };
    Events.OnLeftOut = [&](const std::string& Path, const std::string& Reason) {
        LeftOut.push_back(Path + ": " + Reason);
    };
    TempDir Out, NewMachine;
    const std::string Archive = Out.file("b.kvb");
    TKWFileFinder Finder;
    // The backup is given the account's path, yet the archive must hold our files and none of
    // theirs.
    const kzip::ZipResult Made = AccountBackup::Run(Finder, Account.Folder(), Archive, true, Events);
    ASSERT_TRUE(Made.ok) << Made.error;
    EXPECT_THAT(LeftOut, IsEmpty());
    // Status shows each file by the folder's own path, not by wherever the held folder now is.
    EXPECT_THAT(Status, Contains(Account.File("kavio.ini"))) << "shown by the folder's own path";

    const AccountRestore::Outcome Done = AccountRestore::Run(NewMachine.folder(), Archive, {});
    ASSERT_TRUE(Done.Result.ok) << Done.Result.error;
    // The restored tree must be exactly Ours, including the picture our m1.snt names rather than
    // theirs.
    EXPECT_EQ(ReadTree(NewMachine.path()), Ours);
}

INSTANTIATE_TEST_SUITE_P(AnotherAtThePath, HeldAccountBackup,
                         ::testing::Values(kavio::test::FolderMove::Replaced, kavio::test::FolderMove::Linked,
                                           kavio::test::FolderMove::NewParent));
