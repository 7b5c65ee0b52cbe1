// The client's own single values and window places written while the folder refuses files:
// kept with their bytes, read back as the user set them, and written once the folder takes them.
#include "UnsavedFiles.h"

#include "FormPlacement.h"
#include "KWIni.h"
#include "RefusedFiles.h"
#include "RefusedTelling.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using kavio::test::readFile;
using kavio::test::writeFile;

class UnsavedFilesTest : public kavio::test::RefusedTelling {};

TEST_P(UnsavedFilesTest, AServerPasswordAndAWindowPlaceAreKeptReadBackAndWrittenByTheRetry) {
    const std::string places = FormPlacement::FormInfoFile();
    const std::string server = home.app().file("server.lif");
    writeFile(server, "[Main]\r\nServer=old\r\nSet=1\r\n");
    {
        kavio::test::RefusedFiles refused(GetParam().error);
        FormPlacement::WriteSavedPosition("frmMain", FormPlacement::FormState::Normal, {10, 20, 310, 220});
        FormPlacement::WriteSavedPosition("frmMain", FormPlacement::FormState::Normal, {11, 21, 311, 221});
        // A single value into the same folder adds no second box.
        EXPECT_FALSE(KWIni::WriteString(server, "Main", "Server", "new"));
        // What waits is read as the user set it.
        EXPECT_EQ(FormPlacement::ReadSavedRect("frmMain"), (FormPlacement::Rect{11, 21, 311, 221}));
        EXPECT_EQ(KWIni::ReadString(server, "Main", "Server", ""), "new");
        EXPECT_FALSE(UnsavedFiles::Retry()) << "still refused";
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(toldStart("The window places"), 0), 0u) << told[0];
    EXPECT_EQ(readFile(server), "[Main]\r\nServer=old\r\nSet=1\r\n");
    ASSERT_EQ(UnsavedFiles::List().size(), 2u);
    EXPECT_EQ(UnsavedFiles::List()[1].What, "The file server.lif");
    EXPECT_EQ(UnsavedFiles::List()[1].Error, GetParam().error);

    EXPECT_TRUE(UnsavedFiles::Retry());
    EXPECT_EQ(readFile(server), "[Main]\r\nServer=new\r\nSet=1\r\n");
    EXPECT_EQ(readFile(places),
              "[frmMainPosition]\r\nState=0\r\nTop=21\r\nLeft=11\r\nRight=311\r\nBottom=221\r\n");
    EXPECT_FALSE(UnsavedFiles::Any());

    // Once all is saved, a new refusal is told again.
    {
        kavio::test::RefusedFiles refused(GetParam().error);
        EXPECT_FALSE(KWIni::WriteInteger(home.app().file("kavio.ini"), "General", "X", 2));
    }
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].rfind("The file kavio.ini could not be saved", 0), 0u) << told[1];
}

// Writes of one file while one waits build on what waits: a later value is never undone by an
// older one, and the first write that takes carries them all.
TEST_P(UnsavedFilesTest, LaterWritesOfAWaitingFileKeepItsEarlierValuesAndWinOverThem) {
    const std::string ini = home.app().file("kavio.ini");
    {
        kavio::test::RefusedFiles refused(GetParam().error);
        KWIni::WriteInteger(ini, "Sounds", "Volume", 1);
        KWIni::WriteInteger(ini, "Sounds", "Volume", 2);
        KWIni::WriteString(ini, "Directory", "Columns", "3,1,2");
    }
    EXPECT_TRUE(KWIni::WriteBool(ini, "Sounds", "Mute", true));
    EXPECT_FALSE(UnsavedFiles::Any());
    EXPECT_EQ(readFile(ini), "[Sounds]\r\nVolume=2\r\nMute=1\r\n[Directory]\r\nColumns=3,1,2\r\n");
    EXPECT_TRUE(UnsavedFiles::Retry()) << "nothing older left to write over it";
    EXPECT_EQ(KWIni::ReadInteger(ini, "Sounds", "Volume", 0), 2);
}

// A kept write keeps the values set, not the file they were set in: it lands on the file as it
// stands then, which another writer changed meanwhile, and leaves that writer's keys as they are.
TEST_P(UnsavedFilesTest, AKeptValueLandsOnTheFileAsItStandsThenAndKeepsTheOtherKeys) {
    const std::string ini = home.app().file("kavio.ini");
    writeFile(ini, "[General]\r\nNick=ann\r\n[Video]\r\nLastWidth=640\r\n");
    {
        kavio::test::RefusedFiles refused(GetParam().error);
        EXPECT_FALSE(KWIni::WriteString(ini, "PrivChat", "RemoteHeight", "120"));
        EXPECT_FALSE(KWIni::WriteString(ini, "general", "NICK", "ann2"));
    }
    writeFile(ini, "[General]\r\nNick=old\r\nFirstRun=0\r\n[Video]\r\nLastWidth=800\r\n");
    EXPECT_EQ(KWIni::ReadInteger(ini, "Video", "LastWidth", 0), 800) << "read as the file stands";
    EXPECT_EQ(KWIni::ReadString(ini, "General", "Nick", ""), "ann2") << "with what waits set on it";

    EXPECT_TRUE(UnsavedFiles::Retry());
    EXPECT_EQ(readFile(ini), "[General]\r\nNick=ann2\r\nFirstRun=0\r\n[Video]\r\nLastWidth=800\r\n[PrivChat]"
                             "\r\nRemoteHeight=120\r\n");
}

INSTANTIATE_TEST_SUITE_P(Refusals, UnsavedFilesTest, kavio::test::Refusals, kavio::test::RefusalName);

} // namespace
