// Video capture drivers and the own preview. Logged with scripted (or neutral) results until
// capture is modelled.
#include "Exports.h"

using namespace kavio::engine;

extern "C" {

DWYCO_LIST dwyco_get_vfw_drivers(void) {
    Trace t("dwyco_get_vfw_drivers");
    return listOut(t, "return", {});
}

int dwyco_change_driver(int index) {
    Trace t("dwyco_change_driver");
    t.num("index", index);
    return static_cast<int>(t.result(0));
}

int dwyco_start_vfw(int index, DWYCO_WINDOW main_window, DWYCO_WINDOW client_window) {
    Trace t("dwyco_start_vfw");
    t.num("index", index).ptr("main_window", main_window).ptr("client_window", client_window);
    return static_cast<int>(t.result(0));
}

int dwyco_shutdown_vfw(void) {
    Trace t("dwyco_shutdown_vfw");
    return static_cast<int>(t.result(1));
}

void dwyco_set_external_video(int on) {
    Trace("dwyco_set_external_video").num("on", on);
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
}

int dwyco_is_capturing_video(void) {
    Trace t("dwyco_is_capturing_video");
    return static_cast<int>(t.result(0));
}

int dwyco_vfw_format(void) {
    Trace t("dwyco_vfw_format");
    return static_cast<int>(t.result(0));
}

int dwyco_vfw_source(void) {
    Trace t("dwyco_vfw_source");
    return static_cast<int>(t.result(0));
}

int dwyco_preview_on(DWYCO_WINDOW window) {
    Trace t("dwyco_preview_on");
    t.ptr("window", window);
    return static_cast<int>(t.result(0));
}

int dwyco_preview_off(void) {
    Trace t("dwyco_preview_off");
    return static_cast<int>(t.result(0));
}

int dwyco_enable_video_capture_preview(int on, int* ui_id) {
    Trace t("dwyco_enable_video_capture_preview");
    t.num("on", on).ptr("ui_id", ui_id);
    if (ui_id)
        *ui_id = static_cast<int>(t.outNumber("ui_id").value_or(on ? *ui_id : -1));
    return static_cast<int>(t.result(0));
}

} // extern "C"
