#pragma once
// Name look-up through the system's resolver (getaddrinfo, IPv4 only).
#include "Resolver.h"

namespace win32 {

class SystemResolver final : public Resolver {
public:
    std::optional<in_addr> resolve(const std::string& name) override;
};

} // namespace win32
