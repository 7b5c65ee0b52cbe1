/*
 * Tests the video preview window through its public widgets and methods. A solid-colour frame is
 * built in memory and handed to ShowFrame, then the window size, the picture's geometry and
 * pixels, the size label and the pause buttons are checked. The tests cover the design layout and
 * title rules, a parameter table for how frames fit, pausing, rejected frames and closing. A
 * fixture writes the last preview size to the settings ini before a window is built and reads it
 * back after one is destroyed, so construction and destruction order matter there.
 */
#include "PreviewForm.h"
#include "KAV2Settings.h"
#include "KWIni.h"
#include "QtTestEnvironment.h"
#include "TempDir.h"
#include "VideoImage.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

// gtest owns each registered environment and sets it up before the first test; the unused variable
// only makes the registration run at static initialisation.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// A frame of one colour (B, G, R bytes), BytesPerPixel bytes a pixel.
std::vector<unsigned char> frameOf(int width, int height, int depth, unsigned char b = 10,
                                   unsigned char g = 20, unsigned char r = 30) {
    std::vector<unsigned char> f(size_t(width) * size_t(height) * size_t(depth), 0);
    // Each pixel's first three bytes are written from its start, and the condition keeps the last
    // write in range; with depth 4 the fourth byte stays 0. For example, a 2x1 frame at depth 3
    // gives 10,20,30,10,20,30.
    for (size_t i = 0; i + 2 < f.size(); i += size_t(depth)) {
        f[i] = b;
        f[i + 1] = g;
        f[i + 2] = r;
    }
    return f;
}

// Builds a frame of frameOf's default colour, three bytes a pixel unless told otherwise, and draws
// it.
void show(TfrmPreview& w, int width, int height, int depth = 3) {
    const std::vector<unsigned char> f = frameOf(width, height, depth);
    w.ShowFrame(f.data(), width, height, depth);
}

TEST(PreviewFormTest, StartsAtItsDesignWithTheDetailsStripAndTheCameraMenu) {
    TfrmPreview w;
    EXPECT_EQ(w.objectName(), "frmPreview");
    EXPECT_EQ(w.size(), QSize(162, 136));
    EXPECT_EQ(w.UserIdNum, -1);
    EXPECT_EQ(w.lblMessage->text(), "Incoming Video...");
    EXPECT_EQ(w.pnlDetails->geometry(), QRect(0, 107, 162, 29));
    EXPECT_EQ(w.lblSize->text(), "");
    EXPECT_FALSE(w.btnPauseVideo->isHidden());
    EXPECT_TRUE(w.btnResumeVideo->isHidden());
    EXPECT_EQ(w.btnPauseVideo->toolTip(), "Pause Video");
    EXPECT_EQ(w.btnResumeVideo->toolTip(), "Resume Video");
    EXPECT_EQ(w.spSkinMenuButton1->toolTip(), "Camera Settings");
    EXPECT_EQ(w.spSkinMenuButton1->menu(), w.pumCamera);
    ASSERT_EQ(w.pumCamera->actions().size(), 2);
    EXPECT_EQ(w.findChild<QAction*>("CameraSource1")->text(), "Camera &Source (Brightness, etc)...");
    EXPECT_EQ(w.findChild<QAction*>("CameraFormat1")->text(), "Camera Size && &Format...");
    EXPECT_TRUE(w.pnlManufacturer->isHidden());
    // The picture waits centred in the area above the strip, the label 16 pixels above it.
    EXPECT_EQ(w.imgVideo->y(), (136 - 29) / 2);
    EXPECT_EQ(w.lblMessage->y(), w.imgVideo->y() - 16);
    // The picture is centred horizontally: equal margins on both sides plus its width make up the
    // 162-pixel design width.
    EXPECT_EQ(w.imgVideo->x() * 2 + w.imgVideo->width(), 162);
}

