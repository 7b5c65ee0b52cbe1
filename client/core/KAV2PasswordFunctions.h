#pragma once
// The key derivation behind the password records lives in a module of its own,
// libkavio_password.so: the crypto library it runs on is needed only when a start-up password is
// set or checked, not at every start. The module hands its function over through one C export,
// and the version keeps a module of another build from being used.
#include <cstddef>
#include <string>

namespace KAV2PasswordHash {

struct ModuleFunctions {
    int version;
    // PBKDF2-HMAC-SHA256 of the password over the salt, size bytes into out; false when it cannot
    // be computed.
    bool (*pbkdf2Sha256)(const std::string& password, const unsigned char* salt, std::size_t saltSize,
                         int iterations, unsigned char* out, std::size_t size);
};

inline constexpr int ModuleVersion = 1;
inline constexpr char ModuleFile[] = "libkavio_password.so";
inline constexpr char ModuleExport[] = "kavio_password_functions";

} // namespace KAV2PasswordHash

extern "C" const KAV2PasswordHash::ModuleFunctions* kavio_password_functions(int version);
