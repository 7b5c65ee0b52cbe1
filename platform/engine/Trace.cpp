/*
 * Logs each engine call or fired callback as one entry in the engine's log. The constructor opens
 * the entry and keeps its index. The argument methods append decoded values as strings and return
 * the Trace so calls can be chained. result, failure and the out lookups ask the engine's scripted
 * results, keyed by the call's name. Callback entries are marked as such and get the called
 * function as their first argument.
 */
#include "Trace.h"

#include "Engine.h"
#include "Uid.h"

#include <cstdio>

namespace kavio::engine {

namespace {
// Longest argument the log copies; a caller's wrong length never makes it read further.
constexpr int kMaxLogged = 4096;
} // namespace

Trace::Trace(std::string call) : Trace(std::move(call), false) {}

// call_ is declared before entry_, so it is built before log.open reads it.
Trace::Trace(std::string name, bool isCallback)
    : call_(std::move(name)), entry_(Engine::instance().log.open(call_, isCallback)) {}

Trace Trace::callback(std::string kind, const void* fn) {
    Trace t(std::move(kind), true);
    // Every callback entry has "fn" as its first argument.
    t.ptr("fn", fn);
    return t;
}

Trace& Trace::num(const char* name, long long v) {
    Engine::instance().log.addArg(entry_, name, std::to_string(v));
    return *this;
}

Trace& Trace::real(const char* name, double v) {
    char buf[64];
    // For example, 0.5 logs as "0.5" and 0.0000001 as "1e-07".
    std::snprintf(buf, sizeof buf, "%g", v);
    Engine::instance().log.addArg(entry_, name, buf);
    return *this;
}

Trace& Trace::text(const char* name, const char* s) {
    // A null string is logged as "(null)", not read.
    Engine::instance().log.addArg(entry_, name, s ? std::string(s) : std::string("(null)"));
    return *this;
}

Trace& Trace::bytes(const char* name, const char* s, int len) {
    if (!s)
        return text(name, nullptr);
    // A negative length logs nothing, and a length of 10000 logs only the first 4096 bytes.
    const int n = len < 0 ? 0 : (len > kMaxLogged ? kMaxLogged : len);
    Engine::instance().log.addArg(entry_, name, std::string(s, static_cast<size_t>(n)));
    return *this;
}

Trace& Trace::uid(const char* name, const char* uid, int len) {
    if (!uid)
        return text(name, nullptr);
    const int n = len < 0 ? 0 : (len > kMaxLogged ? kMaxLogged : len);
    // The bytes are logged as lower-case hex, so a 10-byte uid shows as 20 digits.
    Engine::instance().log.addArg(entry_, name, toHex(std::string(uid, static_cast<size_t>(n))));
    return *this;
}

Trace& Trace::ptr(const char* name, const void* p) {
    Engine::instance().log.addArg(entry_, name, dwyco_script::ptr(p));
    return *this;
}

long long Trace::result(long long dflt) {
    // Using this takes up a queued result. dflt is returned only when nothing is queued or set for
    // this call.
    return Engine::instance().script.takeResult(call_).value_or(dflt);
}

std::optional<std::string> Trace::failure() {
    // Each call uses up at most one queued failure.
    return Engine::instance().script.takeFailure(call_);
}

std::optional<long long> Trace::outNumber(const char* out) const {
    // The out lookups use the call's name and the out name, and they leave the value in place.
    return Engine::instance().script.outNumber(call_, out);
}

std::optional<std::string> Trace::outText(const char* out) const {
    return Engine::instance().script.outText(call_, out);
}

std::optional<dwyco_script::Rows> Trace::outList(const char* out) const {
    return Engine::instance().script.outList(call_, out);
}

} // namespace kavio::engine
