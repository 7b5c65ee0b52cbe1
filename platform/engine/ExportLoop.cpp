// Start, loop, emergencies and debugging.
#include "Exports.h"

#include <algorithm>
#include <chrono>
#include <thread>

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

// The longest the service step waits on the gateway while nothing else is due.
constexpr int kGatewayRestMs = 5;

bool anyNetworkRunning(const Engine& e) {
    return std::any_of(e.networks.begin(), e.networks.end(), [](const auto& n) { return n.second.running; });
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

void dwyco_set_main_msg_window(DWYCO_WINDOW window) {
    Trace("dwyco_set_main_msg_window").ptr("window", window);
    eng().settings.mainWindow = window;
}

void dwyco_service_channels(int* pending) {
    Trace t("dwyco_service_channels");
    t.ptr("pending", pending);
    Engine& e = eng();
    serviceGateway();
    e.queue.fireService();
    const auto wait = e.streams.step(Streams::Clock::now(), [&e](int ui, int n) { e.deliverFrame(ui, n); });
    const int queued = e.queue.serviceCount();
    // A running stream is work too; while it waits for its next frame, a short rest keeps a
    // host that spins on the pending count from taking a whole processor.
    if (queued == 0 && e.streams.active() && wait > Streams::Clock::duration::zero())
        std::this_thread::sleep_for(std::min<Streams::Clock::duration>(wait, std::chrono::milliseconds(5)));
    // So is a running external network: the host's loop does not see the gateway's sockets,
    // so the step waits on them for the same short rest, and the host comes back for more.
    const bool networkRunning = e.gateway.running() && anyNetworkRunning(e);
    if (queued == 0 && !e.streams.active() && networkRunning)
        e.gateway.wait(kGatewayRestMs);
    const int waiting = queued + (e.streams.active() ? 1 : 0) + (networkRunning ? 1 : 0);
    setInt(pending, static_cast<int>(t.outNumber("pending").value_or(waiting)));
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
