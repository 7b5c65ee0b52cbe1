#include "kavioIgnoreList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KWFiles.h"
#include "TempDir.h"

using ::testing::IsEmpty;

namespace {

namespace fs = std::filesystem;
using kavio::test::readFile;
using kavio::test::TempHome;
using kavio::test::writeFile;

std::string ignoreFile() {
    return KWFiles::AppFolder() + "ignore.dat";
}

std::vector<std::string> entries(const TKAV2IgnoreList& l) {
    std::vector<std::string> out;
    for (const auto& i : l.Items)
        out.push_back(i.UID + "=" + i.Name);
    return out;
}

TEST(IgnoreListTest, ReadsEntriesSplitAtTheFirstBar) {
    TempHome home;
    writeFile(ignoreFile(), "u1|One\r\n"
                            "no bar here\r\n"
                            "u2|\r\n"
                            "u3|a|b-c\n" // a lone LF ends a line too
                            "|nameless\r\n"
                            "u4|last"); // no line end
    TKAV2IgnoreList l;
    EXPECT_EQ(l.FileName, ignoreFile());
    EXPECT_EQ(entries(l), (std::vector<std::string>{"u1=One", "u2=", "u3=a|b-c", "=nameless", "u4=last"}));
    EXPECT_EQ(l.FindName("u3"), "a|b-c");
    EXPECT_EQ(l.FindName("U3"), ""); // exact text only
    EXPECT_EQ(l.FindName("u9"), "");
}

TEST(IgnoreListTest, EntriesRoundTripThroughIgnoreDat) {
    TempHome home;
    {
        TKAV2IgnoreList l;
        EXPECT_THAT(l.Items, IsEmpty()); // no file yet
        EXPECT_EQ(IgnoreList, &l);
        l.Add("u1", "Pipe|and-dash");
        l.Add("u2", "Line\r\nbreak\n"); // cannot start a line of its own
        l.Add("u1", "Twice");           // no check for an existing entry
        l.Add("u3\r\nu4", "x");
        EXPECT_EQ(l.FindName("u1"), "Pipe|and-dash");
        EXPECT_EQ(l.FindName("u2"), "Linebreak");
    }
    EXPECT_EQ(IgnoreList, nullptr);
    EXPECT_EQ(readFile(ignoreFile()), "u1|Pipe|and-dash\r\nu2|Linebreak\r\nu1|Twice\r\nu3u4|x\r\n");
    // Written through a temporary file that does not stay behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(KWFiles::AppFolder()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"ignore.dat"});

    TKAV2IgnoreList again;
    EXPECT_EQ(entries(again),
              (std::vector<std::string>{"u1=Pipe|and-dash", "u2=Linebreak", "u1=Twice", "u3u4=x"}));
}

TEST(IgnoreListTest, RemoveTakesOnlyTheFirstEntryOfAUser) {
    TempHome home;
    {
        TKAV2IgnoreList l;
        l.Add("u1", "First");
        l.Add("u2", "Other");
        l.Add("u1", "Second");
        l.Remove("U1"); // another letter case is another text
        l.Remove("u1");
        EXPECT_EQ(entries(l), (std::vector<std::string>{"u2=Other", "u1=Second"}));
        l.Remove("u1");
        l.Remove("u2");
        l.Remove("u2");
    }
    // An empty list still writes the file, empty.
    EXPECT_TRUE(fs::exists(ignoreFile()));
    EXPECT_EQ(readFile(ignoreFile()), "");
}

} // namespace
