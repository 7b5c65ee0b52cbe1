/*
 * Checks a directory walker against a real tree built in a temporary folder. The fixture makes
 * plain, read-only, dot-named and nested files, a link to a folder outside the tree and a named
 * pipe, then sets the walker's location to that folder before each test. Found and LookAt show how
 * each entry is classified without following links. The tests check how Subfolders, Attributes,
 * the filename pattern and the OnNewFolder callback's Ignore flag narrow what is reported, and how
 * SetLocation and SetFilename reject bad values with EFindFileError.
 */
#include "KWFileFinder.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>

using kavio::test::TempDir;
using kavio::test::writeFile;
namespace fs = std::filesystem;

namespace {

// Every reported entry as its path below the root, sorted.
std::vector<std::string> Found(TKWFileFinder& Finder, const std::string& Root) {
    std::vector<std::string> Out;
    // Folder always ends with '/', and Root is that same prefix with its slash, so cutting Root
    // off leaves the path below it: for example "…/sub/deep/" plus "d.DIF" gives "sub/deep/d.DIF".
    Finder.OnFound = [&](TKWFileFinder&, const std::string& Folder, const TSearchRec& Info) {
        EXPECT_EQ(Folder.back(), '/');
        Out.push_back(Folder.substr(Root.size()) + Info.Name);
    };
    Finder.Execute();
    // The walk's order depends on the file system, so the names are sorted before they are
    // compared with a fixed list.
    std::sort(Out.begin(), Out.end());
    return Out;
}

class KWFileFinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f :
             {"a.dif", "b.txt", ".hidden", "sub/c.dif", "sub/deep/d.DIF", ".dot/e.dif", "ro.dif"}) {
            // Makes the folders for nested names, such as "sub/deep" for "sub/deep/d.DIF"; for
            // top-level names the parent is the temporary folder, which already exists.
            fs::create_directories((Dir.path() / f).parent_path());
            writeFile(Dir.path() / f, "x");
        }
        ::chmod(Dir.file("ro.dif").c_str(), 0400);
        // The link points at a second temporary folder; outside.dif sits there and must never show
        // up, which shows the walker does not descend through linked folders.
        fs::create_directory_symlink(Outside.path(), Dir.path() / "linked");
        writeFile(Outside.path() / "outside.dif", "x");
        ::mkfifo(Dir.file("pipe.dif").c_str(), 0600);
        Finder.SetLocation(Dir.folder());
    }
    // Dir and Outside are declared before Finder, so both folders exist before the walker is built
    // and outlive it on teardown.
    TempDir Dir, Outside;
    TKWFileFinder Finder;
};

} // namespace

TEST_F(KWFileFinderTest, ReportsTheTreeWithoutDotNamesOrLinkedFolders) {
    // Dot names (".hidden" and the whole ".dot" folder) are left out. The linked folder is
    // reported as a single entry, and the folders "sub" and "sub/deep" themselves are not reported
    // under the default attributes.
    EXPECT_EQ(Found(Finder, Dir.folder()),
              (std::vector<std::string>{"a.dif", "b.txt", "linked", "pipe.dif", "ro.dif", "sub/c.dif",
                                        "sub/deep/d.DIF"}));
    // Without subfolders, only the top-level entries remain.
    Finder.Subfolders = false;
    EXPECT_EQ(Found(Finder, Dir.folder()),
              (std::vector<std::string>{"a.dif", "b.txt", "linked", "pipe.dif", "ro.dif"}));
}

// A link is reported as the link it is, never as what it points at.
TEST_F(KWFileFinderTest, EntriesAreLookedAtAsTheyAre) {
    fs::create_symlink(Outside.path() / "outside.dif", Dir.path() / "filelink.dif");
    std::map<std::string, std::pair<TEntryKind, int>> Seen;
    Finder.Subfolders = false;
    Finder.OnFound = [&](TKWFileFinder&, const std::string&, const TSearchRec& Info) {
        Seen[Info.Name] = {Info.Kind, Info.Attr};
        // LookAt examines a single path directly; it must classify the entry exactly as the walk
        // did.
        const std::optional<TSearchRec> Again = TKWFileFinder::LookAt(Dir.folder() + Info.Name);
        ASSERT_TRUE(Again);
        EXPECT_EQ(Again->Kind, Info.Kind) << Info.Name;
        EXPECT_EQ(Again->Attr, Info.Attr) << Info.Name;
    };
    Finder.Execute();
    EXPECT_EQ(Seen.at("a.dif"), std::pair(TEntryKind::File, 0));
    EXPECT_EQ(Seen.at("ro.dif"), std::pair(TEntryKind::File, int{faReadOnly}));
    // Links, whether to a file or a folder, and pipes are reported with faSysFile and their own
    // kind, not as the file or folder they point to.
    EXPECT_EQ(Seen.at("filelink.dif"), std::pair(TEntryKind::SymbolicLink, int{faSysFile}));
    EXPECT_EQ(Seen.at("linked"), std::pair(TEntryKind::SymbolicLink, int{faSysFile}));
    EXPECT_EQ(Seen.at("pipe.dif"), std::pair(TEntryKind::Pipe, int{faSysFile}));
    // A path that does not exist gives an empty optional instead of throwing.
    EXPECT_FALSE(TKWFileFinder::LookAt(Dir.file("missing.dif")));
}

