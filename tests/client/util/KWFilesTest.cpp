/*
 * Tests KWFiles' folder helpers, text file reading and writing, error boxes and document opening.
 * AppFolder is derived from environment variables, so EnvVar sets them for one scope and restores
 * the old state. FakeOpener swaps in a recording opener and puts the system's back when it goes
 * out of scope, so neither change carries over into later tests. ScriptedDialogs records each
 * message box and gives the scripted answers. The last tests drop the fake and run the system
 * opener with PATH emptied or with missing files.
 */
#include "KWFiles.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using ::testing::IsEmpty;

using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::writeFile;

namespace {

// Sets or clears an environment variable for one test.
class EnvVar {
public:
    // The old value is saved before any change, and had_ separates unset from empty, so the
    // destructor can restore either state exactly.
    EnvVar(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        old_ = old ? old : "";
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the EnvVar; the tests pass string
    // literals.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Puts an opener in for one test and the system's back afterwards.
class FakeOpener {
public:
    // The installed lambda captures this, so the FakeOpener must stay in place while installed.
    // Each call records the file and show value and returns the fixed result.
    explicit FakeOpener(int result) {
        KWFiles::SetShellOpener(
            [this, result](const std::string& file, const std::string&, const std::string&, int show) {
                opened.push_back(file);
                lastShow = show;
                return result;
            });
    }
    ~FakeOpener() { KWFiles::SetShellOpener({}); }
    std::vector<std::string> opened;
    int lastShow = -1;
};

// AddBackslash appends '/' and leaves "" empty. AppFolder prefers a non-empty KAVIO_HOME. An empty
// one falls through as if unset, to XDG_DATA_HOME plus "kavio/", then to HOME plus
// ".local/share/kavio/".
TEST(KWFilesTest, Folders) {
    EXPECT_EQ(KWFiles::AddBackslash("/a/b"), "/a/b/");
    EXPECT_EQ(KWFiles::AddBackslash("/a/b/"), "/a/b/");
    EXPECT_EQ(KWFiles::AddBackslash(""), "");

    std::string module = KWFiles::ModuleFolder();
    ASSERT_FALSE(module.empty());
    EXPECT_EQ(module.back(), '/');

    {
        EnvVar home("KAVIO_HOME", "/x/home");
        EXPECT_EQ(KWFiles::AppFolder(), "/x/home/");
    }
    {
        EnvVar home("KAVIO_HOME", nullptr);
        EnvVar data("XDG_DATA_HOME", "/x/data/");
        EXPECT_EQ(KWFiles::AppFolder(), "/x/data/kavio/");
    }
    {
        EnvVar home("KAVIO_HOME", "");
        EnvVar data("XDG_DATA_HOME", nullptr);
        EnvVar user("HOME", "/home/u");
        EXPECT_EQ(KWFiles::AppFolder(), "/home/u/.local/share/kavio/");
    }
}

// A missing file reads as an empty optional, which differs from an empty file's "". Bytes,
// including CRLF and 0xFF, come back unchanged. Writing into a missing subfolder fails instead of
// creating it. ListSubfolders joins names with CRLF in no fixed order and skips plain files and
// the link to a directory.
TEST(KWFilesTest, FilesAndSubfolders) {
    TempDir dir;
    const std::string file = dir.file("lastmsg.txt");
    EXPECT_FALSE(KWFiles::ReadTextFile(file));
    ASSERT_TRUE(KWFiles::WriteTextFile("line\r\n\xFF", file));
    EXPECT_EQ(KWFiles::ReadTextFile(file), "line\r\n\xFF");
    ASSERT_TRUE(KWFiles::WriteTextFile("", file));
    EXPECT_EQ(KWFiles::ReadTextFile(file), "");
    EXPECT_FALSE(KWFiles::WriteTextFile("x", dir.file("missing/f.txt")));

    KWFiles::DeleteFileQuiet(file);
    EXPECT_FALSE(KWFiles::ReadTextFile(file));
    KWFiles::DeleteFileQuiet(file); // a missing file is no error

    EXPECT_EQ(KWFiles::ListSubfolders(dir.folder()), "");
    std::filesystem::create_directory(dir.path() / "Blue");
    std::filesystem::create_directory(dir.path() / "Green");
    writeFile(dir.path() / "skin.ini", "x");
    std::filesystem::create_directory_symlink(dir.path() / "Blue", dir.path() / "link");
    std::string list = KWFiles::ListSubfolders(dir.folder());
    EXPECT_TRUE(list == "Blue\r\nGreen" || list == "Green\r\nBlue") << list;
}

// Codes 0, 2, 3, 31 and 32 each get their own text; 1 and -4 get the generic one. Every box has
// the same caption, icon and button.
TEST(KWFilesTest, ShellErrorTexts) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, "The operating system is out of memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {31, "There is no application associated with the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {1, "An unknown error occurred when trying to load file in associated application."},
        {-4, "An unknown error occurred when trying to load file in associated application."},
    };
    for (const Case& c : cases) {
        // A fresh ScriptedDialogs for each code, so each case sees exactly one box.
        vcl::ScriptedDialogs dialogs;
        dialogs.answerMessageBox(vcl::mrOk);
        KWFiles::ShowShellError(c.code);
        ASSERT_EQ(dialogs.messageBoxes().size(), 1u) << c.code;
        const vcl::MessageBoxRequest& box = dialogs.messageBoxes()[0];
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.icon, vcl::MsgIcon::Warning);
        EXPECT_EQ(box.buttons, unsigned(vcl::mbOK));
        EXPECT_EQ(box.text, std::string("Unable to execute file:\n\n") + c.text);
    }
    // Codes 33 and 42 show no box at all.
    vcl::ScriptedDialogs quiet;
    KWFiles::ShowShellError(33);
    KWFiles::ShowShellError(42);
    EXPECT_THAT(quiet.messageBoxes(), IsEmpty());
}

