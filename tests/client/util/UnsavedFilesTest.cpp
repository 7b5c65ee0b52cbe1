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

class UnsavedFilesTest : public kavio::test::RefusedTelling {};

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
    EXPECT_EQ(told[0].rfind(toldStart("The window places"), 0), 0u) << told[0];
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

INSTANTIATE_TEST_SUITE_P(Refusals, UnsavedFilesTest, kavio::test::Refusals, kavio::test::RefusalName);

} // namespace
