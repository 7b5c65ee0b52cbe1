/*
 * Tests the capture side of TKAV2ConMan against a scripted engine: listing video drivers, applying
 * the saved driver, choosing the capture mode, starting and stopping capture, and the manager's
 * own preview. Each test gets a manager from the fixture's make(), scripts the engine's replies
 * through dwyco_script (cameras, out lists, results), calls one manager method and then checks its
 * callbacks and fields, the recorded engine calls and the exact debug_ lines. Cameras and most
 * Settings are prepared before make(). Between steps, dwyco_script::clearLog() and debug_.clear()
 * empty the call log and the debug lines, so that only() and countOf() see just the next step's
 * calls.
 */
#include "KAVIOConManFixture.h"
#include "kavioVideoDrivers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using conman_test::ConManFixture;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;

class ConManCaptureTest : public ConManFixture {
protected:
    // The drivers as listed: "number name version" each.
    static std::vector<std::string> listed(const TKAV2ConMan& m) {
        std::vector<std::string> out;
        // Reads m.VideoDrivers directly, so the result is what the last listing kept, independent
        // of what OnDriverFound was told.
        for (const TDriver& d : m.VideoDrivers->Drivers)
            out.push_back(std::to_string(d.DriverIndex) + " " + d.DriverName + " " + d.DriverVersion);
        return out;
    }

    // Every camera gets version "2.1", which is why each expected entry ends in " 2.1". The engine
    // numbers cameras by the order given here, starting at 0.
    static void addCameras(const std::vector<std::string>& names) {
        for (const auto& name : names)
            dwyco_script::addCamera({name, "2.1"});
    }
};

// ---- The driver list ---------------------------------------------------------------------------

TEST_F(ConManCaptureTest, BadCamerasAreLeftOutOfTheListUnlessWanted) {
    // Numbers are positions: 0 good, 1..4 bad, 5 good.
    addCameras({"Good Cam", "My sOfTcAm Pro", "vandate virtual camera 2", "   ", "", "Other Cam"});
    // One case per BadCams value, paired with the full listing expected under it.
    struct Case {
        bool badCams;
        std::vector<std::string> drivers;
    };
    // With BadCams off, only positions 0 and 5 survive. With it on, all six are kept, blank names
    // included: "3     2.1" is the number, a space, the three-space name, a space and the version.
    const std::vector<Case> cases = {
        {false, {"0 Good Cam 2.1", "5 Other Cam 2.1"}},
        {true,
         {"0 Good Cam 2.1", "1 My sOfTcAm Pro 2.1", "2 vandate virtual camera 2 2.1", "3     2.1", "4  2.1",
          "5 Other Cam 2.1"}},
    };
    for (const auto& c : cases) {
        Settings->BadCams = c.badCams;
        TKAV2ConMan& m = make();
        std::vector<std::string> found;
        int done = 0;
        // Collects every driver reported across both listings, to compare with what the manager
        // keeps.
        m.OnDriverFound = [&](const std::string& index, const std::string& name, const std::string& version) {
            found.push_back(index + " " + name + " " + version);
        };
        // The sender must be the manager itself. The count shows the event fires once per listing.
        m.OnDriverListDone = [&](TKAV2ConMan* sender) {
            EXPECT_EQ(sender, &m);
            ++done;
        };
        m.VideoDriversListGet();
        m.VideoDriversListGet(); // a second listing replaces the first
        EXPECT_EQ(listed(m), c.drivers) << c.badCams;
        // Each listing reports every kept driver again, while listed(m) holds only one copy. For
        // example, 2 kept drivers give 4 OnDriverFound calls.
        EXPECT_EQ(found.size(), 2 * c.drivers.size());
        EXPECT_EQ(done, 2);
        // Every driver the engine offers is logged, also the ones left out.
        EXPECT_THAT(debug_, Contains("  DRIVER: 1 My sOfTcAm Pro 2.1"));
    }
}

