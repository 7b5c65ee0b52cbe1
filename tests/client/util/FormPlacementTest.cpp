/*
 * Tests FormPlacement's geometry and its saved-position file. The geometry functions take a work
 * area and return points or rectangles; they are tried at ordinary sizes and at INT_MIN and
 * INT_MAX, where the expected values show clamped edges instead of wrapped ones. PlanRestore turns
 * a saved rectangle into a top-left point and an optional width and height for a form of a given
 * size. The FormInfo tests use a temporary home, so forminfo.ini lies in its client folder.
 * WriteSavedPosition writes a section there, and ReadSavedRect and ReadSavedState read it back.
 */
#include "FormPlacement.h"

#include "KWIni.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace FormPlacement;

namespace {

// A 1280 x 1024 work area at the origin, shared by the KeepRectOnScreen and PlanRestore cases.
// Rect holds edges (left, top, right, bottom), as the RectOf check below shows.
const Rect WorkArea{0, 0, 1280, 1024};

struct KeepCase {
    const char* what;
    Rect in;
    Rect expected;
};

void PrintTo(const KeepCase& c, std::ostream* os) {
    *os << c.what;
}

class KeepRectOnScreenTest : public ::testing::TestWithParam<KeepCase> {};

// KeepRectOnScreen changes r in place, so the copy taken from the parameter is what gets compared.
TEST_P(KeepRectOnScreenTest, MovesInsideTheWorkArea) {
    Rect r = GetParam().in;
    KeepRectOnScreen(WorkArea, r);
    EXPECT_EQ(r, GetParam().expected) << GetParam().what;
}

// Worked values: {1500,10,1800,210} is 300 wide, so its right edge goes to 1280 and its left to
// 980. A 2000-wide rectangle can't fit, so it keeps its width from left 0. Reversed edges count as
// extent 0, so {300,200,100,100} becomes the point {300,200,300,200}.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepRectOnScreenTest,
    ::testing::Values(
        KeepCase{"inside stays", {100, 100, 400, 300}, {100, 100, 400, 300}},
        KeepCase{"wholly right: right edge on the work area's", {1500, 10, 1800, 210}, {980, 10, 1280, 210}},
        KeepCase{"below: bottom edge on the work area's", {10, 1100, 110, 1200}, {10, 924, 110, 1024}},
        KeepCase{"left and above", {-500, -50, -300, 50}, {0, 0, 200, 100}},
        KeepCase{"2000 wide goes to the left edge", {600, 10, 2600, 110}, {0, 10, 2000, 110}},
        KeepCase{"taller than the work area goes to the top", {0, 50, 10, 2050}, {0, 0, 10, 2000}},
        KeepCase{"extreme edges do not wrap (negative extent taken as 0)",
                 {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
                 {1280, 1024, 1280, 1024}},
        KeepCase{"extreme extent clamps the far edges",
                 {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                 {0, 0, INT_MAX, INT_MAX}},
        KeepCase{"negative extent near the work area", {300, 200, 100, 100}, {300, 200, 300, 200}}));

// With wa {100,50,1380,1074}, TopRight's x is 1380-300 = 1080 and BottomLeft's y is 1074-200 =
// 874. CenterForm gives x = 100+(1280-300)/2 = 590 and y = 50+(1024-201)/2 = 50+411 = 461.
TEST(FormPlacementTest, PlacementsFromTheWorkArea) {
    const Rect wa{100, 50, 1380, 1074}; // 1280 x 1024, not at the origin
    EXPECT_EQ(PlaceTopLeft(wa, 300, 200), (Point{100, 50}));
    EXPECT_EQ(PlaceTopRight(wa, 300, 200), (Point{1080, 50}));
    EXPECT_EQ(PlaceBottomLeft(wa, 300, 200), (Point{100, 874}));
    EXPECT_EQ(PlaceBottomRight(wa, 300, 200), (Point{1080, 874}));
    EXPECT_EQ(CenterForm(wa, 300, 201), (Point{590, 461}));
    // 1283 wide: an excess of 3 halves toward zero to 1, not -2.
    EXPECT_EQ(CenterForm(wa, 1283, 1027), (Point{99, 49}));
}

// Each expected value is the extreme end of int, showing that subtracting a size from an edge, or
// adding one to it, neither wraps nor overflows.
TEST(FormPlacementTest, PlacementsDoNotOverflow) {
    const Rect wa{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    EXPECT_EQ(PlaceTopRight(wa, -5, 0), (Point{INT_MAX, INT_MIN}));
    EXPECT_EQ(PlaceBottomLeft({0, INT_MIN, 10, INT_MIN}, 0, INT_MAX), (Point{0, INT_MIN}));
    EXPECT_EQ(CenterForm({INT_MAX, INT_MAX, INT_MAX, INT_MAX}, INT_MIN, INT_MIN), (Point{INT_MAX, INT_MAX}));
    EXPECT_EQ(RectOf(INT_MAX, INT_MIN, 10, -10), (Rect{INT_MAX, INT_MIN, INT_MAX, INT_MIN}));
}

// One PlanRestore case: the saved rectangle, the skip-size flag and the expected plan. A nullopt
// width or height means the form keeps its own size.
struct RestoreCase {
    const char* what;
    Rect saved;
    bool skipSize;
    Point topLeft;
    std::optional<int> width;
    std::optional<int> height;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << c.what;
}

class PlanRestoreTest : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(PlanRestoreTest, PositionAndSize) {
    const RestoreCase& c = GetParam();
    // 320 x 240 is the form's own size, which PlanRestore uses when the saved size is skipped or
    // refused. For "wholly right", the saved 400 width is taken and x = 1280-400 = 880. For
    // reversed edges, x = 1280-320 = 960 and y = 1024-240 = 784.
    const RestorePlan plan = PlanRestore(c.saved, WorkArea, c.skipSize, 320, 240);
    EXPECT_EQ(plan.TopLeft, c.topLeft) << c.what;
    EXPECT_EQ(plan.Width, c.width) << c.what;
    EXPECT_EQ(plan.Height, c.height) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRestoreTest,
    ::testing::Values(
        RestoreCase{"size taken over", {10, 20, 410, 320}, false, {10, 20}, 400, 300},
        RestoreCase{"skip size", {10, 20, 410, 320}, true, {10, 20}, std::nullopt, std::nullopt},
        RestoreCase{"10 pixels are ignored, 11 taken", {10, 20, 20, 31}, false, {10, 20}, std::nullopt, 11},
        RestoreCase{"11 wide taken, 10 high ignored", {10, 20, 21, 30}, false, {10, 20}, 11, std::nullopt},
        RestoreCase{"wholly right of the work area", {2000, 20, 2400, 320}, false, {880, 20}, 400, 300},
        // A reversed rectangle keeps the form's own size and lands wholly inside.
        RestoreCase{
            "extreme reversed edges", {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, false, {960, 784}, 320, 240},
        RestoreCase{
            "extreme extent", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, false, {0, 0}, INT_MAX, INT_MAX}));

// Each test gets a fresh temporary home, so forminfo.ini starts absent.
class FormInfoTest : public ::testing::Test {
protected:
    kavio::test::TempHome home;
    std::string file() const { return home.app().file("forminfo.ini"); }
};

TEST_F(FormInfoTest, FileLiesInTheClientFolder) {
    EXPECT_EQ(FormInfoFile(), home.app().folder() + "forminfo.ini");
}

// Top alone yields nothing, and Left = -1 counts as unset. Once Left is 7, the rectangle comes
// back with Right and Bottom at -1, since those keys were never written.
TEST_F(FormInfoTest, NothingStoredUntilLeftIsSet) {
    EXPECT_FALSE(ReadSavedRect("frmMain"));
    KWIni::WriteInteger(file(), "frmMainPosition", "Top", 5);
    EXPECT_FALSE(ReadSavedRect("frmMain"));
    KWIni::WriteInteger(file(), "frmMainPosition", "Left", -1);
    EXPECT_FALSE(ReadSavedRect("frmMain"));
    KWIni::WriteInteger(file(), "frmMainPosition", "Left", 7);
    EXPECT_EQ(ReadSavedRect("frmMain"), (Rect{7, 5, -1, -1}));
}

// A missing State key reads as 0, which is Normal. Values 0 to 2 map to the three states; 3 and -1
// give nullopt, so the caller leaves the form as it is.
TEST_F(FormInfoTest, StateZeroToTwoElseUnchanged) {
    EXPECT_EQ(ReadSavedState("f"), FormState::Normal); // missing key reads 0
    const std::pair<int, std::optional<FormState>> cases[] = {{0, FormState::Normal},
                                                              {1, FormState::Maximized},
                                                              {2, FormState::Minimized},
                                                              {3, std::nullopt},
                                                              {-1, std::nullopt}};
    for (const auto& [stored, expected] : cases) {
        KWIni::WriteInteger(file(), "fPosition", "State", stored);
        EXPECT_EQ(ReadSavedState("f"), expected) << stored;
    }
}

// RectOf takes left, top, width and height: 30+500 = 530 and 40+400 = 440. The file gets State
// first, then Top, Left, Right and Bottom, with CRLF line ends.
TEST_F(FormInfoTest, WritesStateThenNormalEdgesAndReadsThemBack) {
    WriteSavedPosition("MessageComposer", FormState::Maximized, RectOf(30, 40, 500, 400));
    EXPECT_EQ(kavio::test::readFile(file()),
              "[MessageComposerPosition]\r\nState=1\r\nTop=40\r\nLeft=30\r\nRight=530\r\nBottom=440\r\n");
    EXPECT_EQ(ReadSavedRect("MessageComposer"), (Rect{30, 40, 530, 440}));
    EXPECT_EQ(ReadSavedState("MessageComposer"), FormState::Maximized);
}

// Left INT_MAX with Right INT_MIN is a reversed width, so the form keeps 320 and lands at x =
// 1280-320 = 960. Top INT_MIN to Bottom INT_MAX is a huge height, taken as INT_MAX from top 0.
TEST_F(FormInfoTest, ExtremeStoredValuesComeBackSane) {
    kavio::test::writeFile(file(), "[wPosition]\r\nLeft=2147483647\r\nTop=-2147483648\r\n"
                                   "Right=-2147483648\r\nBottom=2147483647\r\n");
    const std::optional<Rect> saved = ReadSavedRect("w");
    ASSERT_TRUE(saved);
    const RestorePlan plan = PlanRestore(*saved, WorkArea, false, 320, 240);
    EXPECT_EQ(plan.TopLeft, (Point{960, 0}));
    EXPECT_EQ(plan.Width, 320);
    EXPECT_EQ(plan.Height, INT_MAX);
}

} // namespace
