// The self view and the video windows fed by the main window on the default world.
#include "MainFormFixture.h"

#include "ComposeMessageForm.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "PreviewForm.h"
#include "PrivChatForm.h"
#include "VideoImage.h"
#include "VideoWindowForm.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <functional>
#include <ostream>

using namespace mainform_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Registers one Qt environment for the whole binary. The pointer only forces the registration to
// run.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// This uid is passed to the message composer in the busy-source case.
const std::string EchoUid = "6b6176696f6563686f31";

// A frame of one colour per row band: the first half of the rows (the picture's bottom) in
// one colour, the rest in another; B, G, R bytes.
std::vector<unsigned char> twoBands(int width, int height, QRgb bottom, QRgb top) {
    // Each pixel takes 3 bytes. The multiplication is done in size_t so a large width times height
    // cannot overflow int.
    std::vector<unsigned char> f(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        // Rows below height / 2 take the bottom colour. For a height of 240, rows 0 to 119 are
        // bottom and rows 120 to 239 are top.
        const QRgb c = y < height / 2 ? bottom : top;
        for (int x = 0; x < width; ++x) {
            // The pixel's offset is (y * width + x) * 3. For example, width 4, y 1 and x 2 gives
            // offset 18.
            unsigned char* p = &f[(size_t(y) * size_t(width) + size_t(x)) * 3];
            p[0] = static_cast<unsigned char>(qBlue(c));
            p[1] = static_cast<unsigned char>(qGreen(c));
            p[2] = static_cast<unsigned char>(qRed(c));
        }
    }
    return f;
}

// The named engine calls in the order they came, with the on flag of the capture preview.
std::vector<std::string> captureSteps() {
    // Only the preview and source calls are kept, in the order they were made. The enable call is
    // recorded with its on argument, so "preview 0" means the capture preview was switched off.
    std::vector<std::string> steps;
    for (const auto& c : dwyco_script::calls()) {
        if (c.name == "dwyco_enable_video_capture_preview")
            steps.push_back("preview " + c.arg("on"));
        else if (c.name == "dwyco_preview_on" || c.name == "dwyco_preview_off" ||
                 c.name == "dwyco_vfw_source")
            steps.push_back(c.name);
    }
    return steps;
}

class MainFormVideo : public MainFormFixture {
protected:
    // A started client whose self view shows the test camera.
    TfrmKAV2Main& showing() {
        TfrmKAV2Main& f = started();
        EXPECT_TRUE(f.FPreview);
        // Frames come through the engine after start-up. The test waits until the self view has
        // drawn one.
        EXPECT_TRUE(runUntil([&] { return f.FPreview && !f.FPreview->imgVideo->Picture().isNull(); }));
        return f;
    }
};

TEST_F(MainFormVideo, TheSelfViewShowsTheCameraAndClosingItHidesItAndStopsThePreview) {
    TfrmKAV2Main& f = showing();
    TfrmPreview* preview = f.FPreview;
    EXPECT_EQ(preview->windowTitle(), "Preview");
    EXPECT_TRUE(preview->ShowDetails());
    EXPECT_TRUE(preview->lblMessage->isHidden());
    EXPECT_EQ(preview->lblSize->text(), "160x120");
    // The window is 29 pixels taller than the frame. A 160x120 frame gives 160x149, and a 320x240
    // frame gives 320x269.
    EXPECT_EQ(preview->size(), QSize(160, 149));
    EXPECT_NE(f.ConMan->FvideoPreviewID, -1);

    dwyco_script::clearLog();
    // close() returns false because the close is refused. The window is only hidden, the preview
    // id goes back to -1, and the single engine call switches the capture preview off.
    EXPECT_FALSE(preview->close());
    ASSERT_EQ(f.FPreview, preview) << "hidden, not destroyed";
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(f.SelfViewShown);
    EXPECT_EQ(f.ConMan->FvideoPreviewID, -1);
    EXPECT_THAT(captureSteps(), ElementsAre("preview 0"));

    // Showing the self view again switches the capture preview back on. It does this with the same
    // window, not a new one.
    f.ShowSelfView(true);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_THAT(captureSteps(), ElementsAre("preview 0", "preview 1"));
}

