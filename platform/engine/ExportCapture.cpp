// Video capture: the drivers are the world's cameras (test-pattern cameras), capture runs
// between dwyco_start_vfw and dwyco_shutdown_vfw, and the own preview is a stream of the
// camera's frames shown under its own ui id. While the channels are paused the camera is
// paused too: the preview keeps its ui id and delivers nothing.
#include "Exports.h"

using namespace kavio::engine;

namespace {

bool validDriver(int index) {
    return index >= 0 && static_cast<size_t>(index) < eng().world.cameras.size();
}

void previewOff() {
    CaptureState& c = eng().capture;
    if (c.previewUi >= 0)
        eng().streams.stop(c.previewUi);
    c.previewUi = -1;
}

} // namespace

extern "C" {

DWYCO_LIST dwyco_get_vfw_drivers(void) {
    Trace t("dwyco_get_vfw_drivers");
    dwyco_script::Rows rows;
    const auto& cameras = eng().world.cameras;
    for (size_t i = 0; i < cameras.size(); ++i)
        rows.push_back({{"000", Value::text(std::to_string(i))},
                        {"001", Value::text(cameras[i].name)},
                        {"002", Value::text(cameras[i].version)}});
    return listOut(t, "return", std::move(rows));
}

int dwyco_change_driver(int index) {
    Trace t("dwyco_change_driver");
    t.num("index", index);
    if (!validDriver(index))
        return static_cast<int>(t.result(0));
    eng().capture.driver = index;
    return static_cast<int>(t.result(1));
}

int dwyco_start_vfw(int index, DWYCO_WINDOW main_window, DWYCO_WINDOW client_window) {
    Trace t("dwyco_start_vfw");
    t.num("index", index).ptr("main_window", main_window).ptr("client_window", client_window);
    if (!validDriver(index) || t.failure())
        return static_cast<int>(t.result(0));
    eng().capture.driver = index;
    eng().capture.started = true;
    return static_cast<int>(t.result(1));
}

int dwyco_shutdown_vfw(void) {
    Trace t("dwyco_shutdown_vfw");
    previewOff();
    eng().capture.started = false;
    return static_cast<int>(t.result(1));
}

void dwyco_set_external_video(int on) {
    Trace("dwyco_set_external_video").num("on", on);
    eng().capture.external = on != 0;
}

void dwyco_set_video_input(const char* device, int raw_files, int coded_files, int capture_video,
                           int no_video, int device_index, int reserved) {
    Trace("dwyco_set_video_input")
        .text("device", device)
        .num("raw_files", raw_files)
        .num("coded_files", coded_files)
        .num("capture_video", capture_video)
        .num("no_video", no_video)
        .num("device_index", device_index)
        .num("reserved", reserved);
    eng().capture.noVideo = no_video != 0 || capture_video == 0;
    if (eng().capture.noVideo)
        previewOff();
}

int dwyco_is_capturing_video(void) {
    Trace t("dwyco_is_capturing_video");
    const CaptureState& c = eng().capture;
    // The test-pattern camera captures only while its preview runs, as a driver does when no
    // call takes its frames.
    return static_cast<int>(
        t.result(c.started && !c.noVideo && validDriver(c.driver) && c.previewUi >= 0 ? 1 : 0));
}

int dwyco_vfw_format(void) {
    Trace t("dwyco_vfw_format");
    // A test-pattern camera has no settings of its own to show.
    return static_cast<int>(t.result(eng().capture.started ? 1 : 0));
}

int dwyco_vfw_source(void) {
    Trace t("dwyco_vfw_source");
    return static_cast<int>(t.result(eng().capture.started ? 1 : 0));
}

int dwyco_preview_on(DWYCO_WINDOW window) {
    Trace t("dwyco_preview_on");
    t.ptr("window", window);
    // The engine draws into no window of the host; frames reach the host through callbacks.
    return static_cast<int>(t.result(window && eng().capture.started ? 1 : 0));
}

int dwyco_preview_off(void) {
    Trace t("dwyco_preview_off");
    return static_cast<int>(t.result(1));
}

int dwyco_enable_video_capture_preview(int on, int* ui_id) {
    Trace t("dwyco_enable_video_capture_preview");
    t.num("on", on).ptr("ui_id", ui_id);
    CaptureState& c = eng().capture;
    int result = 0;
    if (!on) {
        result = c.previewUi >= 0 ? 1 : 0;
        previewOff();
    } else if (c.previewUi >= 0) {
        result = 1;
    } else if (!c.noVideo && validDriver(c.driver)) {
        c.previewUi = eng().newUiId();
        eng().streams.start(c.previewUi, -1);
        eng().streams.hold(c.previewUi, eng().settings.paused != 0);
        result = 1;
    }
    if (ui_id && on)
        *ui_id = static_cast<int>(t.outNumber("ui_id").value_or(c.previewUi));
    return static_cast<int>(t.result(result));
}

} // extern "C"
