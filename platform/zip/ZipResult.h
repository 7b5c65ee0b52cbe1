#pragma once
// The outcome of an archive operation: success, or a message that says what went wrong.
#include <string>

namespace kzip {

struct ZipResult {
    bool ok = true;
    bool cancelled = false; // stopped on request; ok is false then too
    std::string error;

    static ZipResult success() { return {}; }
    static ZipResult failure(std::string message) { return {false, false, std::move(message)}; }
    static ZipResult stopped() { return {false, true, "Cancelled"}; }
};

} // namespace kzip