TEST_F(MainFormVideo, TheSelfViewTakesTheFramesSizeAndOffersNoOtherSize) {
    TfrmKAV2Main& f = showing();
    TfrmPreview* preview = f.FPreview;
    // A size the user drags would only snap back at the next frame: none is offered.
    preview->resize(preview->size() + QSize(40, 30));
    // The minimum and maximum sizes are equal, so the resize has no effect.
    EXPECT_EQ(preview->size(), QSize(160, 149));
    EXPECT_EQ(preview->minimumSize(), preview->maximumSize());
    const std::vector<unsigned char> frame = twoBands(320, 240, qRgb(255, 0, 0), qRgb(0, 0, 255));
    // The handler takes a non-const buffer, so the test's const frame needs a const_cast.
    f.PreviewFrameHandler(0, const_cast<unsigned char*>(frame.data()), 320, 240, 3);
    EXPECT_EQ(preview->size(), QSize(320, 269));
    EXPECT_EQ(preview->minimumSize(), preview->maximumSize());
}

TEST_F(MainFormVideo, AWaitingVideoWindowReturnsToItsDesignSizeWhenTheSkinChanges) {
    TfrmKAV2Main& f = form();
    TfrmVideoWindow window;
    window.UIId = 3;
    window.show();
    window.resize(200, 200);
    // This window has a UIId but has been sent no frame. Changing the skin puts it back at
    // 160x120.
    f.ChangeSkin(KWFiles::AppFolder() + "Skins/Slate/skin.ini");
    EXPECT_EQ(window.size(), QSize(160, 120));
}

TEST_F(MainFormVideo, PauseAndResumePauseTheChannelsAndFlipTheCameraIcon) {
    TfrmKAV2Main& f = showing();
    TfrmPreview* preview = f.FPreview;
    dwyco_script::clearLog();
    preview->btnPauseVideo->click();
    EXPECT_TRUE(f.ConMan->Paused);
    EXPECT_FALSE(f.sbMain->ItemState("CAMERA"));
    ASSERT_EQ(countOf("dwyco_pause_all_channels"), 1u);
    // Pause asks the engine once, with pause set to 1. Resume calls it again with 0.
    EXPECT_EQ(dwyco_script::calls("dwyco_pause_all_channels")[0].arg("pause"), "1");
    // This waits long enough for frames to arrive if they were still coming. The label keeps
    // saying the video is paused.
    runFor(100);
    EXPECT_EQ(preview->lblSize->text(), "Video Paused") << "the paused camera sends no frames to draw";

    preview->btnResumeVideo->click();
    EXPECT_FALSE(f.ConMan->Paused);
    EXPECT_TRUE(f.sbMain->ItemState("CAMERA"));
    EXPECT_EQ(dwyco_script::calls("dwyco_pause_all_channels").at(1).arg("pause"), "0");
    EXPECT_EQ(preview->lblSize->text(), "160x120");
}

struct Busy {
    const char* name;
    // This puts the client into a state where the camera is in use, before the menu item is
    // triggered.
    std::function<void(TfrmKAV2Main&)> arrange;
    const char* warning;
};
void PrintTo(const Busy& b, std::ostream* os) {
    *os << b.name;
}

class CameraSourceBusy : public MainFormVideo, public ::testing::WithParamInterface<Busy> {};

