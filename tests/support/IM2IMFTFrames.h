#pragma once
// The test's own encoder of the gateway file-transfer messages, written from their layout: what a
// peer gateway sends inside channel-1 texts.
#include "OscarFrames.h"

#include <cstdint>
#include <string>

namespace kavio::test::ft {

namespace ofr = kavio::test::oscar;

// Every message starts with it.
inline const std::string kMarker = "KAVIOGATEWAYFT001";

inline std::string head(uint16_t type, uint32_t fd) {
    return kMarker + ofr::u16(type) + ofr::u16(5) + ofr::u32(fd);
}
inline std::string text(uint16_t tag, const std::string& s) {
    return ofr::u16(tag) + ofr::u16(static_cast<uint16_t>(s.size())) + s;
}
inline std::string request(uint32_t fd, const std::string& path, const std::string& name, uint32_t size) {
    return head(1, fd) + text(1, path) + text(2, name) + ofr::u16(3) + ofr::u32(size);
}
inline std::string answer(uint32_t fd, uint16_t code, const std::string& s = "") {
    return head(2, fd) + ofr::u16(9) + ofr::u16(code) + text(1, s);
}
inline std::string part(uint32_t fd, uint16_t number, uint16_t count, const std::string& data) {
    return head(3, fd) + ofr::u16(6) + ofr::u16(number) + ofr::u16(7) + ofr::u16(count) + text(8, data);
}
inline std::string result(uint32_t fd, uint16_t code) {
    return head(4, fd) + ofr::u16(9) + ofr::u16(code);
}
inline std::string compensation(uint32_t fd) {
    return head(5, fd);
}

} // namespace kavio::test::ft
