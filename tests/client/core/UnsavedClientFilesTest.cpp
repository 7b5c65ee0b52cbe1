// The settings and the message index when the client folder refuses new files.
#include "KAV2Settings.h"
#include "KWIni.h"
#include "RefusedFiles.h"
#include "TempDir.h"
#include "UnsavedFiles.h"
#include "kavioInbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct RefusalCase {
    const char* name;
    int error;
    const char* reason;
};

class UnsavedClientFiles : public ::testing::TestWithParam<RefusalCase> {
protected:
    kavio::test::TempHome home;
    std::vector<std::string> told;
    void SetUp() override {
        UnsavedFiles::SetTeller([this](const std::string& text) { told.push_back(text); });
    }
    void TearDown() override { UnsavedFiles::SetTeller(nullptr); }
    std::string toldStart(const std::string& what) const {
        return what + " could not be saved in the folder " + home.app().path().string() + ": " +
               GetParam().reason + ".";
    }
};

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

INSTANTIATE_TEST_SUITE_P(Refusals, UnsavedClientFiles,
                         ::testing::Values(RefusalCase{"Full", ENOSPC, "the disk is full"},
                                           RefusalCase{"ReadOnly", EROFS, "the disk is read-only"},
                                           RefusalCase{"NotOurs", EACCES,
                                                       "permission to write there was denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