TEST_F(KWFileFinderTest, AttributesChooseWhatIsReported) {
    struct Case {
        TFileAttributes Attributes;
        std::vector<std::string> Expected;
    } Cases[] = {
        // Plain files have no attribute bit: only ffNormal reports them.
        {{TFileAttribute::ffReadonly}, {"ro.dif"}},
        {{TFileAttribute::ffNormal}, {"a.dif", "b.txt", "sub/c.dif", "sub/deep/d.DIF"}},
        {{TFileAttribute::ffSystem}, {"linked", "pipe.dif"}},
        {{TFileAttribute::ffArchive, TFileAttribute::ffHidden}, {}},
        {{TFileAttribute::ffDirectory}, {"sub", "sub/deep"}},
    };
    for (const auto& c : Cases) {
        // Each case replaces the whole attribute set; Found sets a fresh OnFound each time, so the
        // cases run independently of one another.
        Finder.Attributes = c.Attributes;
        EXPECT_EQ(Found(Finder, Dir.folder()), c.Expected);
    }
}

TEST_F(KWFileFinderTest, PatternsAndIgnoredFolders) {
    // The pattern matches without regard to case ("d.DIF") and matches by name alone, so the pipe
    // is included while "linked" and "b.txt" are not.
    Finder.SetFilename("*.dif");
    EXPECT_EQ(Found(Finder, Dir.folder()),
              (std::vector<std::string>{"a.dif", "pipe.dif", "ro.dif", "sub/c.dif", "sub/deep/d.DIF"}));
    Finder.SetFilename("b"); // taken as "b.*"
    EXPECT_EQ(Found(Finder, Dir.folder()), (std::vector<std::string>{"b.txt"}));
    // The empty pattern undoes the earlier patterns before the folder callback is tried.
    Finder.SetFilename("");
    std::vector<std::string> Folders;
    Finder.OnNewFolder = [&](TKWFileFinder&, const std::string& Folder, bool& Ignore) {
        Folders.push_back(Folder.substr(Dir.folder().size()));
        // The callback gets each folder as a full path ending in '/'. Only ".../sub/" contains
        // "/sub/", so "sub" is skipped along with everything in it, and "sub/deep" is never
        // offered.
        Ignore = Folder.find("/sub/") != std::string::npos;
    };
    EXPECT_EQ(Found(Finder, Dir.folder()),
              (std::vector<std::string>{"a.dif", "b.txt", "linked", "pipe.dif", "ro.dif"}));
    EXPECT_EQ(Folders, (std::vector<std::string>{"", "sub/"}));
}

TEST_F(KWFileFinderTest, SettersCheckTheirValues) {
    Finder.SetLocation(Dir.folder());
    // The stored location drops the trailing slash that Dir.folder() carries.
    EXPECT_EQ(Finder.Location(), Dir.path().string());
    // The root folder keeps its slash, and the empty location is accepted as it is.
    Finder.SetLocation("/");
    EXPECT_EQ(Finder.Location(), "/");
    Finder.SetLocation("");
    EXPECT_EQ(Finder.Location(), "");
    try {
        Finder.SetLocation(Dir.file("nothere"));
        FAIL();
    } catch (const EFindFileError& e) {
        // The message is the rejected value, then "\n\r", then the reason.
        EXPECT_EQ(std::string(e.what()), Dir.file("nothere") + "\n\rdirectory does not exists");
    }
    try {
        // A name with a folder part is refused.
        Finder.SetFilename("sub/x.dif");
        FAIL();
    } catch (const EFindFileError& e) {
        EXPECT_EQ(std::string(e.what()), "sub/x.dif\n\rInvalid filename specified");
    }
    // The failed set leaves the filename at "*.*".
    EXPECT_EQ(Finder.Filename(), "*.*");
}
