// Video capture of the connection manager: capture mode, Video for Windows start and stop,
// the capture driver list, the saved driver and the own preview.
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "kavioEngineList.h"
#include "kavioVideoDrivers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

// Drives the engine's video capture from the client settings. A mode change sets the engine's
// external-video flag, forces a Video for Windows start through SetVFW and fetches the driver list
// again. VideoDriverUpdateSettings does the same from the saved settings, then picks the saved
// driver, or turns video off and raises OnBadCam when that driver is gone. VfwStarted,
// CaptureStarted and ExternalVideoMode are shared flags: clearing VfwStarted is what lets SetVFW
// start again, and SetCaptureEnabled(false) clears both start flags so the next settings update
// restarts capture. Methods that read the settings throw std::logic_error when the global settings
// object is absent.
TKAV2Settings& settings() {
    if (!Settings)
        throw std::logic_error("the connection manager needs the settings object");
    return *Settings;
}

std::string upperCase(std::string s) {
    // The lambda takes unsigned char because std::toupper is undefined for negative char values
    // other than EOF.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Cameras that show nothing useful (virtual or broken drivers), unless the user wants them.
bool isBadCamera(const std::string& name) {
    const std::string upper = upperCase(name);
    if (upper.find("VANDATE VIRTUAL CAMERA") != std::string::npos ||
        upper.find("SOFTCAM") != std::string::npos)
        return true;
    // Besides the two named drivers, an empty name or one made only of spaces counts as bad, since
    // find_first_not_of then finds nothing.
    return name.find_first_not_of(' ') == std::string::npos;
}

// Shows the busy cursor while it lives, through the window layer's hook.
class BusyCursor {
public:
    // Calls the hook with true at once and with false on destruction; an empty hook makes both
    // steps no-ops, so a window layer without one still works.
    explicit BusyCursor(const std::function<void(bool)>& show) : show_(show) {
        if (show_)
            show_(true);
    }
    // Any exception from the hook is swallowed, because one escaping a destructor during unwinding
    // would end the program.
    ~BusyCursor() {
        try {
            if (show_)
                show_(false);
        } catch (...) {
            // A cursor left busy is no reason to lose the capture state.
        }
    }
    // Not copyable, so each switch-on is switched off exactly once.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    std::function<void(bool)> show_;
};

} // namespace

// VfwStarted is cleared first so that SetVFW(true) does not stop at its already-on check and
// really starts capture in the new mode; the driver list is then fetched again under that mode.
void TKAV2ConMan::SetVideoMode(bool DirectX) {
    DX9Mode = DirectX;
    settings().VideoDX9Mode = DirectX;
    DebugLog("");
    if (DirectX) {
        DebugLog("Changed Flag to DIRECTX Mode: dwyco_set_external_video(1)");
        dwyco_set_external_video(1);
    } else {
        DebugLog("Changed Flag to VFW Mode: dwyco_set_external_video(0)");
        dwyco_set_external_video(0);
    }
    VfwStarted = false;
    CaptureStarted = false;
    SetVFW(true);
    CaptureStarted = true;
    VideoDriversListGet();
}

// A start while on, or a stop while off, logs and returns without calling the engine or writing
// the closing log lines. A start uses the saved DriverIndex and passes the application window as
// both window arguments.
void TKAV2ConMan::SetVFW(bool Value) {
    DebugLog("=======================");
    DebugLog("Video For Windows Start");
    if (Value) {
        if (VfwStarted) {
            DebugLog("  VFW Already ON");
            return;
        }
        DebugLog("  Starting VFW");
        dwyco_start_vfw(settings().DriverIndex, appWindow_, appWindow_);
        VfwStarted = true;
        DebugLog("  VFW Started");
    } else {
        if (!VfwStarted) {
            DebugLog("  VFW Already OFF");
            return;
        }
        DebugLog("  Shutting down VFW");
        dwyco_shutdown_vfw();
        VfwStarted = false;
        DebugLog("  VFW Shut Down");
    }
    DebugLog("Video For Windows Finished.");
    DebugLog("===========================");
}