// The 300-character name shows a notice, then the not-found error, and never reaches the opener.
// ShellOpen returns 2 for 256 characters without calling it. At 255 characters the opener is
// called and its 42 comes back.
TEST(KWFilesTest, OverlongNameShowsNoticeThenNotFound) {
    FakeOpener opener(42);
    vcl::ScriptedDialogs dialogs;
    // Answers are matched by text fragment. The empty unanswered list shows that both boxes
    // appeared.
    dialogs.answerMessageBox(vcl::mrOk, false, "too long");
    dialogs.answerMessageBox(vcl::mrOk, false, "Unable to execute file:");
    KWFiles::OpenDocument(std::string(300, 'a'));
    ASSERT_EQ(dialogs.messageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.messageBoxes()[0].text,
              "The path to the file is too long, please ensure the path is less than 255 characters.");
    EXPECT_EQ(dialogs.messageBoxes()[0].icon, vcl::MsgIcon::Information);
    EXPECT_EQ(dialogs.messageBoxes()[1].text, "Unable to execute file:\n\nThe specified file was not found.");
    EXPECT_THAT(dialogs.unanswered(), IsEmpty());
    EXPECT_THAT(opener.opened, IsEmpty());

    EXPECT_EQ(KWFiles::ShellOpen(std::string(256, 'a'), "", "", 1), 2);
    EXPECT_EQ(KWFiles::ShellOpen(std::string(255, 'a'), "", "", 1), 42);
    EXPECT_EQ(opener.opened.size(), 1u);
}

// A target with spaces and ';' reaches the opener unchanged as one string, opened with
// SW_SHOWNOACTIVATE. The result 42 shows no box.
TEST(KWFilesTest, OpenDocumentPassesTheTargetToTheOpener) {
    FakeOpener opener(42);
    vcl::ScriptedDialogs dialogs;
    KWFiles::OpenDocument("https://example.com/a b?x=1;rm -rf ~");
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.com/a b?x=1;rm -rf ~"});
    EXPECT_EQ(opener.lastShow, KWFiles::SW_SHOWNOACTIVATE);
    EXPECT_THAT(dialogs.messageBoxes(), IsEmpty());
}

// With PATH set to an empty folder, no opener program can be found. A web address then gets its
// own warning with the address, and an existing file gets the code-31 text. PATH is restored
// before the assertions, so a failing ASSERT can't leave it changed.
TEST(KWFilesTest, WithoutAnOpenerAWebAddressSaysNoBrowserAndShowsTheAddress) {
    // No desktop opener on the path at all.
    TempDir empty;
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", empty.folder().c_str(), 1);
    vcl::ScriptedDialogs dialogs;
    dialogs.answerMessageBox(vcl::mrOk, false, "No web browser");
    dialogs.answerMessageBox(vcl::mrOk, false, "Unable to execute file:");
    KWFiles::OpenDocument("https://kavio.example/help?page=1");
    const std::string file = empty.file("note.txt");
    KWFiles::WriteTextFile("x", file);
    KWFiles::OpenDocument(file);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(dialogs.messageBoxes().size(), 2u);
    EXPECT_EQ(dialogs.messageBoxes()[0].text,
              "No web browser could be started to open this address:\n\nhttps://kavio.example/help?page=1");
    EXPECT_EQ(dialogs.messageBoxes()[0].icon, vcl::MsgIcon::Warning);
    // A file keeps the shell's own wording.
    EXPECT_EQ(
        dialogs.messageBoxes()[1].text,
        "Unable to execute file:\n\nThere is no application associated with the given filename extension.");
    EXPECT_THAT(dialogs.unanswered(), IsEmpty());
}

// With the system opener, a missing file gives 2 and a missing folder gives 3. A relative name is
// resolved against the directory argument. Even a web address gives 3 when that directory is
// missing. ShellOpen itself shows no boxes.
TEST(KWFilesTest, SystemOpenerReportsMissingFiles) {
    TempDir dir;
    vcl::ScriptedDialogs dialogs;
    EXPECT_EQ(KWFiles::ShellOpen(dir.file("missing.txt"), "", "", 1), 2);
    EXPECT_EQ(KWFiles::ShellOpen(dir.file("nofolder/missing.txt"), "", "", 1), 3);
    EXPECT_EQ(KWFiles::ShellOpen("missing.txt", "", dir.folder(), 1), 2);
    EXPECT_EQ(KWFiles::ShellOpen("https://example.com/", "", dir.file("nofolder"), 1), 3);
    EXPECT_THAT(dialogs.messageBoxes(), IsEmpty());
}

} // namespace
