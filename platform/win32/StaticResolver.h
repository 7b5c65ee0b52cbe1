#pragma once
// A resolver that knows only the names it was given; every other name fails. For tests and
// demos that must not touch the network's name service.
#include "Resolver.h"

#include <map>
#include <mutex>

namespace win32 {

class StaticResolver final : public Resolver {
public:
    // name must be a dotted IPv4 address; returns false when it is not.
    bool add(const std::string& name, const std::string& dotted);
    std::optional<in_addr> resolve(const std::string& name) override;
    int lookups() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, in_addr> names_;
    int lookups_ = 0;
};

} // namespace win32
