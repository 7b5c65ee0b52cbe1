#include "AccountRestore.h"

#include "AccountLock.h"
#include "CutOffRestore.h"
#include "OwnMountNamespace.h"
#include "RefusedFiles.h"
#include "TempDir.h"
#include "ZipReader.h"
#include "ZipWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::IsEmpty;

using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::writeFile;
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

struct FixtureEntry {
    std::string Name;
    std::string Data;
    mode_t Mode = S_IFREG | 0644;
    zip_int32_t Method = ZIP_CM_DEFAULT;
};

std::string MakeArchive(const TempDir& Dir, const std::vector<FixtureEntry>& Entries) {
    std::string Path = Dir.file("fixture.kvb");
    int Code = 0;
    zip_t* za = zip_open(Path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &Code);
    for (const auto& e : Entries) {
        zip_source_t* src = zip_source_buffer(za, e.Data.data(), e.Data.size(), 0);
        zip_int64_t i = zip_file_add(za, e.Name.c_str(), src, ZIP_FL_ENC_RAW);
        EXPECT_GE(i, 0) << e.Name;
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(e.Mode) << 16);
        zip_set_file_compression(za, i, e.Method, 0);
    }
    EXPECT_EQ(zip_close(za), 0);
    return Path;
}

// Every entry below Root but the account's lock, which every restore takes.
std::vector<std::string> Tree(const fs::path& Root) {
    std::vector<std::string> Out;
    for (auto& e : fs::recursive_directory_iterator(Root))
        if (e.path().filename() != AccountLock::FileName)
            Out.push_back(fs::relative(e.path(), Root).string() + (e.is_symlink()     ? "@"
                                                                   : e.is_directory() ? "/"
                                                                                      : ""));
    std::sort(Out.begin(), Out.end());
    return Out;
}

} // namespace

TEST(AccountRestore, HostileEntriesWriteNothingOutsideTheFolder) {
    TempDir Sandbox, Archives;
    // The client folder sits two levels down so that "../" and "../../" land in the sandbox.
    fs::path Root = Sandbox.path() / "a" / "client";
    fs::create_directories(Root);
    std::string Archive = MakeArchive(Archives, {
                                                    {"../x.dif", "x"},
                                                    {"/tmp/abs.dif", "x"},
                                                    {"C:\\x.dif", "x"},
                                                    {"c:x.dif", "x"},
                                                    {"a\\..\\..\\b.dif", "x"},
                                                    {"sub//y.dif", "x"},
                                                    {"link.dif", "../../escaped", S_IFLNK | 0777},
                                                    {"readme.txt", "x"},
                                                    {".profile", "x"},
                                                    {"sub\\x.dif", "restored"},
                                                    {"kavio.ini", "[General]"},
                                                });
    AccountRestore::Outcome Done = AccountRestore::Run(Root.string() + "/", Archive, {});
    EXPECT_TRUE(Done.Result.ok) << Done.Result.error;
    EXPECT_EQ(Done.Restored, (std::vector<std::string>{"sub/x.dif", "kavio.ini"}));
    EXPECT_EQ(Done.Skipped.size(), 9u);
    for (const auto& Note : Done.Skipped)
        EXPECT_FALSE(Note.Reason.empty()) << Note.Name;
    EXPECT_EQ(readFile(Root / "sub" / "x.dif"), "restored");
    EXPECT_EQ(Tree(Sandbox.path()), (std::vector<std::string>{"a/", "a/client/", "a/client/kavio.ini",
                                                              "a/client/sub/", "a/client/sub/x.dif"}));
}

TEST(AccountRestore, LinksInTheFolderAreNotFollowed) {
    TempDir Root, Outside, Archives;
    fs::create_directory_symlink(Outside.path(), Root.path() / "sub");
    writeFile(Outside.path() / "target", "outside");
    fs::create_symlink(Outside.path() / "target", Root.path() / "kavio.ini");
    std::string Archive = MakeArchive(Archives, {{"sub/x.dif", "in"}, {"kavio.ini", "restored"}});
    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {});
    EXPECT_FALSE(Done.Result.ok);
    ASSERT_EQ(Done.Failed.size(), 1u);
    EXPECT_EQ(Done.Failed[0].Name, "sub/x.dif");
    EXPECT_THAT(Done.Restored, IsEmpty());
    EXPECT_TRUE(fs::is_symlink(Root.path() / "kavio.ini")) << "nothing is restored when one entry fails";

    // The link to a file is replaced by the file; its target is untouched.
    Done = AccountRestore::Run(Root.folder(), MakeArchive(Archives, {{"kavio.ini", "restored"}}), {});
    EXPECT_TRUE(Done.Result.ok) << Done.Result.error;
    EXPECT_FALSE(fs::is_symlink(Root.path() / "kavio.ini"));
    EXPECT_EQ(readFile(Root.path() / "kavio.ini"), "restored");
    EXPECT_EQ(Tree(Outside.path()), (std::vector<std::string>{"target"}));
    EXPECT_EQ(readFile(Outside.path() / "target"), "outside");
    std::vector<std::string> Left;
    for (const auto& e : fs::directory_iterator(Root.path()))
        Left.push_back(e.path().filename().string());
    EXPECT_THAT(Left, ::testing::UnorderedElementsAre(AccountLock::FileName, "kavio.ini", "sub"))
        << "no staging folder is left";
}

