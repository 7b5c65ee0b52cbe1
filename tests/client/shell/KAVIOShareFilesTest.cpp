/*
 * These tests cover how the client folder is filled from a share folder. A start copies skins,
 * sounds and kavio.ini into an empty client folder with owner-only modes. InstallMissing copies
 * only files that are absent and neither follows nor copies links. ShareFolder takes an
 * environment override or else finds an existing folder, and FailureText turns a failed name and
 * errno into the box text. The fixture builds a small share tree in a temporary folder and points
 * the override variable at it before each test.
 */
#include "KAVIOShareFiles.h"
#include "KAV2Settings.h"
#include "KAVIOStartup.h"
#include "KAVInstanceManager.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::TempHome;
using kavio::test::writeFile;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

class KAVIOShareFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(share_.path() / "Skins" / "Default");
        // Sound paths in kavio.ini are relative, and its lines end in CRLF. Later tests compare
        // the copies byte for byte against these contents.
        writeFile(share_.path() / "kavio.ini", "[Sounds]\r\nCallAppeared=Sounds/ring.wav\r\n");
        writeFile(share_.path() / "Skins" / "Default" / "skin.ini", "[Version]\r\nver=2\r\n");
        fs::create_directories(share_.path() / "Sounds");
        writeFile(share_.path() / "Sounds" / "ring.wav", "RIFF");
        ::setenv(KAVIOShareFiles::ShareFolderVariable, share_.path().c_str(), 1);
    }
    // The override is removed so that it never outlives the fixture that set it.
    void TearDown() override { ::unsetenv(KAVIOShareFiles::ShareFolderVariable); }

    TempDir share_;
    TempHome home_;
};