// With the default probes, the version is logged as an empty quoted string and the
// minimum-requirement banner follows. The mode line reads VFW because DX9Mode is off.
TEST_F(ConManCaptureTest, TheListLogsTheDirectXVersionAndTheMode) {
    TKAV2ConMan& m = make();
    m.VideoDriversListGet();
    EXPECT_THAT(debug_, ElementsAre(" ", "VideoDriversListGet Start", "DirectX Version Installed: \"\"",
                                    "======================================================",
                                    "= DIRECTX VERSION DOES NOT MEET MINIMUM REQUIREMENT! =",
                                    "======================================================",
                                    "  Current Mode: VFW", "VideoDriversListGet Finished."));

    debug_.clear();
    // Replacing the probe hooks lets the test choose the reported version and the outcome of the
    // minimum check.
    m.DirectXVersion = [] { return std::string("4.09.00.0904"); };
    // The check passes for any minimum up to 9, so the banner is no longer written, and DX9Mode
    // makes the mode line read DIRECTX.
    m.DirectXVersionAtLeast = [](int minimum) { return minimum <= 9; };
    m.DX9Mode = true;
    m.VideoDriversListGet();
    EXPECT_THAT(debug_,
                ElementsAre(" ", "VideoDriversListGet Start", "DirectX Version Installed: \"4.09.00.0904\"",
                            "  Current Mode: DIRECTX", "VideoDriversListGet Finished."));
}

// Columns are "000" number, "001" name and "002" version. Rows 8 (no version), "x9" (not a number)
// and 99999999999 (beyond int) are dropped. The negative number -2 is kept as it is.
TEST_F(ConManCaptureTest, RowsThatLackAColumnOrANumberAreSkipped) {
    dwyco_script::setOutList("dwyco_get_vfw_drivers", "return",
                             dwyco_script::ListBuilder()
                                 .row()
                                 .text("000", "7")
                                 .text("001", "Cam Seven")
                                 .text("002", "1")
                                 .row()
                                 .text("000", "8")
                                 .text("001", "No Version")
                                 .row()
                                 .text("000", "x9")
                                 .text("001", "Bad Number")
                                 .text("002", "1")
                                 .row()
                                 .text("000", "99999999999")
                                 .text("001", "Too Big")
                                 .text("002", "1")
                                 .row()
                                 .text("000", "-2")
                                 .text("001", "Negative")
                                 .text("002", "3")
                                 .rows());
    TKAV2ConMan& m = make();
    m.VideoDriversListGet();
    // The kept rows stay in the engine's order.
    EXPECT_THAT(listed(m), ElementsAre("7 Cam Seven 1", "-2 Negative 3"));
}

// ---- The saved driver --------------------------------------------------------------------------

TEST_F(ConManCaptureTest, ASavedBadCameraTurnsVideoOffAndRaisesBadCam) {
    // Under the default BadCams off, "USB SoftCam" at number 1 is a bad camera and is left out, so
    // the saved index 1 cannot be found.
    addCameras({"Good Cam", "USB SoftCam"});
    Settings->DriverIndex = 1;
    Settings->NoVideo = false;
    TKAV2ConMan& m = make();
    int badCam = 0;
    // The handler checks that NoVideo is already set when OnBadCam fires.
    m.OnBadCam = [&](TKAV2ConMan* sender) {
        EXPECT_EQ(sender, &m);
        EXPECT_TRUE(Settings->NoVideo) << "video is off before the self view is closed";
        ++badCam;
    };

    m.VideoDriverUpdateSettings();

    EXPECT_EQ(badCam, 1);
    EXPECT_TRUE(Settings->NoVideo);
    // Because the look-up failed, no driver change is sent. The listing holds only the good
    // camera.
    EXPECT_EQ(countOf("dwyco_change_driver"), 0u);
    EXPECT_THAT(listed(m), ElementsAre("0 Good Cam 2.1"));
    // The camera is switched off in the engine after the failed look-up.
    const auto inputs = dwyco_script::calls("dwyco_set_video_input");
    // The first input call still has capture on. The second turns capture off and sets no_video.
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].arg("capture_video"), "1");
    EXPECT_EQ(inputs[1].arg("capture_video"), "0");
    EXPECT_EQ(inputs[1].arg("no_video"), "1");
    // The failed look-up shows up as driver index -1 in the log.
    EXPECT_THAT(debug_, Contains("  cant do dwyco_change_driver, driver index -1"));
    EXPECT_EQ(debug_.back(), "VideoDriverUpdateSettings Finished.");

    // With bad cameras wanted the same driver is taken.
    Settings->BadCams = true;
    Settings->NoVideo = false;
    // Emptying the list forces a fresh listing, because a filled list is not fetched again.
    // Without this, the new BadCams value would not be applied.
    m.VideoDrivers->Drivers.Clear();
    dwyco_script::clearLog();
    m.VideoDriverUpdateSettings();
    // OnBadCam is not raised again, and the kept driver 1 is sent to the engine.
    EXPECT_EQ(badCam, 1);
    EXPECT_FALSE(Settings->NoVideo);
    EXPECT_EQ(only("dwyco_change_driver").arg("index"), "1");
}