TEST(AccountRestore, ADamagedEntryLeavesTheAccountAsItWas) {
    TempDir Root, Archives;
    const std::vector<std::pair<std::string, std::string>> Current = {
        {"kavio.ini", "[General]\r\nFirstRun=0\r\n"}, {"pals", "old pals"}, {"sub/a.dif", "old record"}};
    for (const auto& [Name, Data] : Current) {
        fs::create_directories((Root.path() / Name).parent_path());
        writeFile(Root.path() / Name, Data);
    }
    // Stored without compression, so that one flipped byte fails the entry's checksum alone.
    std::string Archive = Archives.file("damaged.kvb");
    int Code = 0;
    zip_t* za = zip_open(Archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &Code);
    const std::vector<std::pair<std::string, std::string>> Backup = {{"kavio.ini", "new settings"},
                                                                     {"pals", "NEW PALS DAMAGED"},
                                                                     {"sub/a.dif", "new record"},
                                                                     {"info", "new"}};
    for (const auto& [Name, Data] : Backup) {
        zip_int64_t i = zip_file_add(za, Name.c_str(), zip_source_buffer(za, Data.data(), Data.size(), 0), 0);
        ASSERT_GE(i, 0);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(za), 0);
    std::string Bytes = readFile(Archive);
    std::string::size_type At = Bytes.find("DAMAGED");
    ASSERT_NE(At, std::string::npos);
    Bytes[At] = 'd';
    writeFile(Archive, Bytes);

    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {});
    EXPECT_FALSE(Done.Result.ok);
    EXPECT_FALSE(Done.Result.cancelled);
    EXPECT_THAT(Done.Restored, IsEmpty());
    ASSERT_EQ(Done.Failed.size(), 1u);
    EXPECT_EQ(Done.Failed[0].Name, "pals");
    for (const auto& [Name, Data] : Current)
        EXPECT_EQ(readFile(Root.path() / Name), Data) << Name;
    EXPECT_EQ(Tree(Root.path()), (std::vector<std::string>{"kavio.ini", "pals", "sub/", "sub/a.dif"}));
}

// Makes the archive's one entry claim another unpacked size, in its local header and in the
// central directory, as a hostile archive would.
void ClaimSize(const std::string& Archive, std::uint32_t Size) {
    std::string Bytes = readFile(Archive);
    auto Put = [&](std::string::size_type At) {
        for (int i = 0; i < 4; ++i)
            Bytes[At + i] = static_cast<char>((Size >> (8 * i)) & 0xFF);
    };
    Put(Bytes.find("PK\x03\x04") + 22);
    Put(Bytes.find("PK\x01\x02") + 24);
    writeFile(Archive, Bytes);
}

TEST(AccountRestore, AnEntryBeyondItsKindsSizeFailsTheRestoreAndWritesNothing) {
    TempDir Root, Archives;
    std::string Archive = MakeArchive(Archives, {{"kavio.ini", "[General]\r\n"}});
    ClaimSize(Archive, 1000000000);
    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {});
    EXPECT_FALSE(Done.Result.ok);
    EXPECT_FALSE(Done.Result.cancelled);
    EXPECT_THAT(Done.Result.error, HasSubstr("kavio.ini"));
    EXPECT_THAT(Done.Restored, IsEmpty());
    EXPECT_THAT(Tree(Root.path()), IsEmpty());

    // The same with a sound entry beside it: the refusal holds the whole archive back.
    Archive = MakeArchive(Archives, {{"pals", std::string(17u << 20, 'p')}, {"a.dif", "record"}});
    Done = AccountRestore::Run(Root.folder(), Archive, {});
    EXPECT_FALSE(Done.Result.ok);
    EXPECT_THAT(Tree(Root.path()), IsEmpty());
}

TEST(AccountRestore, AnEntryPackedTighterThanDeflatePacksFailsTheRestore) {
    TempDir Root, Archives;
    // 3 MB of one byte pack about a thousandfold, as a backup may pack them: restored.
    std::string Archive =
        MakeArchive(Archives, {{"a.dif", "record"}, {"m.dyc", std::string(3u << 20, '\0')}});
    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {});
    EXPECT_TRUE(Done.Result.ok) << Done.Result.error;

    // An entry that claims to unpack to more than deflate can make of its bytes.
    std::mt19937 Random(3);
    std::string Noise(1000, '\0');
    for (char& c : Noise)
        c = static_cast<char>(Random());
    TempDir Other;
    Archive = MakeArchive(Archives, {{"m.dyc", Noise}, {"a.dif", "record"}});
    ClaimSize(Archive, 2500000);
    Done = AccountRestore::Run(Other.folder(), Archive, {});
    EXPECT_FALSE(Done.Result.ok);
    EXPECT_THAT(Done.Result.error, HasSubstr("m.dyc: packed far tighter"));
    EXPECT_THAT(Tree(Other.path()), IsEmpty());
}

TEST(AccountRestore, TheTotalIsCapped) {
    TempDir Root, Archives;
    std::string Archive =
        MakeArchive(Archives, {{"a.dif", std::string(5000, 'a')}, {"b.dif", std::string(3000, 'b')}});
    AccountRestore::Limits Total;
    Total.MaxTotalSize = 7000;
    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {}, nullptr, Total);
    EXPECT_FALSE(Done.Result.ok);
    EXPECT_THAT(Done.Restored, IsEmpty());
    EXPECT_THAT(Tree(Root.path()), IsEmpty());
}