// In every busy state, triggering Camera Source shows one warning. The preview id stays the same
// and no preview or source call reaches the engine.
TEST_P(CameraSourceBusy, WarnsAndLeavesTheCaptureRunning) {
    TfrmKAV2Main& f = showing();
    GetParam().arrange(f);
    const int previewId = f.ConMan->FvideoPreviewID;
    dwyco_script::clearLog();
    dialogs_.answerMessageBox(vcl::mrOk, false, GetParam().warning);
    f.FPreview->CameraSource1->trigger();
    EXPECT_FALSE(f.FPreview->SourceDialogPending);
    EXPECT_FALSE(f.ConMan->CaptureStopWatch);
    EXPECT_EQ(f.ConMan->FvideoPreviewID, previewId);
    EXPECT_THAT(captureSteps(), IsEmpty());
    ASSERT_EQ(dialogs_.messageBoxes().size(), 1u);
    EXPECT_EQ(dialogs_.messageBoxes()[0].icon, vcl::MsgIcon::Warning);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraSourceBusy,
    ::testing::Values(
        Busy{"private chat", [](TfrmKAV2Main& f) { f.FPrivateChats.emplace_back(new TfrmPrivChat(&f)); },
             "You can't change the camera source during a call.\n(The Driver is busy capturing)"},
        Busy{"room", [](TfrmKAV2Main& f) { f.ConMan->ConferenceMode = true; },
             "You can't change the camera source during a call."},
        Busy{"composer",
             [](TfrmKAV2Main&) {
                 ASSERT_TRUE(KAVIOWinMan::ComposeMessage("Echo", "Loopback", EchoUid, -1, "", ""));
             },
             "Camera Source is not available when a Message Composer Window is open."}));

TEST_F(MainFormVideo, CameraSourceStopsTheCaptureShowsTheDriversDialogWithItsPreviewAndRestartsIt) {
    TfrmKAV2Main& f = showing();
    TfrmPreview* preview = f.FPreview;
    // The capture driver lets go once the preview is off.
    dwyco_script::setResult("dwyco_is_capturing_video", 0);
    dwyco_script::clearLog();
    preview->CameraSource1->trigger();
    // The source dialog runs later, so just after the trigger it is still pending and the capture
    // stop is being watched.
    EXPECT_TRUE(preview->SourceDialogPending);
    EXPECT_TRUE(f.ConMan->CaptureStopWatch);

    ASSERT_TRUE(runUntil([&] { return !preview->SourceDialogPending; }));
    // The capture preview is switched off, and the driver's preview is shown around the source
    // dialog. Then the capture preview is switched back on.
    EXPECT_THAT(captureSteps(), ElementsAre("preview 0", "dwyco_preview_on", "dwyco_vfw_source",
                                            "dwyco_preview_off", "preview 1"));
    EXPECT_NE(dwyco_script::calls("dwyco_preview_on")[0].arg("window"), "0") << "the manufacturer panel";
    EXPECT_NE(f.ConMan->FvideoPreviewID, -1);
    EXPECT_FALSE(preview->imgVideo->isHidden());
    // After the dialog, the video image is shown again and the driver's panel is hidden.
    EXPECT_TRUE(preview->pnlManufacturer->isHidden());
}

TEST_F(MainFormVideo, AVideoWindowInARoomStaysATileUntilDoubleClickedToTheFramesOwnSize) {
    TfrmKAV2Main& f = started();
    // Room mode makes each video window a fixed 160x120 tile.
    f.ConMan->ConferenceMode = true;
    TfrmVideoWindow w;
    w.UIId = 5;
    w.ChanId = 3;
    w.show();
    auto* picture = w.findChild<TVideoImage*>("imgVideo");
    const std::vector<unsigned char> frame = twoBands(320, 240, qRgb(255, 0, 0), qRgb(0, 0, 255));
    w.ShowFrame(frame.data(), 320, 240, 3);
    EXPECT_EQ(w.size(), QSize(160, 120));
    ASSERT_EQ(picture->Picture().size(), QSize(160, 120)) << "stretched into the tile";
    // The frame's rows run from bottom to top. So row 10 of the picture shows the top band (blue)
    // and row 110 shows the bottom band (red).
    EXPECT_EQ(picture->Picture().pixel(80, 10), qRgb(0, 0, 255)) << "top band";
    EXPECT_EQ(picture->Picture().pixel(80, 110), qRgb(255, 0, 0)) << "bottom band";
    EXPECT_EQ(f.ConMan->ConferenceMode, true);

    // A double-click switches the window to the frame's own size, and the next frame then sizes it
    // to 320x240.
    QTest::mouseDClick(picture, Qt::LeftButton);
    EXPECT_TRUE(w.ActualSize());
    w.ShowFrame(frame.data(), 320, 240, 3);
    EXPECT_EQ(w.size(), QSize(320, 240));
    EXPECT_EQ(picture->Picture().size(), QSize(320, 240));

    QTest::mouseDClick(picture, Qt::LeftButton);
    EXPECT_FALSE(w.ActualSize());
    // A second double-click clears the picture at once. The next frame is fitted into the tile
    // again.
    EXPECT_TRUE(picture->Picture().isNull()) << "cleared at once";
    w.ShowFrame(frame.data(), 320, 240, 3);
    EXPECT_EQ(w.size(), QSize(160, 120));

    // Outside a room, ActualSize is not consulted and every frame sets the window's size.
    f.ConMan->ConferenceMode = false;
    w.ShowFrame(frame.data(), 320, 240, 3);
    EXPECT_EQ(w.size(), QSize(320, 240)) << "out of the room every frame has its own size";
}

