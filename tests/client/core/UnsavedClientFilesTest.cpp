// The settings and the message index when the client folder refuses new files.
#include "KAV2Settings.h"
#include "KWIni.h"
#include "RefusedFiles.h"
#include "RefusedTelling.h"
#include "TempDir.h"
#include "UnsavedFiles.h"
#include "kavioInbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class UnsavedClientFiles : public kavio::test::RefusedTelling {};

TEST_P(UnsavedClientFiles, ARefusedSettingsSaveIsToldOnceAndTheNextSaveWritesIt) {
    TKAV2Settings s;
    s.KbpsSend = 77;
    {
        kavio::test::RefusedFiles refused(GetParam().error);
        s.Save();
        s.Save();
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(toldStart("The settings"), 0), 0u) << told[0];
    EXPECT_TRUE(UnsavedFiles::IsUnsaved(s.IniFile));
    EXPECT_FALSE(std::filesystem::exists(s.IniFile));

    s.Save();
    EXPECT_FALSE(UnsavedFiles::IsUnsaved(s.IniFile));
    EXPECT_EQ(KWIni::ReadInteger(s.IniFile, "Modem", "KbpsSend", 0), 77);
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
