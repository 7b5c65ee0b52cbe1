#pragma once
// How the client names itself to the ICQ and AIM login servers.
#include <cstdint>

struct OscarClientIdentity {
    const char* idString;  // TLV 3
    uint16_t idNumber;     // TLV 0x16
    uint16_t major;        // TLV 0x17
    uint16_t minor;        // TLV 0x18
    uint16_t lesser;       // TLV 0x19
    uint16_t build;        // TLV 0x1A
    uint32_t distribution; // TLV 0x14
};

inline constexpr OscarClientIdentity kIcqIdentity{"ICQBasic", 0x010A, 0x0014, 0x0011, 0x0000, 0x06B7, 0};
inline constexpr OscarClientIdentity kAimIdentity{
    "AOL Instant Messenger, version 5.2.3277/WIN32", 0x0109, 0x0005, 0x0002, 0x0000, 0x0CCD, 0x000000E5};
inline constexpr char kLanguage[] = "en";
inline constexpr char kCountry[] = "us";