TEST(AccountRestore, FilesAreWrittenUnderTheNamesTheClientReads) {
    TempDir Root, Archives;
    std::string Archive = MakeArchive(Archives, {{"KAVIO.INI", "upper"},
                                                 {"sub/PalNames.DAT", "mixed"},
                                                 {"kavio.ini", "second"},
                                                 {"Rec.dif", "kept"},
                                                 {"bad\x01name.dif", "x"},
                                                 {"del\x7F.dif", "x"}});
    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {});
    EXPECT_TRUE(Done.Result.ok) << Done.Result.error;
    EXPECT_THAT(Done.Restored, ElementsAre("kavio.ini", "sub/palnames.dat", "Rec.dif"));
    EXPECT_EQ(readFile(Root.path() / "kavio.ini"), "upper");
    EXPECT_THAT(Tree(Root.path()), ElementsAre("Rec.dif", "kavio.ini", "sub/", "sub/palnames.dat"));
    std::vector<std::string> Reasons;
    for (const auto& Note : Done.Skipped)
        Reasons.push_back(Note.Name + ": " + Note.Reason);
    EXPECT_THAT(Reasons, ElementsAre("kavio.ini: another entry is restored as kavio.ini",
                                     "bad\x01name.dif: a control character in the name",
                                     "del\x7F.dif: a control character in the name"));
}

// Any file name is restored when a message of the archive names it as its attachment, beside
// the message; the other checks hold for it as for every entry.
TEST(AccountRestore, AMessagesAttachmentComesBackBesideIt) {
    TempDir Root, Archives;
    std::string Archive = MakeArchive(Archives, {
                                                    {"u.usr/m1.snt", "id=m1\r\nattachment=m1.jpg\r\n"},
                                                    {"u.usr/m1.jpg", "picture"},
                                                    {"v.usr/m1.jpg", "beside no message"},
                                                    {"stray.jpg", "named by no message"},
                                                    {"m2.urd", "attachment=m2.jpg\r\n"},
                                                    {"m2.jpg", "/etc/passwd", S_IFLNK | 0777},
                                                    {".x.usr/m3.bod", "attachment=m3.jpg\r\n"},
                                                    {".x.usr/m3.jpg", "in a hidden folder"},
                                                });
    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {});
    ASSERT_TRUE(Done.Result.ok) << Done.Result.error;
    EXPECT_THAT(Done.Restored, ElementsAre("u.usr/m1.snt", "u.usr/m1.jpg", "m2.urd"));
    EXPECT_EQ(readFile(Root.path() / "u.usr" / "m1.jpg"), "picture");
    std::vector<std::string> Reasons;
    for (const auto& Note : Done.Skipped)
        Reasons.push_back(Note.Name + ": " + Note.Reason);
    EXPECT_THAT(Reasons, ElementsAre("v.usr/m1.jpg: not an account file", "stray.jpg: not an account file",
                                     "m2.jpg: a symbolic link", ".x.usr/m3.bod: not an account file",
                                     ".x.usr/m3.jpg: not an account file"));

    // An attachment is held to the size of a recording.
    AccountRestore::Limits Small;
    Small.MaxAttachmentSize = 6;
    Done = AccountRestore::Run(Root.folder(), Archive, {}, nullptr, Small);
    EXPECT_FALSE(Done.Result.ok);
    EXPECT_THAT(Done.Result.error, HasSubstr("u.usr/m1.jpg: larger than"));
}

TEST(AccountRestore, AnArchiveWithoutAccountFilesFails) {
    TempDir Root, Archives;
    std::string Archive = MakeArchive(Archives, {{"readme.txt", "x"}, {"folder/", ""}});
    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {});
    EXPECT_FALSE(Done.Result.ok);
    EXPECT_EQ(Done.Result.error, AccountRestore::NothingToRestore);
    EXPECT_THAT(Tree(Root.path()), IsEmpty());
}

// Whoever writes into the account is told to stop once the archive has passed its checks and before
// the first file of the account changes; checks that refuse the archive tell nobody.
TEST(AccountRestore, BeforeChangesComesAfterTheChecksAndBeforeAnythingOfTheAccountChanges) {
    TempDir Archives;
    const std::string Good = MakeArchive(Archives, {{"kavio.ini", "new settings"}, {"pals", "new pals"}});
    writeFile(Archives.file("damaged.kvb"), "not an archive");
    const kavio::test::FolderTree Old = {{"kavio.ini", "old settings"}, {"pals", "old pals"}};
    const struct {
        const char* Name;
        std::string Archive;
        bool Answer;      // what BeforeChanges says
        bool InTheWay;    // a folder where pals goes
        bool Told, Ok;    // BeforeChanges ran; the restore completed
        const char* Pals; // what the account's pals is after
    } Cases[] = {
        {"goes ahead", Good, true, false, true, true, "new pals"},
        {"told to stop", Good, false, false, true, false, "old pals"},
        {"refused by its checks", Archives.file("damaged.kvb"), true, false, false, false, "old pals"},
        {"a folder in the way", Good, true, true, true, false, nullptr},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TempDir Root;
        kavio::test::WriteTree(Root.path(), Old);
        if (Case.InTheWay) {
            fs::remove(Root.path() / "pals");
            fs::create_directory(Root.path() / "pals");
        }
        const kavio::test::FolderTree Before = kavio::test::ReadTree(Root.path());
        bool Told = false;
        AccountRestore::Events Events;
        Events.BeforeChanges = [&] {
            Told = true;
            // Only the staging folder beside it is new.
            kavio::test::FolderTree Now = kavio::test::ReadTree(Root.path());
            std::erase_if(Now, [](const auto& Entry) {
                return Entry.first.rfind(RestoreCommit::StagingPrefix, 0) == 0;
            });
            EXPECT_EQ(Now, Before);
            return Case.Answer;
        };
        AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Case.Archive, Events);
        EXPECT_EQ(Told, Case.Told);
        EXPECT_EQ(Done.WentAhead, Case.Told && Case.Answer);
        EXPECT_EQ(Done.Result.ok, Case.Ok) << Done.Result.error;
        EXPECT_FALSE(Done.Unfinished);
        if (Case.Pals) {
            EXPECT_EQ(readFile(Root.path() / "pals"), Case.Pals);
        }
        if (!Case.Ok) {
            EXPECT_EQ(kavio::test::ReadTree(Root.path()), Before) << "the account stays as it was";
        }
    }
}