void TKAV2ConMan::VideoDriversListGet() {
    const TKAV2Settings& s = settings();
    DebugLog(" ");
    DebugLog("VideoDriversListGet Start");
    // A missing version hook logs an empty version, and a missing minimum-version hook counts as
    // failing the check, so the warning is logged; the driver scan goes on either way.
    DebugLog("DirectX Version Installed: \"" + (DirectXVersion ? DirectXVersion() : std::string()) + "\"");
    if (!(DirectXVersionAtLeast && DirectXVersionAtLeast(8))) {
        DebugLog("======================================================");
        DebugLog("= DIRECTX VERSION DOES NOT MEET MINIMUM REQUIREMENT! =");
        DebugLog("======================================================");
    }
    DebugLog(DX9Mode ? "  Current Mode: DIRECTX" : "  Current Mode: VFW");
    // Emptied before the scan, so drivers that are filtered out or gone disappear, and
    // OnDriverFound fires only for this scan's drivers.
    VideoDrivers->Drivers.Clear();
    {
        // The list is released and the cursor restored before the list is announced as done.
        BusyCursor busy(ShowBusyCursor);
        const TkavioEngineList list(dwyco_get_vfw_drivers());
        for (int row = 0; row < list.Rows(); ++row) {
            const auto number = list.Text(row, "000");
            const auto name = list.Text(row, "001");
            const auto version = list.Text(row, "002");
            // A row missing any of the three text columns is skipped before it is logged; a row
            // whose number column does not parse or lies outside the int32 range is logged but not
            // added, since DriverIndex is int32.
            if (!number || !name || !version)
                continue;
            DebugLog("  DRIVER: " + *number + " " + *name + " " + *version);
            const auto index = list.Number(row, "000");
            if (!index || *index < INT32_MIN || *index > INT32_MAX)
                continue;
            if (!s.BadCams && isBadCamera(*name))
                continue;
            TDriver& d = VideoDrivers->Drivers.Add();
            d.DriverName = *name;
            d.DriverIndex = static_cast<int32_t>(*index);
            d.DriverVersion = *version;
            // The index goes out as decimal text, e.g. driver index 2 as "2".
            if (OnDriverFound)
                OnDriverFound(std::to_string(d.DriverIndex), d.DriverName, d.DriverVersion);
        }
    }
    // Fires after the busy cursor is restored, even when no driver was added.
    if (OnDriverListDone)
        OnDriverListDone(this);
    DebugLog("VideoDriversListGet Finished.");
}

// The capture and no-video flags are always opposite: NoVideo true sends ("",0,0,0,1,0,0), and
// false sends ("",0,0,1,0,0,0).
void TKAV2ConMan::VideoDriverUpdateCameraMode() {
    const bool noVideo = settings().NoVideo;
    const int capture = noVideo ? 0 : 1;
    const int none = noVideo ? 1 : 0;
    DebugLog("  VideoDriverUpdateCameraMode Start");
    DebugLog("    dwyco_set_video_input(\"\",0,0," + std::to_string(capture) + "," + std::to_string(none) +
             ",0,0)");
    dwyco_set_video_input("", 0, 0, capture, none, 0, 0);
    DebugLog("  VideoDriverUpdateCameraMode End");
}

