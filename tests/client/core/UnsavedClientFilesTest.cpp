// The settings and the message index when the client folder refuses new files.
#include "KAV2Settings.h"
#include "KWIni.h"
#include "RefusedFiles.h"
#include "RefusedTelling.h"
#include "TempDir.h"
#include "UnsavedFiles.h"
#include "kavioInbox.h"
#include "kavioLineFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class UnsavedClientFiles : public kavio::test::RefusedTelling {};

// A sound choice written on its own while the folder refuses stays through the settings' Save,
// which starts from what waits; the retry writes both.
TEST_P(UnsavedClientFiles, ARefusedSettingsSaveKeepsTheSingleValuesWrittenMeanwhile) {
    TKAV2Settings s;
    s.KbpsSend = 77;
    {
        kavio::test::RefusedFiles refused(GetParam().error);
        KWIni::WriteString(s.IniFile, "Sounds", "Ring", "bell.wav");
        s.Save();
        s.Save();
        EXPECT_EQ(KWIni::ReadString(s.IniFile, "Sounds", "Ring", ""), "bell.wav");
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(toldStart("The file kavio.ini"), 0), 0u) << told[0];
    ASSERT_EQ(UnsavedFiles::List().size(), 1u);
    EXPECT_EQ(UnsavedFiles::List()[0].What, "The settings");
    EXPECT_FALSE(std::filesystem::exists(s.IniFile));

    EXPECT_TRUE(UnsavedFiles::Retry());
    EXPECT_EQ(KWIni::ReadInteger(s.IniFile, "Modem", "KbpsSend", 0), 77);
    EXPECT_EQ(KWIni::ReadString(s.IniFile, "Sounds", "Ring", ""), "bell.wav");
}

// The pal aliases: what the refused line file was to hold is what the next start reads.
TEST_P(UnsavedClientFiles, ARefusedLineFileReadsAsWrittenAndIsWrittenByTheRetry) {
    const std::string file = home.app().file("palnames.dat");
    {
        kavio::test::RefusedFiles refused(GetParam().error);
        EXPECT_FALSE(kavioLineFile::Write("The pals' names", file, {"0123456789-Bob"}));
    }
    EXPECT_EQ(kavioLineFile::Read(file), (std::vector<std::string>{"0123456789-Bob"}));
    EXPECT_TRUE(UnsavedFiles::Retry());
    EXPECT_EQ(kavio::test::readFile(file), "0123456789-Bob\r\n");
}

TEST_P(UnsavedClientFiles, ARefusedMessageIndexIsToldOnceKeptAndWrittenByTheNextSave) {
    TkavioInbox inbox;
    TkavioMessageItem message;
    message.ID = "m1";
    inbox.Messages.AddOrUpdate(message);
    {
        kavio::test::RefusedFiles refused(GetParam().error);
        EXPECT_FALSE(inbox.Save());
        EXPECT_FALSE(inbox.Save());
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(toldStart("The message index"), 0), 0u) << told[0];
    EXPECT_TRUE(UnsavedFiles::IsUnsaved(inbox.InboxFile));
    EXPECT_EQ(inbox.Messages.Count(), 1);

    EXPECT_TRUE(inbox.Save());
    EXPECT_FALSE(UnsavedFiles::IsUnsaved(inbox.InboxFile));
    TkavioInbox again;
    again.Load();
    EXPECT_EQ(again.Messages.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Refusals, UnsavedClientFiles, kavio::test::Refusals, kavio::test::RefusalName);

} // namespace