TEST(AccountRestore, NotAnArchive) {
    TempDir Root, Archives;
    writeFile(Archives.path() / "x.kvb", "plain text");
    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archives.file("x.kvb"), {});
    EXPECT_FALSE(Done.Result.ok);
    EXPECT_FALSE(Done.Result.error.empty());
}

// A restore cut off at any moment: after the next finish the account is the old one or the
// restored one, whole, and no staging folder is left.
namespace {

using kavio::test::BackUpTree;
using kavio::test::ChangingWork;
using kavio::test::EndedAtChange;
using kavio::test::FinishWork;
using kavio::test::FolderTree;
using kavio::test::KilledAfterChanges;
using kavio::test::Overlay;
using kavio::test::ReadTree;
using kavio::test::RestoreWork;
using kavio::test::WriteTree;

// Files replaced, files added in new folders, and files the archive lacks, which stay.
struct CutOffAccounts {
    FolderTree Old = {{"kavio.ini", "old settings"},
                      {"pals", "old pals"},
                      {"a.dif", "old a"},
                      {"sub/", ""},
                      {"sub/b.dif", "old b"},
                      {"readme.txt", "not an account file"},
                      {"skins/", ""},
                      {"skins/x.bmp", "kept"}};
    FolderTree Archived = {
        {"kavio.ini", "new settings"}, {"pals", "new pals"}, {"a.dif", "new a"}, {"sub/", ""},
        {"sub/b.dif", "new b"},        {"c.dif", "new c"},   {"deep/", ""},      {"deep/er/", ""},
        {"deep/er/d.dif", "new d"}};
    FolderTree New = Overlay(Old, Archived);
    // One change on disk for each file unpacked, then the journal turned back and the journal.
    static constexpr int Unpacked = 6;
    static constexpr int Journal = Unpacked + 2;

    TempDir Archives;
    std::string Archive = Archives.file("backup.kvb");
    CutOffAccounts() { BackUpTree(Archived, Archive); }
};

} // namespace

TEST(AccountRestoreCutOff, AtEachChangeTheNextFinishLeavesTheOldOrTheNewAccountWhole) {
    CutOffAccounts Accounts;
    int Step = 1;
    for (;; ++Step) {
        SCOPED_TRACE("restore cut off at change " + std::to_string(Step));
        TempDir Root;
        WriteTree(Root.path(), Accounts.Old);
        if (!EndedAtChange(RestoreWork(Root.folder(), Accounts.Archive), Step)) {
            EXPECT_EQ(ReadTree(Root.path()), Accounts.New);
            break;
        }
        const FolderTree& Expected = Step < CutOffAccounts::Journal ? Accounts.Old : Accounts.New;
        // The finish is cut off in turn, at each of its own changes, before one runs through.
        TempDir Again;
        for (int FinishStep = 1;; ++FinishStep) {
            SCOPED_TRACE("finish cut off at change " + std::to_string(FinishStep));
            std::filesystem::remove_all(Again.path());
            std::filesystem::copy(Root.path(), Again.path(), std::filesystem::copy_options::recursive);
            bool Ended = EndedAtChange(FinishWork(Again.folder()), FinishStep);
            EXPECT_EQ(RestoreCommit::FinishInterrupted(Again.folder()), "");
            ASSERT_EQ(ReadTree(Again.path()), Expected);
            if (!Ended)
                break;
        }
    }
    EXPECT_GT(Step, CutOffAccounts::Journal + 7) << "every file unpacked and moved is a change";
}

