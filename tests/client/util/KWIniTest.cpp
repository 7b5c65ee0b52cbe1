/*
 * Pins the rules of KWIni's per-call access to a settings file. Values are parsed as decimal or 0x
 * hex integers, and section and key names are matched with surrounding spaces trimmed and case
 * ignored. Writes replace only a value's text, append a missing key to its section or a missing
 * section to the end, keep the file's line ends, bytes and mode, and report failure by returning
 * false. Each test builds its file with writeFile in a TempDir and checks the bytes with readFile.
 */
#include "KWIni.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::writeFile;

namespace {

struct ReadCase {
    const char* value; // the text after "v=" in the file
    int32_t integer;   // ReadInteger with default -5
    bool boolFalse;    // ReadBool with default false
    bool boolTrue;     // ReadBool with default true
};

TEST(KWIniTest, ReadingRules) {
    // Each row holds one value text and the results expected from three reads of it. 0xFFFFFFFF
    // reads as -1 because the 32 bits wrap into int32_t. Trailing letters, a bare 0x, an empty
    // value or a number too big for 32 bits give the default -5, while spaces around the digits
    // are ignored.
    const ReadCase cases[] = {
        {"12", 12, false, false},
        {"-7", -7, false, false},
        {"0x1F", 31, false, false},
        {"0XfF", 255, false, false},
        {"0xFFFFFFFF", -1, false, false},
        {"3", 3, false, true},
        {"1", 1, true, true},
        {"0", 0, false, false},
        {"2", 2, false, false},
        {"7", 7, false, false},
        {"true", -5, false, true},
        {"12abc", -5, false, true},
        {"0x", -5, false, true},
        {"", -5, false, true},
        {"99999999999", -5, false, true},
        {"  42  ", 42, false, false},
    };
    TempDir dir;
    const std::string ini = dir.file("a.ini");
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.value);
        // The file is rewritten for each case, so no read can see an earlier value.
        writeFile(ini, std::string("[S]\r\nv=") + c.value + "\r\n");
        EXPECT_EQ(KWIni::ReadInteger(ini, "S", "v", -5), c.integer);
        EXPECT_EQ(KWIni::ReadBool(ini, "S", "v", false), c.boolFalse);
        EXPECT_EQ(KWIni::ReadBool(ini, "S", "v", true), c.boolTrue);
    }
}

TEST(KWIniTest, ReadStringDefaultsAndTolerance) {
    TempDir dir;
    const std::string ini = dir.file("a.ini");
    // LF-only ends, spaces around names, names in another case, a comment, the first of two keys.
    writeFile(ini, "; note=x\n[ Other ]\nname=no\n  [Main]  \n  Name  =  Bob  \nname=second\nempty=\n");
    // Names are trimmed and compared without case, the value loses its spaces, and the first Name
    // line wins over the later name=second.
    EXPECT_EQ(KWIni::ReadString(ini, "main", "NAME", "d"), "Bob");
    // An empty value counts as missing and gives the default.
    EXPECT_EQ(KWIni::ReadString(ini, "Main", "empty", "d"), "d");
    EXPECT_EQ(KWIni::ReadString(ini, "Main", "missing", "d"), "d");
    EXPECT_EQ(KWIni::ReadString(ini, "Nowhere", "name", "d"), "d");
    EXPECT_EQ(KWIni::ReadString(ini, "other", "name", "d"), "no");
    // A line starting with ';' is a comment, so note=x is not a key even with the section left
    // empty.
    EXPECT_EQ(KWIni::ReadString(ini, "", "note", "d"), "d");
    // A file that does not exist gives the default.
    EXPECT_EQ(KWIni::ReadInteger(dir.file("none.ini"), "Main", "x", 9), 9);
}

TEST(KWIniTest, WriteReplacesOnlyTheValue) {
    TempDir dir;
    const std::string ini = dir.file("a.ini");
    const std::string before = "; kept comment\r\n[One]\r\nA = old value\r\nB=2\r\n\r\n[Two]\r\nA=x\r\n"
                               "junk line\r\n";
    writeFile(ini, before);
    ASSERT_TRUE(KWIni::WriteString(ini, "one", "a", "new"));
    // The key text before '=' stays as written, spaces included, and only the value after it is
    // replaced. The comment, the blank line and the line with no '=' all stay where they were.
    EXPECT_EQ(readFile(ini), "; kept comment\r\n[One]\r\nA =new\r\nB=2\r\n\r\n[Two]\r\nA=x\r\njunk line\r\n");
    EXPECT_EQ(KWIni::ReadString(ini, "One", "A", ""), "new");
}

