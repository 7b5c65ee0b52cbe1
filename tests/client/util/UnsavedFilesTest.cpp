#include "UnsavedFiles.h"

#include "FormPlacement.h"
#include "KWIni.h"
#include "RefusedFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

struct RefusalCase {
    const char* name;
    int error;
    const char* reason;
};

class UnsavedFilesTest : public ::testing::TestWithParam<RefusalCase> {
protected:
    kavio::test::TempHome home;
    std::vector<std::string> told;
    void SetUp() override {
        UnsavedFiles::SetTeller([this](const std::string& text) { told.push_back(text); });
    }
    void TearDown() override { UnsavedFiles::SetTeller(nullptr); }
};

TEST_P(UnsavedFilesTest, ARefusedWindowPlaceIsToldOnceAndWrittenWhenTheFolderTakesFilesAgain) {
    const std::string file = FormPlacement::FormInfoFile();
    {
        kavio::test::RefusedFiles refused(GetParam().error);
        FormPlacement::WriteSavedPosition("frmMain", FormPlacement::FormState::Normal, {10, 20, 310, 220});
        FormPlacement::WriteSavedPosition("frmMain", FormPlacement::FormState::Normal, {11, 21, 311, 221});
        // A single-value write into the same folder adds no second box.
        EXPECT_FALSE(KWIni::WriteInteger(home.app().file("kavio.ini"), "General", "X", 1));
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("The window places could not be saved in the folder " +
                                home.app().path().string() + ": " + GetParam().reason + ".",
                            0),
              0u)
        << told[0];
    EXPECT_TRUE(UnsavedFiles::IsUnsaved(file));
    EXPECT_FALSE(FormPlacement::ReadSavedRect("frmMain"));

    FormPlacement::WriteSavedPosition("frmMain", FormPlacement::FormState::Normal, {12, 22, 312, 222});
    EXPECT_EQ(FormPlacement::ReadSavedRect("frmMain"), (FormPlacement::Rect{12, 22, 312, 222}));
    EXPECT_FALSE(UnsavedFiles::IsUnsaved(file));
    EXPECT_TRUE(KWIni::WriteInteger(home.app().file("kavio.ini"), "General", "X", 1));
    EXPECT_FALSE(UnsavedFiles::Any());

    // Once all is saved, a new refusal is told again.
    {
        kavio::test::RefusedFiles refused(GetParam().error);
        EXPECT_FALSE(KWIni::WriteInteger(home.app().file("kavio.ini"), "General", "X", 2));
    }
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].rfind("The file kavio.ini could not be saved", 0), 0u) << told[1];
    EXPECT_TRUE(KWIni::WriteInteger(home.app().file("kavio.ini"), "General", "X", 2));
}

INSTANTIATE_TEST_SUITE_P(Refusals, UnsavedFilesTest,
                         ::testing::Values(RefusalCase{"Full", ENOSPC, "the disk is full"},
                                           RefusalCase{"ReadOnly", EROFS, "the disk is read-only"},
                                           RefusalCase{"NotOurs", EACCES,
                                                       "permission to write there was denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
