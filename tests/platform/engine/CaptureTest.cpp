/*
 * Covers the test-pattern camera preview, the autoupdate check and download, and external
 * networks' state and pals. onFrame keeps the ui of every frame and the bytes of the last row
 * handed over; the other callbacks log strings into events. The fixture clears both, sets the
 * frame interval to zero and registers the frame callback before each test.
 */
#include "EngineFixture.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using engine_test::EngineFixture;

namespace {

std::vector<int> frameUis;
std::string lastRow;
std::vector<std::string> events;

void onFrame(int ui, void* pixels, int cols, int rows, int depth) {
    frameUis.push_back(ui);
    const size_t stride = static_cast<size_t>(cols) * depth;
    // The last row begins at stride * (rows - 1) and holds stride = cols * depth bytes.
    lastRow.assign(static_cast<const char*>(pixels) + stride * (rows - 1), stride);
}
void onUpdateStatus(int status, const char* text) {
    events.push_back("status:" + std::to_string(status) + ":" + text);
}
void onProgress(void*, const char*, int percent) {
    events.push_back("progress:" + std::to_string(percent));
}
void onDone(int result) {
    events.push_back("done:" + std::to_string(result));
}
void onEim(int network, const char* text, int status) {
    events.push_back("eim:" + std::to_string(network) + ":" + text + ":" + std::to_string(status));
}

class EngineCaptureTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        frameUis.clear();
        events.clear();
        dwyco_script::setFrameInterval(0);
        dwyco_set_video_display_callback(onFrame);
    }
};

TEST_F(EngineCaptureTest, TheTestPatternCameraFeedsThePreviewUnderItsOwnUiId) {
    // The camera is added to the script world before drivers are listed, so the list has this one
    // row.
    dwyco_script::addCamera({"Test Pattern Camera", "1.0"});
    DWYCO_LIST drivers = dwyco_get_vfw_drivers();
    ASSERT_EQ(rows(drivers), 1);
    // Column "000" holds the driver's index, "001" its name and "002" its version.
    EXPECT_EQ(text(drivers, 0, "000"), "0");
    EXPECT_EQ(text(drivers, 0, "001"), "Test Pattern Camera");
    EXPECT_EQ(text(drivers, 0, "002"), "1.0");
    dwyco_list_release(drivers);
    // Only index 0 exists, so changing to driver 1 returns 0 and to driver 0 returns 1.
    EXPECT_EQ(dwyco_change_driver(1), 0);
    EXPECT_EQ(dwyco_change_driver(0), 1);

    EXPECT_EQ(dwyco_is_capturing_video(), 0);
    ASSERT_EQ(dwyco_start_vfw(0, nullptr, nullptr), 1);
    EXPECT_EQ(dwyco_is_capturing_video(), 0) << "nothing takes the frames yet";
    int ui = -1;
    // The preview gives back its own ui id through the out pointer; capturing reads 1 only once
    // the preview takes frames.
    ASSERT_EQ(dwyco_enable_video_capture_preview(1, &ui), 1);
    ASSERT_GE(ui, 0);
    EXPECT_EQ(dwyco_is_capturing_video(), 1);
    EXPECT_THAT(frameUis, IsEmpty());
    service();
    service();
    // Each of the two steps delivers one frame, both under the preview's ui.
    EXPECT_EQ(frameUis, (std::vector<int>{ui, ui}));
    // Byte 2 of the row is the red value of its first pixel, in the B,G,R order that CallTest's
    // pixel() reads.
    EXPECT_EQ(static_cast<unsigned char>(lastRow[2]), 255) << "the top line is red";

    // The preview is turned off by passing its own ui id back.
    int off = ui;
    EXPECT_EQ(dwyco_enable_video_capture_preview(0, &off), 1);
    EXPECT_EQ(dwyco_is_capturing_video(), 0) << "the capture stops with the preview";
    EXPECT_EQ(service(), 0);
    EXPECT_EQ(frameUis.size(), 2u);
    EXPECT_EQ(dwyco_is_capturing_video(), 0) << "the camera is let go with the preview";
    EXPECT_EQ(dwyco_shutdown_vfw(), 1);
    EXPECT_EQ(dwyco_is_capturing_video(), 0);
}

