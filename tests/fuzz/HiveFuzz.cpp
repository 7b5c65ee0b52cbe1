// Arbitrary text as a stored registry hive. Reading must never fail as a whole, and what is read
// must survive being stored and read again unchanged.
#include "FuzzSupport.h"
#include "Hive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const registry::Hive hive = registry::Hive::parse(text);
    const std::string stored = hive.serialize();
    fuzz::check(registry::Hive::parse(stored).serialize() == stored);
    return 0;
}
