// Auto-update. Logged with scripted (or neutral) results until updates are modelled.
#include "Exports.h"

using namespace kavio::engine;

extern "C" {

int dwyco_setup_autoupdate(const char* program, const char* library, int reserved1, int reserved2) {
    Trace t("dwyco_setup_autoupdate");
    t.text("program", program)
        .text("library", library)
        .num("reserved1", reserved1)
        .num("reserved2", reserved2);
    return static_cast<int>(t.result(1));
}

void dwyco_set_autoupdate_status_callback(DwycoAutoUpdateStatusCallback cb) {
    Trace("dwyco_set_autoupdate_status_callback").fn("cb", cb);
    eng().cb.autoUpdateStatus = cb;
}

void dwyco_start_autoupdate_download(DwycoAutoUpdateProgressCallback progress_cb, void* arg,
                                     DwycoAutoUpdateDoneCallback done_cb) {
    Trace("dwyco_start_autoupdate_download")
        .fn("progress_cb", progress_cb)
        .ptr("arg", arg)
        .fn("done_cb", done_cb);
}

int dwyco_abort_autoupdate_download(void) {
    Trace t("dwyco_abort_autoupdate_download");
    return static_cast<int>(t.result(0));
}

int dwyco_force_autoupdate_check(void) {
    Trace t("dwyco_force_autoupdate_check");
    return static_cast<int>(t.result(0));
}

} // extern "C"