TEST(KWIniTest, WriteAppendsKeyOrSection) {
    TempDir dir;
    const std::string ini = dir.file("a.ini");
    writeFile(ini, "[One]\r\nA=1\r\n\r\n[Two]\r\nB=2");
    ASSERT_TRUE(KWIni::WriteInteger(ini, "One", "C", -3));
    // C goes right after the section's last key, before the blank line that ends [One].
    EXPECT_EQ(readFile(ini), "[One]\r\nA=1\r\nC=-3\r\n\r\n[Two]\r\nB=2");
    ASSERT_TRUE(KWIni::WriteBool(ini, "Two", "D", true));
    // The file lacked a last line end, so CR LF is added before D and after it.
    EXPECT_EQ(readFile(ini), "[One]\r\nA=1\r\nC=-3\r\n\r\n[Two]\r\nB=2\r\nD=1\r\n");
    ASSERT_TRUE(KWIni::WriteBool(ini, "Three", "E", false));
    // A section not yet in the file is appended at the end, with its key and CR LF ends.
    EXPECT_EQ(readFile(ini), "[One]\r\nA=1\r\nC=-3\r\n\r\n[Two]\r\nB=2\r\nD=1\r\n[Three]\r\nE=0\r\n");
    EXPECT_EQ(KWIni::ReadInteger(ini, "one", "c", 0), -3);
    EXPECT_TRUE(KWIni::ReadBool(ini, "two", "d", false));
    EXPECT_FALSE(KWIni::ReadBool(ini, "three", "e", true));
}

TEST(KWIniTest, WriteKeepsLfEndsAndBytes) {
    TempDir dir;
    const std::string ini = dir.file("a.ini");
    writeFile(ini, "[S]\nname=caf\xC3\xA9\n");
    ASSERT_TRUE(KWIni::WriteString(ini, "S", "other", "\xFF\xFE"));
    // In an LF-only file the new line ends with LF, and value bytes are written as they are, with
    // no conversion.
    EXPECT_EQ(readFile(ini), "[S]\nname=caf\xC3\xA9\nother=\xFF\xFE\n");
    EXPECT_EQ(KWIni::ReadString(ini, "S", "other", ""), "\xFF\xFE");
}

TEST(KWIniTest, NewFileIsOwnerOnlyAndOldModeStays) {
    TempDir dir;
    const std::string ini = dir.file("new.ini");
    ASSERT_TRUE(KWIni::WriteString(ini, "Main", "Password", "x"));
    EXPECT_EQ(readFile(ini), "[Main]\r\nPassword=x\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    // A file that writes create is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string shared = dir.file("shared.ini");
    writeFile(shared, "[A]\r\n");
    ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
    ASSERT_TRUE(KWIni::WriteInteger(shared, "A", "n", 5));
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    // An existing file keeps its mode of 0644 through a rewrite.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // Only new.ini and shared.ini remain in the folder.
    EXPECT_EQ(entries, 2);
}

TEST(KWIniTest, WriteFailsQuietly) {
    TempDir dir;
    EXPECT_FALSE(KWIni::WriteString(dir.file("no/such/folder.ini"), "S", "k", "v"));
    EXPECT_FALSE(tlpIni::WriteInteger(dir.file("no/such/folder.ini"), "S", "k", 1));
}

TEST(KWIniTest, ValueWithLineBreakStaysOneValue) {
    TempDir dir;
    const std::string ini = dir.file("a.ini");
    ASSERT_TRUE(KWIni::WriteString(ini, "S", "nick", "bob\r\n[Evil]\r\nx=1"));
    // The value is cut at its first line break, so "[Evil]" never becomes a section or x=1 a key.
    EXPECT_EQ(readFile(ini), "[S]\r\nnick=bob\r\n");
}

} // namespace
