#pragma once
// Shared pieces of the export units (one unit per family of dwyco_ calls).
#include "Engine.h"
#include "Trace.h"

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

} // namespace kavio::engine
