/*
 * Checks that a TKWIniFile held in memory, started from a given text and then written to key by
 * key, ends with the same bytes and read results as the same writes made one call at a time
 * through KWIni on a real file. Each start text is its own test parameter: CR LF, LF or lone CR
 * ends, a byte order mark, a repeated section, a missing last line end and keys before any
 * section. Save must then put those same bytes on disk.
 */
#include "KWIniFile.h"
#include "KWIni.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ostream>

using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::writeFile;

namespace {

// One start text for the file, with the name that gtest shows for the test.
struct StartCase {
    const char* name;
    std::string text;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class KWIniFileTest : public ::testing::TestWithParam<StartCase> {};

// Many writes on one file in memory leave the same bytes as the same writes one call each.
TEST_P(KWIniFileTest, WritesInMemoryEqualTheSameSingleWrites) {
    struct Write {
        const char* section;
        const char* key;
        const char* value;
    };
    const Write writes[] = {
        {"General", "FirstRun", "0"},  {"general", "NEW", "x"},    {"Fonts", "Name", "Arial"},
        {"Forms", "Left", "12"},       {"Fonts", "Size", "9"},     {"General", "FirstRun", "1"},
        {"Skins", "LastSkin", "a b "}, {"Video", "Cut", "a\r\nb"}, {"Empty", "Key", ""},
    };
    TempDir dir;
    const std::string single = dir.file("single.ini");
    writeFile(single, GetParam().text);
    // Both copies start from the same text, so any difference after the writes comes from the two
    // ways of editing it.
    TKWIniFile ini(GetParam().text);
    for (const Write& w : writes) {
        ASSERT_TRUE(KWIni::WriteString(single, w.section, w.key, w.value));
        ASSERT_TRUE(ini.WriteString(w.section, w.key, w.value));
    }
    // All writes are done before the texts are compared, so an edit that moves a line early on
    // shows up in the final bytes.
    EXPECT_EQ(ini.Text(), readFile(single));
    for (const Write& w : writes)
        EXPECT_EQ(ini.ReadString(w.section, w.key, "?"), KWIni::ReadString(single, w.section, w.key, "?"))
            << w.section << "/" << w.key;

    const std::string saved = dir.file("saved.ini");
    ASSERT_TRUE(ini.Save(saved));
    EXPECT_EQ(readFile(saved), readFile(single));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, KWIniFileTest,
    ::testing::Values(StartCase{"empty", ""},
                      StartCase{"crlf", "[General]\r\nFirstRun=1\r\n\r\n[Forms]\r\nTop=4\r\n"},
                      StartCase{"lf", "; note\n[general]\nfirstrun = 1\n\n[Fonts]\nName=Courier\n"},
                      StartCase{"no last end", "[Forms]\r\nTop=4"},
                      StartCase{"bom", "\xEF\xBB\xBF[General]\r\nX=1\r\n"},
                      StartCase{"twice", "[Fonts]\r\nSize=3\r\n[Other]\r\n[Fonts]\r\nName=Second\r\n"},
                      StartCase{"lone cr", "[Skins]\rLastSkin=old\r[Video]\r"},
                      StartCase{"keys before sections", "Name=top\r\n[Video]\r\n"}),
    [](const auto& info) {
        // Test names may not hold spaces, so "no last end" becomes no_last_end.
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ')
                c = '_';
        return n;
    });

TEST(KWIniFile, AFileThatCannotBeReadIsNotOpened) {
    TempDir dir;
    // A missing file still opens, while a folder in the file's place cannot be read and does not.
    EXPECT_TRUE(TKWIniFile::Open(dir.file("missing.ini")));
    EXPECT_FALSE(TKWIniFile::Open(dir.folder())) << "a folder in the file's place";
}

} // namespace
