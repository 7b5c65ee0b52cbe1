#pragma once
// Turns a host name into an IPv4 address. Called on the loop's look-up thread, so it may block.
#include <netinet/in.h>

#include <optional>
#include <string>

namespace win32 {

class Resolver {
public:
    virtual ~Resolver() = default;
    // The first IPv4 address of the name, or nothing when the name does not resolve.
    virtual std::optional<in_addr> resolve(const std::string& name) = 0;
    // Called from the loop's thread when the loop goes: the answer of a look-up under way is no
    // longer wanted. A resolver that can stop early returns from resolve at once.
    virtual void cancel() {}
};

} // namespace win32
