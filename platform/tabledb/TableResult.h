#pragma once
// The outcome of a table store operation: success, or a message that says what went wrong.
#include <string>
#include <utility>

namespace ktabledb {

struct TableResult {
    bool ok = true;
    std::string error;

    explicit operator bool() const { return ok; }

    static TableResult success() { return {}; }
    static TableResult failure(std::string message) { return {false, std::move(message)}; }
};

} // namespace ktabledb