TEST(AccountRestoreCutOff, AMoveThatFailsIsUndoneEvenWhenTheUndoIsCutOff) {
    CutOffAccounts Accounts;
    // A folder turns up where c.dif goes once the journal is written: that move fails, and the
    // restore goes back, removing the folders it made.
    const FolderTree Expected = Overlay(Accounts.Old, {{"c.dif/", ""}});
    auto Blocked = [Archive = Accounts.Archive](const std::string& Root) -> ChangingWork {
        return [=](const RestoreCommit::Checkpoint& AfterChange) {
            int Changes = 0;
            AccountRestore::Run(Root, Archive, {}, nullptr, {}, [&] {
                if (++Changes == CutOffAccounts::Journal)
                    std::filesystem::create_directory(Root + "c.dif");
                AfterChange();
            });
        };
    };
    {
        TempDir Root;
        WriteTree(Root.path(), Accounts.Old);
        Blocked(Root.folder())([] {});
        EXPECT_EQ(ReadTree(Root.path()), Expected);
        std::filesystem::remove(Root.path() / "c.dif");
        AccountRestore::Outcome Done =
            AccountRestore::Run(Root.folder(), Accounts.Archive, {}, nullptr, {}, [&] {
                if (!std::filesystem::exists(Root.path() / "c.dif"))
                    std::filesystem::create_directory(Root.path() / "c.dif");
            });
        EXPECT_FALSE(Done.Result.ok);
        EXPECT_EQ(Done.Result.error, AccountRestore::NothingRestored);
        ASSERT_EQ(Done.Failed.size(), 1u);
        EXPECT_EQ(Done.Failed[0].Name, "c.dif");
        EXPECT_THAT(Done.Failed[0].Reason, HasSubstr("a folder is in the way"));
        EXPECT_EQ(ReadTree(Root.path()), Expected);
    }
    for (int Step = CutOffAccounts::Journal;; ++Step) {
        SCOPED_TRACE("cut off at change " + std::to_string(Step));
        TempDir Root;
        WriteTree(Root.path(), Accounts.Old);
        bool Ended = EndedAtChange(Blocked(Root.folder()), Step);
        // Cut off right after the journal, the folder comes before the finish: it turns back.
        std::filesystem::create_directories(Root.path() / "c.dif");
        EXPECT_EQ(RestoreCommit::FinishInterrupted(Root.folder()), "");
        ASSERT_EQ(ReadTree(Root.path()), Expected);
        if (!Ended)
            break;
    }
    // A staging folder without the journal turned back beside it, as earlier versions leave
    // them, is turned back all the same.
    TempDir Root;
    WriteTree(Root.path(), Accounts.Old);
    ASSERT_TRUE(EndedAtChange(RestoreWork(Root.folder(), Accounts.Archive), CutOffAccounts::Journal + 1));
    for (const auto& Entry : std::filesystem::directory_iterator(Root.path()))
        if (Entry.path().filename().string().rfind(RestoreCommit::StagingPrefix, 0) == 0) {
            ASSERT_TRUE(std::filesystem::remove(Entry.path() / RestoreJournal::TurnedBackName));
        }
    std::filesystem::create_directory(Root.path() / "c.dif");
    EXPECT_EQ(RestoreCommit::FinishInterrupted(Root.folder()), "");
    EXPECT_EQ(ReadTree(Root.path()), Expected);
}

TEST(AccountRestoreCutOff, KilledAtRandomTheNextFinishLeavesTheOldOrTheNewAccountWhole) {
    FolderTree Old = {{"kavio.ini", "old settings"}, {"readme.txt", "kept"}}, Archived = {{"sub/", ""}};
    constexpr int Replaced = 60, Added = 20;
    for (int i = 0; i < Replaced; ++i) {
        Old["m" + std::to_string(i) + ".dif"] = std::string(2048, static_cast<char>('a' + i % 26));
        Archived["m" + std::to_string(i) + ".dif"] = std::string(2048, static_cast<char>('A' + i % 26));
    }
    for (int i = 0; i < Added; ++i)
        Archived["sub/n" + std::to_string(i) + ".dif"] = "added " + std::to_string(i);
    const FolderTree New = Overlay(Old, Archived);
    TempDir Archives;
    const std::string Archive = Archives.file("backup.kvb");
    BackUpTree(Archived, Archive);

    const unsigned Seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(Seed));
    std::mt19937 Random(Seed);
    // Up to every unpack, the two journals and every move: most kills land among the moves.
    std::uniform_int_distribution<int> Changes(0, (Replaced + Added) + 2 + 2 * Replaced + Added);
    for (int Round = 0; Round < 20; ++Round) {
        TempDir Root;
        WriteTree(Root.path(), Old);
        const int Told = Changes(Random);
        SCOPED_TRACE("killed after " + std::to_string(Told) + " changes");
        KilledAfterChanges(RestoreWork(Root.folder(), Archive), Told);
        EXPECT_EQ(RestoreCommit::FinishInterrupted(Root.folder()), "");
        const FolderTree After = ReadTree(Root.path());
        ASSERT_TRUE(After == Old || After == New) << After.size() << " entries";
    }
}

TEST(AccountRestoreCutOff, TheNextBackupOrRestoreFinishesItFirst) {
    CutOffAccounts Accounts;
    const std::vector<
        std::pair<std::string, std::function<void(const std::string& Root, const TempDir& Out)>>>
        Next = {
            {"backup",
             [](const std::string& Root, const TempDir& Out) {
                 TKWFileFinder Finder;
                 ASSERT_TRUE(AccountBackup::Run(Finder, Root, Out.file("next.kvb"), true, {}).ok);
             }},
            {"restore",
             [&](const std::string& Root, const TempDir&) {
                 ASSERT_TRUE(AccountRestore::Run(Root, Accounts.Archive, {}).Result.ok);
             }},
        };
    for (const auto& [Name, Run] : Next) {
        SCOPED_TRACE(Name);
        TempDir Root, Out;
        WriteTree(Root.path(), Accounts.Old);
        ASSERT_TRUE(EndedAtChange(RestoreWork(Root.folder(), Accounts.Archive), CutOffAccounts::Journal + 3));
        Run(Root.folder(), Out);
        EXPECT_EQ(ReadTree(Root.path()), Accounts.New);
        if (Name == "backup") {
            // The backup took the whole restored account.
            TempDir Fresh;
            ASSERT_TRUE(AccountRestore::Run(Fresh.folder(), Out.file("next.kvb"), {}).Result.ok);
            EXPECT_EQ(ReadTree(Fresh.path()), Accounts.Archived);
        }
    }
}