TEST_F(ConManCaptureTest, AMissingDriverIsABadCameraToo) {
    addCameras({"Good Cam"});
    // Only number 0 exists, so number 3 is not found and is handled the same way as a bad camera.
    Settings->DriverIndex = 3;
    TKAV2ConMan& m = make();
    int badCam = 0;
    m.OnBadCam = [&](TKAV2ConMan*) { ++badCam; };
    m.VideoDriverUpdateSettings();
    EXPECT_EQ(badCam, 1);
    EXPECT_TRUE(Settings->NoVideo);
}

// The rows are numbered 4 then 0, so the saved number 0 sits at position 1. The driver is chosen
// by its number.
TEST_F(ConManCaptureTest, TheDriverIsFoundByItsNumberNotItsPosition) {
    dwyco_script::setOutList("dwyco_get_vfw_drivers", "return",
                             dwyco_script::ListBuilder()
                                 .row()
                                 .text("000", "4")
                                 .text("001", "Four")
                                 .text("002", "1")
                                 .row()
                                 .text("000", "0")
                                 .text("001", "Zero")
                                 .text("002", "1")
                                 .rows());
    Settings->DriverIndex = 0;
    TKAV2ConMan& m = make();
    m.VideoDriverUpdateSettings();
    EXPECT_EQ(only("dwyco_change_driver").arg("index"), "0");
    EXPECT_THAT(debug_, Contains("  dwyco_change_driver(0)"));
    // The position line names whatever sits at that position; it is written only when the
    // list was there before.
    EXPECT_THAT(debug_, Not(Contains("  Changing to Driver index: 0 Driver: Four")));
    debug_.clear();
    // The second call finds the list already filled. It writes the position line, which names
    // position 0's entry "Four", and does not fetch the drivers again.
    m.VideoDriverUpdateSettings();
    EXPECT_THAT(debug_, Contains("  Changing to Driver index: 0 Driver: Four"));
    EXPECT_EQ(countOf("dwyco_get_vfw_drivers"), 1u) << "a filled list is not fetched again";
}

TEST_F(ConManCaptureTest, TheModeIsGivenToTheEngineOnlyWhenItChanged) {
    addCameras({"Good Cam"});
    TKAV2ConMan& m = make();
    // Keeps only the two calls that carry the mode and start capture, in order.
    auto engineCalls = [] {
        std::vector<std::string> out;
        for (const auto& name : callNames())
            if (name == "dwyco_set_external_video" || name == "dwyco_start_vfw")
                out.push_back(name);
        return out;
    };

    // VFW wanted, VFW given before, capture not started: start it.
    m.VideoDriverUpdateSettings();
    EXPECT_THAT(engineCalls(), ElementsAre("dwyco_start_vfw"));
    EXPECT_TRUE(m.CaptureStarted);
    EXPECT_TRUE(m.VfwStarted);

    // Nothing changed: nothing to do.
    dwyco_script::clearLog();
    m.VideoDriverUpdateSettings();
    EXPECT_THAT(engineCalls(), ElementsAre());

    // DirectX wanted: the mode goes to the engine and capture starts anew.
    Settings->VideoDX9Mode = true;
    dwyco_script::clearLog();
    debug_.clear();
    m.VideoDriverUpdateSettings();
    // A mode change sends the mode first and then starts capture again.
    EXPECT_THAT(engineCalls(), ElementsAre("dwyco_set_external_video", "dwyco_start_vfw"));
    EXPECT_EQ(only("dwyco_set_external_video").arg("on"), "1");
    // ExternalVideoMode records the value that was sent, and DX9Mode follows the setting.
    EXPECT_EQ(m.ExternalVideoMode, 1);
    EXPECT_TRUE(m.DX9Mode);
    EXPECT_THAT(debug_, Contains("  Setting DirectX Mode: dwyco_set_external_video(1)"));

    // With video off only the camera mode is given.
    Settings->NoVideo = true;
    dwyco_script::clearLog();
    debug_.clear();
    m.VideoDriverUpdateSettings();
    // With NoVideo, neither the mode call nor capture start happens; only the camera mode goes to
    // the engine.
    EXPECT_THAT(callNames(), ElementsAre("dwyco_set_video_input"));
    EXPECT_THAT(debug_, ElementsAre("", "VideoDriverUpdateSettings Start",
                                    "  VideoDriverUpdateSettings - Updating for Driver Index: 0",
                                    "  VideoDriverUpdateCameraMode Start",
                                    "    dwyco_set_video_input(\"\",0,0,0,1,0,0)",
                                    "  VideoDriverUpdateCameraMode End"));
    // The device name is empty and device_index is 0, as the single call records.
    const auto input = only("dwyco_set_video_input");
    EXPECT_EQ(input.arg("device"), "");
    EXPECT_EQ(input.arg("device_index"), "0");
}

