#pragma once
// Shared pieces of the export units (one unit per family of dwyco_ calls).
#include "Engine.h"
#include "Trace.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace kavio::engine {

inline Engine& eng() {
    return Engine::instance();
}

// The list for an out-value: the script's rows when it set some, else the engine's.
inline DWYCO_LIST listOut(const Trace& t, const char* out, dwyco_script::Rows rows) {
    if (auto scripted = t.outList(out))
        rows = std::move(*scripted);
    return eng().handOut(std::move(rows), t.call());
}

inline void setInt(int* p, int v) {
    if (p)
        *p = v;
}

// A command callback with its outcome, fired at the next service step.
void postCommand(const char* cmd, DwycoCommandCallback cb, void* arg, bool success, std::string reason);

// A pal of an external network: its network and its screen name there.
struct ExternalContact {
    int network;
    std::string screen;
};
std::optional<ExternalContact> externalContact(const std::string& uid);
// 1 online, 0 offline; -1 for a user that is no external pal.
int externalStatus(const std::string& uid);
// Serves the gateway and acts on what it reported; part of every service step.
void serviceGateway();
// Hands a quick message (or the answer to an authorization request) for an external pal to the
// gateway; its outcome goes to the callbacks at a later service step, a refusal at once.
// onSent runs just before a success is reported, never for a failure.
void sendExternal(const ExternalContact& to, const std::string& text, int special, int compId,
                  DwycoMessageSendStatusCallback statusCb, void* statusArg,
                  DwycoMessageSendDetailCallback detailCb, void* detailArg, std::function<void()> onSent);

} // namespace kavio::engine