TEST(PreviewFormTest, TitleIsPreviewWhileBothIdsAreZeroAndTheDetailsStripFollowsItsFlag) {
    TfrmPreview w;
    w.SetTitle("Me");
    EXPECT_EQ(w.windowTitle(), "Me") << "the user id number starts at -1";
    w.UserIdNum = 0;
    w.SetTitle("Me");
    // With UserIdNum at 0 the window title becomes "Preview", while Title() still returns the name
    // given.
    EXPECT_EQ(w.windowTitle(), "Preview");
    EXPECT_EQ(w.Title(), "Me");
    w.show();
    w.SetShowDetails(false);
    EXPECT_FALSE(w.pnlDetails->isVisible());
    w.SetShowDetails(true);
    EXPECT_TRUE(w.pnlDetails->isVisible());
}

// One frame size, with the client size and picture top-left the window should take for it.
struct Fit {
    int width, height;
    QSize client;
    QPoint picture;
};
// Lets gtest name each parameter by its frame size in test output.
void PrintTo(const Fit& f, std::ostream* os) {
    *os << f.width << "x" << f.height;
}

class PreviewFit : public ::testing::TestWithParam<Fit> {};

TEST_P(PreviewFit, TheWindowFitsTheFrameAtLeast160By120AboveTheStripWithThePictureCentred) {
    const Fit c = GetParam();
    TfrmPreview w;
    w.show();
    show(w, c.width, c.height);
    EXPECT_TRUE(w.lblMessage->isHidden());
    EXPECT_EQ(w.size(), c.client);
    EXPECT_EQ(w.imgVideo->geometry(), QRect(c.picture, QSize(c.width, c.height)));
    EXPECT_EQ(w.lblSize->text(), QString("%1x%2").arg(c.width).arg(c.height));
    EXPECT_EQ(w.pnlDetails->geometry(), QRect(0, c.client.height() - 29, c.client.width(), 29));
    const QImage& picture = w.imgVideo->Picture();
    ASSERT_EQ(picture.size(), QSize(c.width, c.height));
    // frameOf's bytes 10,20,30 are blue, green, red, so the pixel reads back as red 30, green 20,
    // blue 10.
    EXPECT_EQ(picture.pixel(0, 0), qRgb(30, 20, 10));
    EXPECT_EQ(picture.pixel(c.width - 1, c.height - 1), qRgb(30, 20, 10));
}

// The frame is widened and heightened to at least 160x120, then the 29-pixel strip is added, and
// the picture is centred in that area. For example, 120x90 gives 160x149 with the picture at
// ((160-120)/2, (120-90)/2) = (20,15), and 1x1 gives (159/2, 119/2) = (79,59) by integer division.
INSTANTIATE_TEST_SUITE_P(Table, PreviewFit,
                         ::testing::Values(Fit{120, 90, {160, 149}, {20, 15}},
                                           Fit{160, 120, {160, 149}, {0, 0}},
                                           Fit{320, 240, {320, 269}, {0, 0}},
                                           Fit{100, 200, {160, 229}, {30, 0}},
                                           Fit{1, 1, {160, 149}, {79, 59}}));

TEST(PreviewFormTest, AFrameOfANewSizeResizesTheWindowAndThePicture) {
    TfrmPreview w;
    w.show();
    show(w, 120, 90);
    // The second frame is 4 bytes a pixel, so the depth may change between frames as well as the
    // size.
    show(w, 320, 240, 4);
    EXPECT_EQ(w.size(), QSize(320, 269));
    EXPECT_EQ(w.imgVideo->geometry(), QRect(0, 0, 320, 240));
    EXPECT_EQ(w.lblSize->text(), "320x240");
    EXPECT_EQ(w.imgVideo->Picture().size(), QSize(320, 240));
}

TEST(PreviewFormTest, PausedFramesAreIgnoredAndResumeShowsThePictureSize) {
    TfrmPreview w;
    w.show();
    show(w, 160, 120);
    w.btnPauseVideo->click();
    EXPECT_TRUE(w.Paused());
    EXPECT_EQ(w.lblSize->text(), "Video Paused");
    EXPECT_TRUE(w.btnPauseVideo->isHidden());
    EXPECT_FALSE(w.btnResumeVideo->isHidden());

    show(w, 320, 240);
    // A frame arriving while paused leaves the window at the earlier 160x120 frame's size.
    EXPECT_EQ(w.size(), QSize(160, 149));
    EXPECT_EQ(w.lblSize->text(), "Video Paused");

    w.btnResumeVideo->click();
    EXPECT_FALSE(w.Paused());
    // Resuming shows the size of the last picture drawn, not of the frame ignored while paused.
    EXPECT_EQ(w.lblSize->text(), "160x120");
    EXPECT_FALSE(w.btnPauseVideo->isHidden());
    EXPECT_TRUE(w.btnResumeVideo->isHidden());

    w.SetPaused(true);
    EXPECT_EQ(w.lblSize->text(), "Video Paused");
    w.SetPaused(false);
    EXPECT_EQ(w.lblSize->text(), "160x120");
}