TEST_F(KAVIOShareFilesTest, StartUpFillsAnEmptyClientFolderForItsOwnerOnly) {
    ASSERT_EQ(KAVIOStartup::Initialize(), 0);
    const fs::path app = home_.app().path();
    EXPECT_EQ(readFile(app / "Skins" / "Default" / "skin.ini"), "[Version]\r\nver=2\r\n");
    EXPECT_EQ(readFile(app / "Sounds" / "ring.wav"), "RIFF");
    // The shipped kavio.ini names the sounds relative to the client folder.
    EXPECT_EQ(Settings->GetSoundFile("CallAppeared"), (app / "Sounds" / "ring.wav").string());
    // The 0777 mask drops the file type bits: folders must be 0700 and copied files 0600.
    struct stat st {};
    ASSERT_EQ(::stat((app / "Sounds").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((app / "Sounds" / "ring.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The global settings are dropped so that the next test starts without them.
    Settings.reset();
}

TEST_F(KAVIOShareFilesTest, LeavesAnEditedFileAloneAndCopiesOnlyWhatIsMissing) {
    const fs::path app = home_.app().path();
    fs::create_directories(app / "Skins" / "Default");
    writeFile(app / "Skins" / "Default" / "skin.ini", "mine");
    writeFile(app / "kavio.ini", "[General]\r\nFirstRun=0\r\n");

    // skin.ini and kavio.ini already exist and are left alone, so only ring.wav is written and
    // Copied is 1. A second run finds everything present and reports 0.
    EXPECT_EQ(KAVIOShareFiles::InstallMissing(share_.folder(), home_.app().folder()).Copied, 1);
    EXPECT_EQ(readFile(app / "Skins" / "Default" / "skin.ini"), "mine");
    EXPECT_EQ(readFile(app / "kavio.ini"), "[General]\r\nFirstRun=0\r\n");
    EXPECT_EQ(readFile(app / "Sounds" / "ring.wav"), "RIFF");
    EXPECT_EQ(KAVIOShareFiles::InstallMissing(share_.folder(), home_.app().folder()).Copied, 0);
}

TEST_F(KAVIOShareFilesTest, NeverWritesThroughALinkNorCopiesOne) {
    const fs::path app = home_.app().path();
    TempDir elsewhere;
    // A linked folder and a dangling link where share files would go.
    fs::create_directory_symlink(elsewhere.path(), app / "Skins");
    fs::create_symlink(elsewhere.path() / "planted.ini", app / "kavio.ini");
    // A link in the share folder.
    fs::create_symlink("/etc/hostname", share_.path() / "Sounds" / "host.wav");

    KAVIOShareFiles::InstallMissing(share_.folder(), home_.app().folder());
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_TRUE(fs::exists(app / "Sounds" / "ring.wav"));
    // symlink_status looks at the entry itself, so a copied dangling link would still count as
    // existing here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(app / "Sounds" / "host.wav")));
}

TEST_F(KAVIOShareFilesTest, TheShareFolderIsTheOverrideElseOneThatExists) {
    EXPECT_EQ(KAVIOShareFiles::ShareFolder(), share_.folder());
    ::unsetenv(KAVIOShareFiles::ShareFolderVariable);
    // With the override gone, the folder that is found must end in share/kavio/ and already hold
    // the default skin.
    const std::string found = KAVIOShareFiles::ShareFolder();
    EXPECT_THAT(found, EndsWith("share/kavio/"));
    EXPECT_TRUE(fs::exists(found + "Skins/Default/skin.ini")) << found;
}

// The box that stops the start says what is wrong and what to do about that, not one advice for all.
TEST_F(KAVIOShareFilesTest, AFailureSaysWhatIsWrongAndWhatToDo) {
    // This path is never created; FailureText only formats it into the text.
    const std::string app = "/home/u/.local/share/kavio/";
    const struct {
        const char* failed;
        int error;
        const char* text;
    } cases[] = {
        {"", ENOSPC,
         "The folder /home/u/.local/share/kavio/ could not be made: the disk is full or has no room for new "
         "files.\n\nMake room on that disk, then start KAVIO again."},
        {"Sounds/ring.wav", EDQUOT,
         "\"Sounds/ring.wav\" could not be put into the folder /home/u/.local/share/kavio/: the disk is full "
         "or "
         "has no room for new files.\n\nMake room on that disk, then start KAVIO again."},
        {"", EROFS,
         "The folder /home/u/.local/share/kavio/ could not be made: the disk is read-only.\n\nMake that disk "
         "writable, or name a folder on another disk in KAVIO_HOME, then start KAVIO again."},
        {"", EACCES,
         "The folder /home/u/.local/share/kavio/ could not be made: permission to write there was denied.\n\n"
         "Make the folder above it writable for you, then start KAVIO again."},
        {"Skins", EPERM,
         "\"Skins\" could not be put into the folder /home/u/.local/share/kavio/: permission to write there "
         "was "
         "denied.\n\nMake the folder writable for you, then start KAVIO again."},
        {"", ENOTDIR,
         "The folder /home/u/.local/share/kavio/ could not be made: a file stands where a folder on its way "
         "should be.\n\nMove that file out of the way, or name another folder in KAVIO_HOME, then start "
         "KAVIO "
         "again."},
        {"", EIO,
         "The folder /home/u/.local/share/kavio/ could not be made: Input/output error.\n\nLook into what "
         "keeps "
         "the folder from being written, then start KAVIO again."},
    };
    // An empty failed name gives "The folder … could not be made", and a named one gives "could
    // not be put into". Each errno chooses its own reason and advice, while EIO, which has no
    // wording of its own, shows the system's error text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(KAVIOShareFiles::FailureText({0, c.failed, c.error}, app),
                  std::string("KAVIO cannot start. ") + c.text);
    }
}

// A file where the client folder or a folder above it should be: the start stops and the box
// names that file.
TEST_F(KAVIOShareFilesTest, AFileInTheClientFolderPathIsNamed) {
    TempDir parent;
    // A regular file named share stands where a folder is needed. Both a client folder below it
    // and a path naming the file itself as a folder must fail.
    writeFile(parent.path() / "share", "not a folder");
    const std::string file = parent.file("share");
    for (const std::string& app : {file + "/kavio/", file + "/"}) {
        SCOPED_TRACE(app);
        const KAVInstanceManager::Claim claim = KAVInstanceManager::Start(app, "");
        ASSERT_EQ(claim.Result, KAVInstanceManager::Outcome::Failed);
        EXPECT_EQ(claim.FolderError, ENOTDIR) << claim.Error;
        // The message names the blocking file rather than the client folder, and it starts with
        // the advice to move it.
        EXPECT_THAT(KAVIOShareFiles::FailureText({0, "", claim.FolderError}, app),
                    HasSubstr(": " + file + " is a file, not a folder.\n\nMove that file out of the way"));
    }
}

} // namespace
