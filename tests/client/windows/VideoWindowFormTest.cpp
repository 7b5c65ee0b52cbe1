/*
 * Exercises the video window form. It waits at 160 by 120 with an incoming-video message until
 * ShowFrame gets a usable frame, then draws the bottom-up blue-green-red bytes the right way up
 * and takes the frame's size. The title reads Preview only when UIId and ChanId are both zero.
 * SkinChanged keeps the size in step with whether a frame has arrived. Closing is refused, and
 * once a call manager exists it ends the stream through the scripted dwyco calls.
 */
#include "VideoWindowForm.h"
#include "Hint.h"
#include "QtTestEnvironment.h"
#include "VideoImage.h"
#include "dwyco_script.h"
#include "kavioCallMan.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// Finds a child by object name; a null result means the form lacks that child, hence the asserts
// before use.
QLabel* label(const TfrmVideoWindow& w, const char* name) {
    return w.findChild<QLabel*>(name);
}

TVideoImage* picture(const TfrmVideoWindow& w) {
    return w.findChild<TVideoImage*>("imgVideo");
}

} // namespace

TEST(VideoWindowFormTest, WaitsForTheFirstFrameIn160By120) {
    TfrmVideoWindow w;
    w.show();
    EXPECT_EQ(w.objectName(), "frmVideoWindow");
    EXPECT_EQ(w.UIId, -1);
    EXPECT_EQ(w.windowTitle(), "Video Window");
    EXPECT_EQ(w.size(), QSize(160, 120));
    ASSERT_NE(label(w, "lblMessage"), nullptr);
    EXPECT_EQ(label(w, "lblMessage")->text(), "Incoming Video...");
    EXPECT_TRUE(label(w, "lblMessage")->isVisible());
    ASSERT_NE(picture(w), nullptr);
}

TEST(VideoWindowFormTest, TheFirstShowTitlesAPreviewAndTakesThe160By120ClientArea) {
    TfrmVideoWindow w;
    w.UIId = 0;
    w.resize(300, 300);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Preview");
    EXPECT_EQ(w.size(), QSize(160, 120));
    w.resize(200, 200);
    // With no frame yet, SkinChanged puts back 160 by 120; after a 1 by 1 frame it sizes the
    // window to the frame.
    w.SkinChanged();
    EXPECT_EQ(w.size(), QSize(160, 120)) << "no frame yet";
    const unsigned char pixel[3] = {};
    w.ShowFrame(pixel, 1, 1, 3);
    w.SkinChanged();
    EXPECT_EQ(w.size(), QSize(1, 1)) << "showing frames";
}

TEST(VideoWindowFormTest, TitleIsPreviewOnlyWhenBothIdsAreZero) {
    struct Case {
        int uiId, chanId;
        const char* caption;
    };
    for (const Case c : {Case{0, 0, "Preview"}, Case{0, 4, "Ann"}, Case{4, 0, "Ann"}, Case{-1, 0, "Ann"}}) {
        SCOPED_TRACE(testing::Message() << c.uiId << "/" << c.chanId);
        TfrmVideoWindow w;
        w.UIId = c.uiId;
        w.ChanId = c.chanId;
        w.SetTitle("Ann");
        EXPECT_EQ(w.windowTitle(), c.caption);
        EXPECT_EQ(w.toolTip(), vcl::HintMarkup(c.caption));
        EXPECT_EQ(w.Title(), "Ann");
    }
}

// Rows arrive bottom first, three bytes per pixel in blue, green, red order: the first row's
// 0,0,255 becomes red at y 2, and 1,2,3 in the middle row becomes qRgb(3,2,1).
TEST(VideoWindowFormTest, DrawsTheFrameUpsideUpWithItsBlueGreenRedBytes) {
    // A 2 x 3 frame; the first row is the picture's bottom line.
    const std::vector<unsigned char> frame = {
        0,   0,   255, /**/ 0, 255, 0, // bottom: red, green
        255, 0,   0,   /**/ 1, 2,   3, // middle: blue, (r3 g2 b1)
        255, 255, 255, /**/ 0, 0,   0, // top: white, black
    };
    TfrmVideoWindow w;
    w.show();
    w.ShowFrame(frame.data(), 2, 3, 3);

    EXPECT_TRUE(label(w, "lblMessage")->isHidden());
    EXPECT_EQ(w.FrameWidth(), 2);
    EXPECT_EQ(w.FrameHeight(), 3);
    EXPECT_EQ(w.size(), QSize(2, 3));
    const QImage shown = picture(w)->Picture();
    ASSERT_EQ(shown.size(), QSize(2, 3));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(1, 1), qRgb(3, 2, 1));
    EXPECT_EQ(shown.pixel(0, 2), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(1, 2), qRgb(0, 255, 0));
}

TEST(VideoWindowFormTest, AFrameThatCannotBeRightIsDropped) {
    unsigned char pixel[4] = {1, 2, 3, 4};
    struct Case {
        const void* pixels;
        int width, height, depth;
    };
    // Each case is dropped: null pixels, a zero or negative side, depth 1 or 5, or a 9000-pixel
    // side. The message stays, the size stays 160 by 120 and no picture is set.
    for (const Case c :
         {Case{nullptr, 1, 1, 3}, Case{pixel, 0, 1, 3}, Case{pixel, 1, -1, 3}, Case{pixel, 1, 1, 1},
          Case{pixel, 1, 1, 5}, Case{pixel, 9000, 1, 3}, Case{pixel, 1, 9000, 3}}) {
        TfrmVideoWindow w;
        w.show();
        w.ShowFrame(c.pixels, c.width, c.height, c.depth);
        EXPECT_TRUE(label(w, "lblMessage")->isVisible());
        EXPECT_EQ(w.size(), QSize(160, 120));
        EXPECT_TRUE(picture(w)->Picture().isNull());
    }
    TfrmVideoWindow w;
    w.ShowFrame(pixel, 1, 1, 4);
    // Depth 4 is accepted: bytes 1,2,3 are read as blue, green, red and the fourth is skipped.
    EXPECT_EQ(picture(w)->Picture().pixel(0, 0), qRgb(3, 2, 1)) << "the fourth byte is skipped";
}

TEST(VideoWindowFormTest, TheCloseRequestIsRefusedAndAsksTheCallManagerToEndTheStream) {
    dwyco_script::reset();
    TfrmVideoWindow w;
    w.UIId = 12;
    w.show();
    EXPECT_FALSE(w.close()) << "no call manager yet";
    {
        TKAV2CallMan calls;
        // Cleared so that only the calls made by close are counted.
        dwyco_script::clearLog();
        EXPECT_FALSE(w.close());
        EXPECT_TRUE(w.isVisible());
        const auto ended = dwyco_script::calls("dwyco_destroy_by_ui_id");
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].arg("ui_id"), "12");
    }
    // Reset again so the scripted state does not carry into later tests.
    dwyco_script::reset();
}