TEST(AccountRestoreCutOff, ARestoreStillRunningIsLeftAlone) {
    CutOffAccounts Accounts;
    TempDir Root;
    WriteTree(Root.path(), Accounts.Old);
    int Changes = 0;
    std::string Finished = "not called";
    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Accounts.Archive, {}, nullptr, {}, [&] {
        if (++Changes == CutOffAccounts::Journal + 2) {
            Finished = RestoreCommit::FinishInterrupted(Root.folder());
            kzip::RemoveStaleBuildFolders(Root.folder());
        }
    });
    EXPECT_EQ(Finished, "");
    EXPECT_TRUE(Done.Result.ok) << Done.Result.error;
    EXPECT_EQ(ReadTree(Root.path()), Accounts.New);
}

// A restore caught among its moves holds the account: a second restore of another archive, or
// a backup, started meanwhile is refused and says why, and the first ends with its account whole.
TEST(AccountRestoreTogether, ASecondRestoreOrABackupIsRefusedWhileOneRuns) {
    using kavio::test::PausedWork;
    CutOffAccounts Accounts;
    // Other bytes under the same names, and a file of its own.
    const FolderTree Other = {{"kavio.ini", "other settings"},
                              {"pals", "other pals"},
                              {"a.dif", "other a"},
                              {"y.dif", "other only"}};
    const std::string OtherArchive = Accounts.Archives.file("other.kvb");
    BackUpTree(Other, OtherArchive);

    const std::vector<
        std::pair<std::string, std::function<kzip::ZipResult(const std::string&, const TempDir&)>>>
        Second = {
            {"restore", [&](const std::string& Root,
                            const TempDir&) { return AccountRestore::Run(Root, OtherArchive, {}).Result; }},
            {"backup",
             [](const std::string& Root, const TempDir& Out) {
                 TKWFileFinder Finder;
                 return AccountBackup::Run(Finder, Root, Out.file("second.kvb"), true, {});
             }},
        };
    for (const auto& [Name, Run] : Second) {
        SCOPED_TRACE(Name);
        TempDir Root, Out;
        WriteTree(Root.path(), Accounts.Old);
        PausedWork First(RestoreWork(Root.folder(), Accounts.Archive), CutOffAccounts::Journal + 3);
        ASSERT_TRUE(First.Paused());
        kzip::ZipResult Refused = Run(Root.folder(), Out);
        EXPECT_FALSE(Refused.ok);
        EXPECT_THAT(Refused.error, HasSubstr("Another backup or restore of the account in " + Root.folder() +
                                             " is running."));
        First.LetGo();
        EXPECT_EQ(ReadTree(Root.path()), Accounts.New);
        EXPECT_FALSE(fs::exists(Out.file("second.kvb")));
        // The account is free again once the first has ended.
        EXPECT_TRUE(Run(Root.folder(), Out).ok);
    }
}

// The account's lock is no account file: a backup leaves it out, a restore does not write it.
TEST(AccountRestore, TheAccountsLockIsNeitherBackedUpNorRestored) {
    TempDir Root, Out;
    writeFile(Root.file("kavio.ini"), "settings");
    writeFile(Root.file(AccountLock::FileName), "");
    TKWFileFinder Finder;
    ASSERT_TRUE(AccountBackup::Run(Finder, Root.folder(), Out.file("b.kvb"), true, {}).ok);
    kzip::ZipReader Reader;
    ASSERT_TRUE(Reader.open(Out.file("b.kvb")).ok);
    ASSERT_EQ(Reader.entries().size(), 1u);
    EXPECT_EQ(Reader.entries()[0].name, "kavio.ini");

    const std::string Archive =
        MakeArchive(Out, {{"kavio.ini", "restored"}, {AccountLock::FileName, "written"}});
    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {});
    EXPECT_TRUE(Done.Result.ok) << Done.Result.error;
    EXPECT_THAT(Done.Restored, ElementsAre("kavio.ini"));
    EXPECT_EQ(readFile(Root.file(AccountLock::FileName)), "");
}

// The disk runs out of inodes once both journals are written: the restore has moved files when
// its first move into a folder it must make fails, and going back needs no new file or folder.
namespace {

using kavio::test::FolderTree;

// Holds the disk out of inodes (ENOSPC) for as long as it lives: no file or folder can be made;
// renames and removals go on.
using FullDisk = kavio::test::RefusedFiles;

struct OutOfInodesMidMove {
    FolderTree Old = {{"kavio.ini", "old settings"}, {"pals", "old pals"}, {"readme.txt", "kept"}};
    TempDir Archives;
    // In this order: two files replaced, then one in a folder the restore makes.
    std::string Archive =
        MakeArchive(Archives, {{"kavio.ini", "new settings"}, {"pals", "new pals"}, {"sub/a.dif", "new a"}});
    static constexpr int Journals = 3 + 2;

    // Restores into Root and calls RunOut once both journals are written.
    AccountRestore::Outcome Restore(
        const std::string& Root, const std::function<void()>& RunOut,
        const RestoreCommit::Checkpoint& AfterChange = [] {}) const {
        int Changes = 0;
        return AccountRestore::Run(Root, Archive, {}, nullptr, {}, [&] {
            if (++Changes == Journals)
                RunOut();
            AfterChange();
        });
    }

