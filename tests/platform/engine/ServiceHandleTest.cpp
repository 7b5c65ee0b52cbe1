// The service handle: the host sleeps on it and runs the service step when it becomes readable.
// A stream waiting for its next frame is no pending work; the handle wakes the host when the
// frame is due.
#include "EngineFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using engine_test::EngineFixture;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Long enough that a wake-up before it cannot come from scheduling noise.
constexpr int kIntervalMs = 400;
// A generous bound for what is due: a loaded machine may be late, never early.
constexpr int kLateMs = 10000;

std::vector<int> frameUis;
void onFrame(int ui, void*, int, int, int) {
    frameUis.push_back(ui);
}

class EngineServiceHandleTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        frameUis.clear();
        dwyco_set_video_display_callback(onFrame);
        dwyco_script::addCamera({"Test Pattern Camera", "1.0"});
    }
    void TearDown() override {
        dwyco_exit();
        EngineFixture::TearDown();
    }
    // The engine running with the login done and the own preview started; its ui id.
    int startPreview() {
        EXPECT_TRUE(dwyco_init());
        while (service() > 0) {
        }
        EXPECT_EQ(dwyco_start_vfw(0, nullptr, nullptr), 1);
        int ui = -1;
        EXPECT_EQ(dwyco_enable_video_capture_preview(1, &ui), 1);
        return ui;
    }
};

TEST_F(EngineServiceHandleTest, ThereIsNoHandleOutsideInitAndExit) {
    EXPECT_EQ(dwyco_service_handle(), -1);
    ASSERT_TRUE(dwyco_init());
    EXPECT_GE(dwyco_service_handle(), 0);
    dwyco_exit();
    EXPECT_EQ(dwyco_service_handle(), -1);
}

TEST_F(EngineServiceHandleTest, AStreamWaitingForItsFrameIsNotPendingAndTheHandleWakesTheHostWhenItIsDue) {
    dwyco_script::setFrameInterval(kIntervalMs);
    const int ui = startPreview();
    ASSERT_GE(dwyco_service_handle(), 0);

    const auto first = Clock::now();
    EXPECT_EQ(service(), 0) << "the first frame goes out; the next one is not due yet";
    EXPECT_EQ(frameUis, (std::vector<int>{ui}));
    EXPECT_FALSE(handleReadableWithin(kIntervalMs / 2)) << "nothing is due before the frame";
    EXPECT_EQ(service(), 0) << "a step in between delivers nothing and waits no longer";
    EXPECT_EQ(frameUis.size(), 1u);

    ASSERT_TRUE(handleReadableWithin(kLateMs));
    EXPECT_GE(Clock::now() - first, milliseconds(kIntervalMs));
    EXPECT_EQ(service(), 0);
    EXPECT_EQ(frameUis, (std::vector<int>{ui, ui})) << "the due frame goes out at the wake-up";
    EXPECT_FALSE(handleReadableWithin(0)) << "the step took the wake-up: the host can sleep again";

    // Once the preview ends, nothing wakes the host.
    int off = ui;
    ASSERT_EQ(dwyco_enable_video_capture_preview(0, &off), 1);
    EXPECT_EQ(service(), 0);
    EXPECT_FALSE(handleReadableWithin(kIntervalMs * 2));
}

TEST_F(EngineServiceHandleTest, AFrameDueAtEveryStepIsPendingAndKeepsTheHandleReadable) {
    dwyco_script::setFrameInterval(0);
    startPreview();
    EXPECT_GT(service(), 0);
    EXPECT_TRUE(handleReadableWithin(kLateMs));
}

TEST_F(EngineServiceHandleTest, APausedCameraFeedsNoFramesAndLetsTheHostSleepUntilResumed) {
    dwyco_script::setFrameInterval(0);
    const int ui = startPreview();
    EXPECT_GT(service(), 0);
    ASSERT_EQ(frameUis.size(), 1u);

    ASSERT_EQ(dwyco_pause_all_channels(1), 1);
    EXPECT_EQ(service(), 0) << "no frame is due from a paused camera";
    EXPECT_EQ(frameUis.size(), 1u);
    EXPECT_FALSE(handleReadableWithin(kIntervalMs)) << "nothing wakes the host while paused";

    // The preview turned off and on again while paused stays paused.
    int off = ui;
    ASSERT_EQ(dwyco_enable_video_capture_preview(0, &off), 1);
    int again = -1;
    ASSERT_EQ(dwyco_enable_video_capture_preview(1, &again), 1);
    EXPECT_EQ(service(), 0);
    EXPECT_EQ(frameUis.size(), 1u);

    ASSERT_EQ(dwyco_pause_all_channels(0), 1);
    EXPECT_GT(service(), 0) << "resumed, the next frame is due at once";
    EXPECT_EQ(frameUis, (std::vector<int>{ui, again}));
}

} // namespace
