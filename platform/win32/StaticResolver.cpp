/*
 * Maps names to IPv4 addresses given through add, all under one mutex, and counts every resolve
 * call, hits and misses alike, for lookups to report.
 */
#include "StaticResolver.h"

#include <arpa/inet.h>

namespace win32 {

bool StaticResolver::add(const std::string& name, const std::string& dotted) {
    in_addr address{};
    // inet_pton returns 1 only for a well-formed dotted address; anything else leaves the map
    // untouched.
    if (::inet_pton(AF_INET, dotted.c_str(), &address) != 1)
        return false;
    std::lock_guard lock(mutex_);
    // A name added again replaces its earlier address.
    names_[name] = address;
    return true;
}

std::optional<in_addr> StaticResolver::resolve(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Counted before the search, so a miss is counted too.
    ++lookups_;
    auto it = names_.find(name);
    if (it == names_.end())
        return std::nullopt;
    return it->second;
}

int StaticResolver::lookups() const {
    std::lock_guard lock(mutex_);
    return lookups_;
}

} // namespace win32