// With NoVideo set, only the camera mode is sent; capture is neither started nor stopped.
void TKAV2ConMan::VideoDriverUpdateSettings() {
    TKAV2Settings& s = settings();
    BusyCursor busy(ShowBusyCursor);
    DebugLog("");
    DebugLog("VideoDriverUpdateSettings Start");
    DebugLog("  VideoDriverUpdateSettings - Updating for Driver Index: " + std::to_string(s.DriverIndex));
    DX9Mode = s.VideoDX9Mode;
    if (s.NoVideo) {
        VideoDriverUpdateCameraMode();
        return;
    }

    // ExternalVideoMode caches the flag last sent here. The engine is told, and capture restarted,
    // only when the saved mode differs; otherwise capture is merely started if nothing has started
    // it since SetCaptureEnabled(false) or launch.
    const int32_t mode = DX9Mode ? 1 : 0;
    if (mode != ExternalVideoMode) {
        DebugLog(DX9Mode ? "  Setting DirectX Mode: dwyco_set_external_video(1)"
                         : "  Setting VFW Mode: dwyco_set_external_video(0)");
        dwyco_set_external_video(mode);
        ExternalVideoMode = mode;
        CaptureStarted = false;
        VfwStarted = false;
        SetVFW(true);
        CaptureStarted = true;
    } else if (!CaptureStarted) {
        SetVFW(true);
        CaptureStarted = true;
    }
    VideoDriverUpdateCameraMode();

    TDrivers& drivers = VideoDrivers->Drivers;
    // This lookup only feeds the log line; the driver actually used comes from FindDriverIndex
    // below.
    if (const TDriver* atPosition = drivers.GetItem(s.DriverIndex))
        DebugLog("  Changing to Driver index: " + std::to_string(s.DriverIndex) +
                 " Driver: " + atPosition->DriverName);
    // An empty list is fetched first, so the saved driver can still be found, e.g. on the first
    // update.
    if (drivers.Empty())
        VideoDriversListGet();
    if (const TDriver* found = drivers.FindDriverIndex(s.DriverIndex)) {
        DebugLog("  dwyco_change_driver(" + std::to_string(found->DriverIndex) + ")");
        dwyco_change_driver(found->DriverIndex);
    } else {
        // NoVideo is written back into the settings, so video stays off in later updates until it
        // is cleared; the engine is switched to no capture before OnBadCam fires.
        DebugLog("  cant do dwyco_change_driver, driver index -1");
        s.NoVideo = true;
        VideoDriverUpdateCameraMode();
        if (OnBadCam)
            OnBadCam(this);
    }
    DebugLog("VideoDriverUpdateSettings Finished.");
}

// A FvideoPreviewID of -1 means no preview; when turning on, the engine writes the new id through
// the pointer.
void TKAV2ConMan::VideoPreviewSet(bool On) {
    DebugLog("");
    DebugLog(std::string(On ? "VideoPreviewSet Start - Turning ON, Current ID: "
                            : "VideoPreviewSet Start - Turning OFF, Current ID: ") +
             std::to_string(FvideoPreviewID));
    if (CaptureStopWatch)
        DebugLog("  Info: Looking for capture to stop.");
    if (On) {
        if (FvideoPreviewID != -1) {
            DebugLog("  ALREADY ON - EXITING !");
            return;
        }
        DebugLog(
            "  VideoPreviewSet: Turning ON preview, dwyco_enable_video_capture_preview(1, FvideoPreviewID)");
        dwyco_enable_video_capture_preview(1, &FvideoPreviewID);
        // A failed start leaves the id at -1 and is only logged; CaptureEnabled is still set, and
        // the next call with true tries again.
        if (FvideoPreviewID == -1) {
            DebugLog("  ***************************");
            DebugLog("  ERROR: VideoPreviewID: " + std::to_string(FvideoPreviewID));
            DebugLog("  ***************************");
        } else {
            DebugLog("  Preview set OK: New VideoPreviewID: " + std::to_string(FvideoPreviewID));
        }
        CaptureEnabled = true;
    } else {
        if (FvideoPreviewID == -1) {
            DebugLog("  ALREADY OFF");
            return;
        }
        const std::string id = std::to_string(FvideoPreviewID);
        DebugLog("  VideoPreviewSet: Set OFF For VideoPreviewID: " + id +
                 " - dwyco_enable_video_capture_preview(0, " + id + ")");
        dwyco_enable_video_capture_preview(0, &FvideoPreviewID);
        // Reset to -1 whatever the engine did with the id, so a later turn-on is not refused as
        // already on.
        FvideoPreviewID = -1;
    }
    if (CaptureStopWatch)
        DebugLog("  Info: Looking for capture to stop.");
    DebugLog("VideoPreviewSet Finished.");
}

// Only the start flags are reset; the engine's capture is not shut down here, and the next
// VideoDriverUpdateSettings starts it again.
void TKAV2ConMan::SetCaptureEnabled(bool Value) {
    CaptureEnabled = Value;
    if (!Value) {
        CaptureStarted = false;
        VfwStarted = false;
    }
}

int TKAV2ConMan::ShowVfwFormatDialog() {
    return dwyco_vfw_format();
}

int TKAV2ConMan::ShowVfwSourceDialog() {
    return dwyco_vfw_source();
}

int TKAV2ConMan::VfwPreviewOn(DWYCO_WINDOW Window) {
    return dwyco_preview_on(Window);
}

int TKAV2ConMan::VfwPreviewOff() {
    return dwyco_preview_off();
}