    // Why the restore failed, when it failed as it should.
    static std::string FailedForWantOfInodes(const AccountRestore::Outcome& Done) {
        if (Done.Result.error != AccountRestore::NothingRestored || Done.Failed.size() != 1 ||
            Done.Failed[0].Name != "sub/a.dif")
            return "failed otherwise: " + Done.Result.error;
        return Done.Failed[0].Reason.find("the disk is full") != std::string::npos ? std::string()
                                                                                   : Done.Failed[0].Reason;
    }
};

// The exit status of a child that could not mount its tmpfs.
constexpr int CannotMount = 125;

// Runs Work in a child process, with a tmpfs of these Options on Folder in a mount namespace of the
// child's own, which goes with it: Work's result, CannotMount, or -1 when the child did not exit.
int InATmpfs(const std::string& Folder, const char* Options, const std::function<int()>& Work) {
    const pid_t Child = ::fork();
    if (Child == 0) {
        if (!kavio::test::OwnMountNamespace() ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", Folder.c_str(), "tmpfs", 0, Options) != 0)
            ::_exit(CannotMount);
        ::_exit(Work());
    }
    int Status = 0;
    return ::waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

} // namespace

TEST(AccountRestoreOutOfInodes, TheMovesAreUndoneWithoutANewFileOrFolder) {
    OutOfInodesMidMove Case;
    {
        TempDir Root;
        kavio::test::WriteTree(Root.path(), Case.Old);
        std::optional<FullDisk> Full;
        AccountRestore::Outcome Done = Case.Restore(Root.folder(), [&] { Full.emplace(); });
        EXPECT_EQ(OutOfInodesMidMove::FailedForWantOfInodes(Done), "");
        EXPECT_EQ(kavio::test::ReadTree(Root.path()), Case.Old) << "no staging folder is left either";
    }
    // Cut off while it goes back, it is finished by the next start on the same full disk.
    for (int Step = OutOfInodesMidMove::Journals + 1;; ++Step) {
        SCOPED_TRACE("cut off at change " + std::to_string(Step));
        TempDir Root;
        kavio::test::WriteTree(Root.path(), Case.Old);
        bool Ended = kavio::test::EndedAtChange(
            [&](const RestoreCommit::Checkpoint& AfterChange) {
                std::optional<FullDisk> Full;
                Case.Restore(
                    Root.folder(), [&] { Full.emplace(); }, AfterChange);
            },
            Step);
        FullDisk Full;
        EXPECT_EQ(RestoreCommit::FinishInterrupted(Root.folder()), "");
        ASSERT_EQ(kavio::test::ReadTree(Root.path()), Case.Old);
        if (!Ended)
            break;
    }
}

// The same on a small tmpfs whose inodes run out, where this process may mount one.
TEST(AccountRestoreOutOfInodes, OnASmallTmpfsTheOldAccountStaysWhole) {
    constexpr int Whole = 0, Mixed = 1;
    OutOfInodesMidMove Case;
    TempDir Root;
    const std::string Folder = Root.folder();
    const int Status = InATmpfs(Folder, "size=4m,nr_inodes=64,mode=0700", [&] {
        kavio::test::WriteTree(Root.path(), Case.Old);
        AccountRestore::Outcome Done = Case.Restore(Folder, [&] {
            struct statvfs Fs {};
            std::string Inodes = "nr_inodes=";
            if (::statvfs(Folder.c_str(), &Fs) == 0)
                Inodes += std::to_string(Fs.f_files - Fs.f_ffree);
            if (::mount(nullptr, Folder.c_str(), nullptr, MS_REMOUNT, Inodes.c_str()) != 0)
                ::_exit(CannotMount);
        });
        const std::string Failed = OutOfInodesMidMove::FailedForWantOfInodes(Done);
        const FolderTree After = kavio::test::ReadTree(Root.path());
        if (Failed.empty() && After == Case.Old)
            return Whole;
        std::fprintf(stderr, "%s\n", Failed.c_str());
        for (const auto& [Name, Bytes] : After)
            std::fprintf(stderr, "%s: %s\n", Name.c_str(), Bytes.c_str());
        return Mixed;
    });
    if (Status == CannotMount)
        GTEST_SKIP() << "no tmpfs can be mounted here; the test above takes the inodes away instead";
    EXPECT_EQ(Status, Whole) << "the child's account is printed above";
}

// Many entries, each under the size from which an entry's own packing is checked, packed as
// tightly as bzip2 packs zeros (about 23,000 to 1): the archive as a whole is refused, with its
// sizes, before anything is written.
TEST(AccountRestoreBounds, AnArchivePackedTighterThanABackupPacksIsRefusedWhole) {
    ASSERT_TRUE(zip_compression_method_supported(ZIP_CM_BZIP2, 1));
    TempDir Root, Archives;
    const FolderTree Old = {{"kavio.ini", "old settings"}, {"u00001.dif", "old record"}};
    WriteTree(Root.path(), Old);
    std::vector<FixtureEntry> Entries;
    for (int i = 0; i < 40; ++i)
        Entries.push_back({"u" + std::to_string(10000 + i) + ".dif", std::string((1u << 20) - 1, '\0'),
                           S_IFREG | 0644, ZIP_CM_BZIP2});
    AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), MakeArchive(Archives, Entries), {});
    EXPECT_FALSE(Done.Result.ok);
    EXPECT_THAT(
        Done.Result.error,
        ::testing::MatchesRegex("The backup unpacks to 40 MB from [0-9.]+ (bytes|KB) of packed data, far "
                                "tighter than a backup packs\\. Nothing was restored\\."));
    EXPECT_EQ(ReadTree(Root.path()), Old);
}

