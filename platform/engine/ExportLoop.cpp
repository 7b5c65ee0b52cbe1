// Start, loop, emergencies and debugging.
#include "Exports.h"

#include <algorithm>
#include <chrono>
#include <optional>

using namespace kavio::engine;

namespace kavio::engine {

void postCommand(const char* cmd, DwycoCommandCallback cb, void* arg, bool success, std::string reason) {
    if (!cb)
        return;
    eng().queue.forService([cmd, cb, arg, success, reason = std::move(reason)] {
        Trace::callback("command", reinterpret_cast<const void*>(cb))
            .text("cmd", cmd)
            .ptr("arg", arg)
            .num("success", success)
            .text("failed_reason", reason.c_str());
        cb(cmd, arg, success ? 1 : 0, reason.c_str());
    });
}

} // namespace kavio::engine

namespace {

bool anyNetworkRunning(const Engine& e) {
    return std::any_of(e.networks.begin(), e.networks.end(), [](const auto& n) { return n.second.running; });
}

// When the host's next service step is due, if nothing else wakes it before: the next frame,
// the backstop of a handed-on message (the gateway's word on it wakes the host through its own
// descriptor), the next try of writes the disk refused. Nothing for none.
std::optional<Streams::Clock::duration> nextDue(const Engine& e, Streams::Clock::duration frameWait,
                                                std::optional<AccountWrites::Clock::duration> writeWait) {
    std::optional<Streams::Clock::duration> due = writeWait;
    if (e.streams.active())
        due = std::min(due.value_or(frameWait), frameWait);
    const auto now = e.gateway.now();
    for (const GatewaySend& s : e.gateway.sends) {
        const Streams::Clock::duration left = std::max(s.backstop - now, Streams::Clock::duration::zero());
        due = std::min(due.value_or(left), left);
    }
    return due;
}

} // namespace

extern "C" {

int dwyco_init(void) {
    Trace t("dwyco_init");
    if (auto reason = t.failure())
        return 0;
    return static_cast<int>(t.result(eng().start() ? 1 : 0));
}

int dwyco_exit(void) {
    Trace t("dwyco_exit");
    eng().stop();
    return static_cast<int>(t.result(1));
}

int dwyco_get_unsaved_writes(DWYCO_LIST* list_out, int retry_first) {
    Trace t("dwyco_get_unsaved_writes");
    t.ptr("list_out", list_out).num("retry_first", retry_first);
    AccountWrites& writes = eng().writes;
    if (retry_first != 0)
        writes.retry();
    // The kinds only when asked for: the count alone costs nothing however many wait.
    if (list_out) {
        dwyco_script::ListBuilder rows;
        for (const AccountWrites::Waiting& w : writes.waiting())
            rows.row()
                .text("000", w.what)
                .text("001", w.folder.string())
                .number("002", w.why.value())
                .number("003", static_cast<long long>(w.files));
        *list_out = listOut(t, "list_out", rows.rows());
    }
    return static_cast<int>(t.result(static_cast<long long>(writes.keptFiles())));
}

void dwyco_set_main_msg_window(DWYCO_WINDOW window) {
    Trace("dwyco_set_main_msg_window").ptr("window", window);
    eng().settings.mainWindow = window;
}

void dwyco_service_channels(int* pending) {
    Trace t("dwyco_service_channels");
    t.ptr("pending", pending);
    Engine& e = eng();
    e.serviceHandle.drain();
    serviceGateway();
    e.queue.fireService();
    const auto wait = e.streams.step(Streams::Clock::now(), [&e](int ui, int n) { e.deliverFrame(ui, n); });
    const auto writeWait = e.writes.retryWhenDue();
    // Only what is due now is pending; a stream waiting for its next frame and a network waiting
    // on its sockets wake the host through the service handle instead.
    e.serviceHandle.arm(nextDue(e, wait, writeWait));
    // A stopped network's messages still wait for the gateway's word on them.
    const bool gatewayWanted = anyNetworkRunning(e) || !e.gateway.sends.empty();
    e.serviceHandle.watch(e.gateway.running() && gatewayWanted ? e.gateway.eventHandle() : -1);
    const bool frameDue = e.streams.active() && wait <= Streams::Clock::duration::zero();
    const int due = e.queue.serviceCount() + (frameDue ? 1 : 0);
    setInt(pending, static_cast<int>(t.outNumber("pending").value_or(due)));
}

int dwyco_service_handle(void) {
    Trace t("dwyco_service_handle");
    return static_cast<int>(t.result(eng().serviceHandle.fd()));
}

int dwyco_handle_msg(const void* msg, int msg_size, unsigned int message, uintptr_t wparam, intptr_t lparam) {
    Trace t("dwyco_handle_msg");
    t.ptr("msg", msg)
        .num("msg_size", msg_size)
        .num("message", message)
        .num("wparam", static_cast<long long>(wparam));
    t.num("lparam", lparam);
    const int fired = eng().queue.fireMessage(message);
    return static_cast<int>(t.result(fired > 0 ? 1 : 0));
}

void dwyco_set_emergency_callback(DwycoEmergencyCallback cb) {
    Trace("dwyco_set_emergency_callback").fn("cb", cb);
    eng().cb.emergency = cb;
}

void dwyco_set_debug_message_callback(DwycoDebugMessageCallback cb) {
    Trace("dwyco_set_debug_message_callback").fn("cb", cb);
    eng().cb.debugMessage = cb;
}

void dwyco_debug_dump(void) {
    Trace("dwyco_debug_dump");
}

} // extern "C"