TEST(PreviewFormTest, AFrameThatCannotBeDrawnChangesNothing) {
    struct Bad {
        int width, height, depth;
    };
    // At 9000*1*5 = 45000 bytes, this buffer is bigger than every case's width*height*depth (the
    // largest is 27000), so each rejection comes from the sizes themselves and not from a short
    // buffer.
    const std::vector<unsigned char> bytes = frameOf(9000, 1, 5);
    for (const Bad b :
         {Bad{2, 2, 1}, Bad{2, 2, 5}, Bad{0, 2, 3}, Bad{2, 0, 3}, Bad{9000, 1, 3}, Bad{1, 9000, 3}}) {
        SCOPED_TRACE(testing::Message() << b.width << "x" << b.height << "x" << b.depth);
        TfrmPreview w;
        w.show();
        w.ShowFrame(bytes.data(), b.width, b.height, b.depth);
        EXPECT_FALSE(w.lblMessage->isHidden());
        EXPECT_EQ(w.size(), QSize(162, 136));
        EXPECT_EQ(w.lblSize->text(), "");
        EXPECT_TRUE(w.imgVideo->Picture().isNull());
    }
    TfrmPreview w;
    w.show();
    w.ShowFrame(nullptr, 2, 2, 3);
    EXPECT_FALSE(w.lblMessage->isHidden());
}

TEST(PreviewFormTest, ACloseWithoutAMainWindowOnlyHides) {
    TfrmPreview w;
    w.show();
    // close() returns false: the close is refused and the window is only hidden.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isHidden());
}

class PreviewSize : public ::testing::Test {
protected:
    // Settings is the global that store writes through; TearDown resets it so no test leaves it
    // behind.
    void SetUp() override { Settings = std::make_unique<TKAV2Settings>(); }
    void TearDown() override { Settings.reset(); }
    void store(int width, int height) {
        KWIni::WriteInteger(Settings->IniFile, "Video", "LastPreviewW", width);
        KWIni::WriteInteger(Settings->IniFile, "Video", "LastPreviewH", height);
    }
    // As a member, home_ is built before SetUp runs and destroyed after TearDown.
    kavio::test::TempHome home_;
};

TEST_F(PreviewSize, TheLastSizeIsTakenOnlyBetweenTheDesignSizeAndTheWorkArea) {
    struct Case {
        int width, height;
        QSize client;
    };
    // Only 400x300 lies within both bounds; a zero, negative, too small or too large side in
    // either dimension leaves the design size 162x136.
    for (const Case c :
         {Case{0, 0, {162, 136}}, Case{400, 0, {162, 136}}, Case{400, 300, {400, 300}},
          Case{100, 300, {162, 136}}, Case{400, 100, {162, 136}}, Case{100000, 300, {162, 136}},
          Case{400, 100000, {162, 136}}, Case{-400, -300, {162, 136}}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The size is stored before each window is built, because the tests expect it to be read
        // at construction.
        store(c.width, c.height);
        TfrmPreview w;
        EXPECT_EQ(w.size(), c.client);
    }
}

TEST_F(PreviewSize, DestructionWritesTheOuterSize) {
    QSize outer;
    {
        TfrmPreview w;
        w.show();
        show(w, 320, 240);
        // frameGeometry includes the window frame, and it is this outer size, not the client size,
        // that is expected in the ini.
        outer = w.frameGeometry().size();
    }
    EXPECT_EQ(KWIni::ReadInteger(Settings->IniFile, "Video", "LastPreviewW", 0), outer.width());
    EXPECT_EQ(KWIni::ReadInteger(Settings->IniFile, "Video", "LastPreviewH", 0), outer.height());
}

} // namespace