// An archive that unpacks to more than the disk has free, with the room a restore needs beside,
// is refused with the sizes before anything is written.
TEST(AccountRestoreBounds, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeAnythingIsWritten) {
    constexpr std::uint64_t MB = 1u << 20;
    std::mt19937 Random(7);
    std::string Noise(3 * MB - 8, '\0');
    for (char& c : Noise)
        c = static_cast<char>(Random());
    TempDir Archives;
    const std::string Archive = MakeArchive(Archives, {{"kavio.ini", Noise}, {"pals", "new pals"}});
    const FolderTree Old = {{"kavio.ini", "old settings"}, {"pals", "old pals"}};
    // 3 MB in two files needs 3 MB, a block for each and 1 MB beside: 4 MB and 8 KB.
    struct Case {
        std::uint64_t Free;
        std::string Refusal; // empty: restored
    } Cases[] = {
        {2 * MB + MB / 2,
         "The backup unpacks to 3 MB, but the disk of ROOT has 2.5 MB free. Nothing was restored."},
        {3 * MB + MB / 2,
         "The backup unpacks to 3 MB; with the restore's own files it needs 4 MB, but the disk of "
         "ROOT has 3.5 MB free. Nothing was restored."},
        {4 * MB + 8 * 1024, ""},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Free);
        TempDir Root;
        WriteTree(Root.path(), Old);
        AccountRestore::Limits Disk;
        std::vector<std::string> Asked;
        Disk.FreeSpace = [&](const std::string& Folder) {
            Asked.push_back(Folder);
            return std::optional<std::uint64_t>(c.Free);
        };
        AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {}, nullptr, Disk);
        EXPECT_THAT(Asked, ElementsAre(Root.folder()));
        if (c.Refusal.empty()) {
            EXPECT_TRUE(Done.Result.ok) << Done.Result.error;
            EXPECT_EQ(ReadTree(Root.path()), (FolderTree{{"kavio.ini", Noise}, {"pals", "new pals"}}));
            continue;
        }
        std::string Refusal = c.Refusal;
        Refusal.replace(Refusal.find("ROOT"), 4, Root.folder());
        EXPECT_EQ(Done.Result.error, Refusal);
        EXPECT_EQ(ReadTree(Root.path()), Old);
    }

    // A client folder not made yet is restored on the disk of the folder it is made in.
    TempDir Home;
    EXPECT_TRUE(AccountLimits::DiskFreeSpace(Home.folder() + "not/made/yet/").has_value());
}

// The free space is what is left to the user (not root's reserve) in the size the counts are
// given in, which on many file systems is not the preferred block size.
TEST(AccountRestoreBounds, TheFreeSpaceIsTheUsersBlocksInFragmentSize) {
    struct statvfs Disk {};
    Disk.f_bsize = 1u << 20;
    Disk.f_frsize = 4096;
    Disk.f_bfree = 3000;
    Disk.f_bavail = 2500;
    EXPECT_EQ(AccountLimits::FreeToUser(Disk), 2500u * 4096u);
    // Counts past 32 bits, as a large disk has: the product is taken in 64 bits.
    Disk.f_bavail = 3'000'000'000;
    EXPECT_EQ(AccountLimits::FreeToUser(Disk), 3'000'000'000ull * 4096u);
}

// The disk fills while the restore writes, after its free space was told: the restore fails,
// says that the disk is full, and leaves the account as it was.
TEST(AccountRestoreBounds, AWriteThatFindsTheDiskFullSaysSo) {
    constexpr int Whole = 0, Mixed = 1;
    std::mt19937 Random(11);
    std::string Noise(3u << 20, '\0');
    for (char& c : Noise)
        c = static_cast<char>(Random());
    TempDir Root, Archives;
    const std::string Archive = MakeArchive(Archives, {{"kavio.ini", "new settings"}, {"pals", Noise}});
    const FolderTree Old = {{"kavio.ini", "old settings"}, {"pals", "old pals"}};
    const int Status = InATmpfs(Root.folder(), "size=2m,mode=0700", [&] {
        WriteTree(Root.path(), Old);
        AccountRestore::Limits Told;
        Told.FreeSpace = [](const std::string&) { return std::optional<std::uint64_t>(1u << 30); };
        AccountRestore::Outcome Done = AccountRestore::Run(Root.folder(), Archive, {}, nullptr, Told);
        const bool Said = Done.Failed.size() == 1 && Done.Failed[0].Name == "pals" &&
                          Done.Failed[0].Reason == "the disk is full";
        if (Said && ReadTree(Root.path()) == Old)
            return Whole;
        std::fprintf(stderr, "%s\n", Done.Result.error.c_str());
        for (const auto& Note : Done.Failed)
            std::fprintf(stderr, "%s: %s\n", Note.Name.c_str(), Note.Reason.c_str());
        return Mixed;
    });
    if (Status == CannotMount)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(Status, Whole) << "the child's restore is printed above";
}