TEST_F(ConManCaptureTest, ChangeSettingsAppliesTheDriverOnlyWhenAsked) {
    addCameras({"Good Cam"});
    TKAV2ConMan& m = make();
    // Without the driver flag, neither the driver nor the video input is touched.
    m.ChangeSettings(false);
    EXPECT_EQ(countOf("dwyco_change_driver"), 0u);
    EXPECT_EQ(countOf("dwyco_set_video_input"), 0u);

    dwyco_script::clearLog();
    m.ChangeSettings(true);
    EXPECT_EQ(only("dwyco_change_driver").arg("index"), "0");
    // The driver is applied between the frame mode and the rate tweaks.
    const auto names = callNames();
    // Returns the position of the first call with that name, or names.size() when the call is
    // absent, so a missing call cannot satisfy both checks.
    const auto at = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) - names.begin();
    };
    EXPECT_LT(at("dwyco_set_moron_dork_mode"), at("dwyco_change_driver"));
    EXPECT_LT(at("dwyco_change_driver"), at("dwyco_set_rate_tweaks"));
}

TEST_F(ConManCaptureTest, TheBusyCursorIsRestoredAlsoWhenAHandlerThrows) {
    // "SoftCam" is a bad camera, so the update raises OnBadCam, and the handler throws.
    addCameras({"SoftCam"});
    TKAV2ConMan& m = make();
    std::vector<bool> cursor;
    // Records each show and restore, in order.
    m.ShowBusyCursor = [&](bool busy) { cursor.push_back(busy); };
    m.OnBadCam = [](TKAV2ConMan*) { throw std::runtime_error("window gone"); };
    EXPECT_THROW(m.VideoDriverUpdateSettings(), std::runtime_error);
    // The update and the listing inside it each show it and restore it.
    EXPECT_THAT(cursor, ElementsAre(true, true, false, false));
}

TEST_F(ConManCaptureTest, TheDriverListIsDoneOnlyAfterTheCursorIsBack) {
    addCameras({"Cam A"});
    TKAV2ConMan& m = make();
    bool busy = false;
    m.ShowBusyCursor = [&](bool b) { busy = b; };
    bool busyAtDone = true;
    // Records whether the cursor was still busy when the done event fired.
    m.OnDriverListDone = [&](TKAV2ConMan*) { busyAtDone = busy; };
    m.VideoDriversListGet();
    EXPECT_FALSE(busyAtDone);
}

// ---- Capture start and stop ---------------------------------------------------------------------

