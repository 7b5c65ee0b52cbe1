/*
 * XORs the password in place with a 16-byte table that repeats; a second pass restores the
 * original bytes.
 */
#include "PasswordRoast.h"

#include <cstdint>

namespace {

constexpr uint8_t kRoastTable[16] = {0xF3, 0x26, 0x81, 0xC4, 0x39, 0x86, 0xDB, 0x92,
                                     0x71, 0xA3, 0xB9, 0xE6, 0x53, 0x7A, 0x95, 0x7C};

} // namespace

int roastPassword(TDes8& password) {
    for (int i = 0; i < password.Length(); ++i) {
        password[i] = static_cast<uint8_t>(password[i] ^ kRoastTable[i % 16]);
    }
    return password.Length();
}
