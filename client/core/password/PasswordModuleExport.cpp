// The module's one export: PBKDF2-HMAC-SHA256 on OpenSSL, when the loader was built with the
// same version.
#include "KAV2PasswordFunctions.h"

#include <openssl/evp.h>

#include <climits>

namespace {

// OpenSSL takes int lengths, so any size above INT_MAX is refused before the cast. The result is
// true only when PKCS5_PBKDF2_HMAC returns 1.
bool pbkdf2Sha256(const std::string& password, const unsigned char* salt, std::size_t saltSize,
                  int iterations, unsigned char* out, std::size_t size) {
    if (password.size() > INT_MAX || saltSize > INT_MAX || size > INT_MAX)
        return false;
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                             static_cast<int>(saltSize), iterations, EVP_sha256(), static_cast<int>(size),
                             out) == 1;
}

} // namespace

// Exported with C linkage and default visibility so the loader can find it by name.
extern "C" __attribute__((visibility("default"))) const KAV2PasswordHash::ModuleFunctions*
kavio_password_functions(int version) {
    static constexpr KAV2PasswordHash::ModuleFunctions functions{KAV2PasswordHash::ModuleVersion,
                                                                 &pbkdf2Sha256};
    // A version other than ModuleVersion gets null, so a mismatched table is never handed out. The
    // static table lives for the whole run, so the pointer stays valid.
    return version == KAV2PasswordHash::ModuleVersion ? &functions : nullptr;
}