TEST_F(ConManCaptureTest, StartingTwiceStartsOnceAndStoppingTwiceStopsOnce) {
    addCameras({"Cam A", "Cam B"});
    Settings->DriverIndex = 1;
    TKAV2ConMan& m = make();
    int window = 0;
    // Initialize must succeed. The log is cleared afterwards so that only the SetVFW calls are
    // counted.
    ASSERT_TRUE(m.Initialize(true, &window));
    dwyco_script::clearLog();
    debug_.clear();

    m.SetVFW(true);
    // The repeated start makes no engine call, so only() still finds exactly one.
    m.SetVFW(true);
    EXPECT_EQ(only("dwyco_start_vfw").arg("index"), "1");
    // The window given to Initialize is passed as both the main and the client window.
    EXPECT_EQ(only("dwyco_start_vfw").arg("main_window"), dwyco_script::ptr(&window));
    EXPECT_EQ(only("dwyco_start_vfw").arg("client_window"), dwyco_script::ptr(&window));
    EXPECT_TRUE(m.VfwStarted);

    m.SetVFW(false);
    m.SetVFW(false);
    EXPECT_EQ(countOf("dwyco_shutdown_vfw"), 1u);
    EXPECT_FALSE(m.VfwStarted);

    // A real start or stop writes its banner, the steps and a Finished line with a longer rule. An
    // already-on or already-off call stops after its notice, with no Finished line.
    EXPECT_THAT(debug_, ElementsAreArray(std::vector<std::string>{
                            "=======================", "Video For Windows Start", "  Starting VFW",
                            "  VFW Started", "Video For Windows Finished.", "===========================",
                            "=======================", "Video For Windows Start", "  VFW Already ON",
                            "=======================", "Video For Windows Start", "  Shutting down VFW",
                            "  VFW Shut Down", "Video For Windows Finished.", "===========================",
                            "=======================", "Video For Windows Start", "  VFW Already OFF"}));
}

TEST_F(ConManCaptureTest, SetVideoModeRestartsCaptureAndListsTheDrivers) {
    addCameras({"Cam A"});
    TKAV2ConMan& m = make();
    m.VfwStarted = true; // restarted whatever it was

    m.SetVideoMode(true);

    EXPECT_TRUE(m.DX9Mode);
    EXPECT_TRUE(Settings->VideoDX9Mode);
    EXPECT_TRUE(m.CaptureStarted);
    EXPECT_TRUE(m.VfwStarted);
    // Order matters: send the mode, start capture, then list the drivers and release the engine's
    // list.
    EXPECT_THAT(callNames(), ElementsAre("dwyco_set_external_video", "dwyco_start_vfw",
                                         "dwyco_get_vfw_drivers", "dwyco_list_release"));
    EXPECT_EQ(only("dwyco_set_external_video").arg("on"), "1");
    // Every call begins the log with an empty line.
    EXPECT_EQ(debug_[0], "");
    EXPECT_EQ(debug_[1], "Changed Flag to DIRECTX Mode: dwyco_set_external_video(1)");
    EXPECT_THAT(listed(m), ElementsAre("0 Cam A 2.1"));

    debug_.clear();
    dwyco_script::clearLog();
    m.SetVideoMode(false);
    EXPECT_FALSE(Settings->VideoDX9Mode);
    // Turning the mode off sends 0 and clears the saved setting.
    EXPECT_EQ(only("dwyco_set_external_video").arg("on"), "0");
    EXPECT_EQ(debug_[1], "Changed Flag to VFW Mode: dwyco_set_external_video(0)");
}

TEST_F(ConManCaptureTest, SwitchingCaptureOffClearsTheStartedFlags) {
    TKAV2ConMan& m = make();
    m.VfwStarted = m.CaptureStarted = true;
    // Enabling leaves the started flags as they were. Disabling clears both, with no engine call.
    m.SetCaptureEnabled(true);
    EXPECT_TRUE(m.CaptureEnabled);
    EXPECT_TRUE(m.VfwStarted);
    m.SetCaptureEnabled(false);
    EXPECT_FALSE(m.CaptureEnabled);
    EXPECT_FALSE(m.VfwStarted);
    EXPECT_FALSE(m.CaptureStarted);
    EXPECT_THAT(callNames(), ElementsAre()) << "the engine is not told";
}