TEST_F(MainFormVideo, DrawVideoFrameFitsOrSizesTheImageThroughTheSharedBitmap) {
    // Building the form creates FrameBitmap, which DrawVideoFrame shares for every image.
    form();
    ASSERT_TRUE(FrameBitmap);
    TVideoImage image;
    image.resize(40, 30);
    const std::vector<unsigned char> frame = twoBands(4, 2, qRgb(255, 0, 0), qRgb(0, 255, 0));

    // With fit on, the 4x2 frame is scaled into the image's 40x30 without resizing the image. The
    // shared bitmap keeps the frame's own 4x2.
    EXPECT_EQ(KAVIOWinMan::DrawVideoFrame(&image, frame.data(), 4, 2, 3, true), 0);
    EXPECT_EQ(image.size(), QSize(40, 30));
    ASSERT_EQ(image.Picture().size(), QSize(40, 30));
    EXPECT_EQ(image.Picture().pixel(20, 2), qRgb(0, 255, 0));
    EXPECT_EQ(image.Picture().pixel(20, 28), qRgb(255, 0, 0));
    EXPECT_EQ(FrameBitmap->size(), QSize(4, 2));

    // With fit off, the image takes the frame's 4x2 size and is set to stretch.
    EXPECT_EQ(KAVIOWinMan::DrawVideoFrame(&image, frame.data(), 4, 2, 3, false), 0);
    EXPECT_EQ(image.size(), QSize(4, 2));
    EXPECT_TRUE(image.Stretch());
    ASSERT_EQ(image.Picture().size(), QSize(4, 2));
    EXPECT_EQ(image.Picture().pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.Picture().pixel(3, 1), qRgb(255, 0, 0));

    // Frames that cannot be drawn leave the image and the shared bitmap as they were.
    const QImage before = image.Picture();
    // The four cases are depth 1, depth 5, width 0 and width 9000. Each returns 0 and leaves the
    // image, its picture and the shared bitmap as they were.
    for (const auto& [w, h, d] : {std::tuple{4, 2, 1}, {4, 2, 5}, {0, 2, 3}, {9000, 2, 3}}) {
        EXPECT_EQ(KAVIOWinMan::DrawVideoFrame(&image, frame.data(), w, h, d, false), 0);
        EXPECT_EQ(image.size(), QSize(4, 2));
        EXPECT_EQ(image.Picture(), before);
        EXPECT_EQ(FrameBitmap->size(), QSize(4, 2));
    }
    // A null buffer or a null image also return 0, without drawing anything.
    EXPECT_EQ(KAVIOWinMan::DrawVideoFrame(&image, nullptr, 4, 2, 3, false), 0);
    EXPECT_EQ(KAVIOWinMan::DrawVideoFrame(nullptr, frame.data(), 4, 2, 3, false), 0);
}

} // namespace