TEST_F(EngineCaptureTest, WithoutACameraThereIsNoPreview) {
    int ui = -1;
    // In an empty world there is no camera, so start and preview both return 0 and ui keeps its
    // -1.
    EXPECT_EQ(dwyco_start_vfw(0, nullptr, nullptr), 0);
    EXPECT_EQ(dwyco_enable_video_capture_preview(1, &ui), 0);
    EXPECT_EQ(ui, -1);
}

TEST_F(EngineCaptureTest, UpdateChecksAndDownloadsFollowTheUpdateServer) {
    // The script's update server offers the values 2, a text and 3. The status callback is
    // expected to report the 2 and the text, and the finished download to report done:3.
    dwyco_script::setUpdate({2, "Version 8 is out", 3});
    dwyco_setup_autoupdate("kavio5", "cdcdll.dll", 0, 0);
    dwyco_set_autoupdate_status_callback(onUpdateStatus);
    service();
    EXPECT_EQ(events, (std::vector<std::string>{"status:2:Version 8 is out"}));
    events.clear();
    dwyco_start_autoupdate_download(onProgress, nullptr, onDone);
    // Six steps take the download through progress 0, 25, 50 and 75 and then the done callback.
    for (int i = 0; i < 6; ++i)
        service();
    EXPECT_EQ(events, (std::vector<std::string>{"progress:0", "progress:25", "progress:50", "progress:75",
                                                "done:3"}));

    events.clear();
    dwyco_start_autoupdate_download(onProgress, nullptr, onDone);
    service();
    // Aborting after the first step returns 1, and the remaining steps report neither progress nor
    // done.
    EXPECT_EQ(dwyco_abort_autoupdate_download(), 1);
    for (int i = 0; i < 3; ++i)
        service();
    EXPECT_EQ(events, (std::vector<std::string>{"progress:0"})) << "an aborted download ends quietly";
}

TEST_F(EngineCaptureTest, ExternalNetworksReportTheirStateAndKeepTheirPals) {
    ASSERT_TRUE(dwyco_init());
    // Both starts return 1; their failures arrive later through onEim, on the next service step.
    EXPECT_EQ(dwyco_eim_start(DWYCO_EIM_MSN, onEim), 1);
    dwyco_eim_set_acct_info(DWYCO_EIM_ICQ, "12345", "secret");
    // Scripted runs name no gateway library, so no network can start.
    EXPECT_EQ(dwyco_eim_start(DWYCO_EIM_ICQ, onEim), 1);
    service();
    EXPECT_EQ(events,
              (std::vector<std::string>{"eim:3:Login failed:0", "eim:1:No gateway library is set:0"}));
    // The recorded calls of dwyco_eim_set_acct_info must not contain the account password text.
    for (const auto& c : dwyco_script::calls("dwyco_eim_set_acct_info"))
        EXPECT_THAT(c.text(), Not(HasSubstr("secret")));

    dwyco_eim_pal_add(DWYCO_EIM_ICQ, "777", 3, "Seven", 5);
    DWYCO_LIST pals = dwyco_pal_get_list();
    ASSERT_EQ(rows(pals), 1);
    // Column "" reads the whole element, which is the pal's id on that network.
    const std::string pal = text(pals, 0, "");
    dwyco_list_release(pals);
    EXPECT_EQ(dwyco_pal_type(pal.data(), 10), DWYCO_EIM_ICQ);
    // Only bit 0 of the status is checked; it stays clear while the pal's network is not
    // connected.
    EXPECT_EQ(dwyco_uid_status(pal.data(), 10) & 1, 0) << "offline while its network is not connected";
    int cant = -1;
    DWYCO_LIST info = dwyco_uid_to_info(pal.data(), 10, &cant);
    EXPECT_EQ(text(info, 0, "000"), "Seven");
    dwyco_list_release(info);
    EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_ICQ), 0);
}

} // namespace
