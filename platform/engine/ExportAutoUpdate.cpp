// Auto-update against the world's update server: a check reports the world's status through
// the status callback at a later service step; a download reports its progress one step at a
// time and ends with the world's download result.
#include "Exports.h"

using namespace kavio::engine;

namespace {

constexpr int kDownloadSteps = 4;

// Queues a check; its answer goes to whatever status callback is registered by then.
void queueCheck() {
    eng().queue.forService([] {
        const dwyco_script::Update& u = eng().world.update;
        if (auto cb = eng().cb.autoUpdateStatus) {
            Trace::callback("autoupdate_status", reinterpret_cast<const void*>(cb))
                .num("status", u.status)
                .text("text", u.text.c_str());
            cb(u.status, u.text.c_str());
        }
    });
}

void downloadStep(int serial, int step, DwycoAutoUpdateProgressCallback progress_cb, void* arg,
                  DwycoAutoUpdateDoneCallback done_cb) {
    UpdateState& u = eng().update;
    if (!u.downloading || u.serial != serial)
        return; // aborted or replaced
    const dwyco_script::Update& w = eng().world.update;
    // Only an offered update is there to fetch.
    const bool available = w.status == 2;
    if (available && step < kDownloadSteps) {
        const int percent = step * 100 / kDownloadSteps;
        if (progress_cb) {
            const char* text = "Downloading update...";
            Trace::callback("autoupdate_progress", reinterpret_cast<const void*>(progress_cb))
                .ptr("arg", arg)
                .text("text", text)
                .num("percent", percent);
            progress_cb(arg, text, percent);
        }
        eng().queue.forService([serial, step, progress_cb, arg, done_cb] {
            downloadStep(serial, step + 1, progress_cb, arg, done_cb);
        });
        return;
    }
    u.downloading = false;
    const int result = available ? w.downloadResult : 1; // 1: download failed
    if (done_cb) {
        Trace::callback("autoupdate_done", reinterpret_cast<const void*>(done_cb)).num("result", result);
        done_cb(result);
    }
}

} // namespace

extern "C" {

int dwyco_setup_autoupdate(const char* program, const char* library, int reserved1, int reserved2) {
    Trace t("dwyco_setup_autoupdate");
    t.text("program", program)
        .text("library", library)
        .num("reserved1", reserved1)
        .num("reserved2", reserved2);
    if (!eng().update.setUp) {
        eng().update.setUp = true;
        queueCheck();
    }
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
    UpdateState& u = eng().update;
    u.downloading = true;
    const int serial = ++u.serial;
    eng().queue.forService(
        [serial, progress_cb, arg, done_cb] { downloadStep(serial, 0, progress_cb, arg, done_cb); });
}

int dwyco_abort_autoupdate_download(void) {
    Trace t("dwyco_abort_autoupdate_download");
    UpdateState& u = eng().update;
    const bool running = u.downloading;
    u.downloading = false;
    ++u.serial;
    return static_cast<int>(t.result(running ? 1 : 0));
}

int dwyco_force_autoupdate_check(void) {
    Trace t("dwyco_force_autoupdate_check");
    queueCheck();
    return static_cast<int>(t.result(1));
}

} // extern "C"
