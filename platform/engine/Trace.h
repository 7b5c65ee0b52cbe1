#pragma once
// Logs one engine call (or fired callback) with its decoded arguments and gives what the
// script asked this call to return.
#include "dwyco_script.h"

#include <optional>
#include <string>

namespace kavio::engine {

class Trace {
public:
    explicit Trace(std::string call);
    // A fired callback: its kind ("login_result") and the function called.
    static Trace callback(std::string kind, const void* fn);

    Trace& num(const char* name, long long v);
    Trace& real(const char* name, double v);
    Trace& text(const char* name, const char* s);
    Trace& bytes(const char* name, const char* s, int len);
    Trace& uid(const char* name, const char* uid, int len);
    Trace& ptr(const char* name, const void* p);
    template <class F>
    Trace& fn(const char* name, F f) {
        return ptr(name, reinterpret_cast<const void*>(f));
    }

    long long result(long long dflt);
    std::optional<std::string> failure();
    std::optional<long long> outNumber(const char* out) const;
    std::optional<std::string> outText(const char* out) const;
    std::optional<dwyco_script::Rows> outList(const char* out) const;
    const std::string& call() const { return call_; }

private:
    Trace(std::string name, bool isCallback);
    std::string call_;
    size_t entry_;
};

} // namespace kavio::engine