TEST_F(ConManCaptureTest, DriverDialogsAndWindowPreviewReturnTheEnginesResults) {
    addCameras({"Cam A"});
    TKAV2ConMan& m = make();
    // Before capture starts, the dialog returns 0 without asking the engine. After SetVFW(true),
    // the engine's results pass through.
    EXPECT_EQ(m.ShowVfwFormatDialog(), 0) << "no capture running";
    m.SetVFW(true);
    EXPECT_EQ(m.ShowVfwFormatDialog(), 1);
    EXPECT_EQ(m.ShowVfwSourceDialog(), 1);
    int window = 0;
    EXPECT_EQ(m.VfwPreviewOn(&window), 1);
    EXPECT_EQ(only("dwyco_preview_on").arg("window"), dwyco_script::ptr(&window));
    EXPECT_EQ(m.VfwPreviewOff(), 1);
    // Scripting the engine's result to 0 shows the value is passed on, not fixed by the manager.
    dwyco_script::setResult("dwyco_vfw_source", 0);
    EXPECT_EQ(m.ShowVfwSourceDialog(), 0);
}

// ---- The own preview ---------------------------------------------------------------------------

TEST_F(ConManCaptureTest, PreviewOnWhileOneIsHeldMakesNoEngineCall) {
    addCameras({"Cam A"});
    TKAV2ConMan& m = make();
    // Updating the settings starts capture first, so the preview can be granted.
    m.VideoDriverUpdateSettings();
    dwyco_script::clearLog();
    debug_.clear();

    m.VideoPreviewSet(true);
    // The preview ID comes from the engine, and -1 means no preview is held.
    const int id = m.FvideoPreviewID;
    ASSERT_NE(id, -1);
    EXPECT_TRUE(m.CaptureEnabled);
    EXPECT_EQ(only("dwyco_enable_video_capture_preview").arg("on"), "1");
    const std::string ids = std::to_string(id);
    EXPECT_THAT(debug_,
                ElementsAre("", "VideoPreviewSet Start - Turning ON, Current ID: -1",
                            "  VideoPreviewSet: Turning ON preview, "
                            "dwyco_enable_video_capture_preview(1, FvideoPreviewID)",
                            "  Preview set OK: New VideoPreviewID: " + ids, "VideoPreviewSet Finished."));

    dwyco_script::clearLog();
    debug_.clear();
    // CaptureStopWatch adds the "Looking for capture to stop" lines to the log.
    m.CaptureStopWatch = true;
    m.VideoPreviewSet(true);
    // A second ON while an ID is held makes no engine call and keeps the ID.
    EXPECT_THAT(callNames(), ElementsAre());
    EXPECT_EQ(m.FvideoPreviewID, id);
    EXPECT_THAT(debug_, ElementsAre("", "VideoPreviewSet Start - Turning ON, Current ID: " + ids,
                                    "  Info: Looking for capture to stop.", "  ALREADY ON - EXITING !"));

    debug_.clear();
    // OFF sends 0 to the engine and resets the ID to -1. With the watch on, the stop notice is
    // logged before and after the engine call.
    m.VideoPreviewSet(false);
    EXPECT_EQ(m.FvideoPreviewID, -1);
    EXPECT_EQ(only("dwyco_enable_video_capture_preview").arg("on"), "0");
    EXPECT_THAT(debug_, ElementsAre("", "VideoPreviewSet Start - Turning OFF, Current ID: " + ids,
                                    "  Info: Looking for capture to stop.",
                                    "  VideoPreviewSet: Set OFF For VideoPreviewID: " + ids +
                                        " - dwyco_enable_video_capture_preview(0, " + ids + ")",
                                    "  Info: Looking for capture to stop.", "VideoPreviewSet Finished."));

    dwyco_script::clearLog();
    debug_.clear();
    // OFF with no ID held makes no call and ends the log with the already-off notice.
    m.VideoPreviewSet(false);
    EXPECT_THAT(callNames(), ElementsAre());
    EXPECT_EQ(debug_.back(), "  ALREADY OFF");
}

TEST_F(ConManCaptureTest, APreviewTheEngineRefusesIsLoggedAsAnError) {
    TKAV2ConMan& m = make(); // no camera: the engine gives no preview
    // A refused preview leaves the ID at -1 and logs an error instead of the success line.
    m.VideoPreviewSet(true);
    EXPECT_EQ(m.FvideoPreviewID, -1);
    EXPECT_THAT(debug_, Contains("  ERROR: VideoPreviewID: -1"));
    EXPECT_THAT(debug_, Not(Contains(::testing::HasSubstr("Preview set OK"))));
}

} // namespace
