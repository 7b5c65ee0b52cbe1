/*
 * Builds the login answer by hashing one buffer holding the key, the raw password digest and the
 * fixed client text; a key over 50 bytes is dropped whole, not cut.
 */
#include "AIMLoginDigest.h"

#include "Md5.h"

namespace {

constexpr int kKeyLimit = 50;
constexpr char kClientText[] = "AOL Instant Messenger (SM)";

} // namespace

TFixedBuf8<16> aimLoginDigest(const TDesC8& key, const std::string& password) {
    TFixedBuf8<200> input;
    if (key.Length() <= kKeyLimit) {
        input.Append(key);
    }
    const Md5Digest passwordDigest = md5(password);
    input.Append(passwordDigest.data(), static_cast<int>(passwordDigest.size()));
    input.Append(TDes8(kClientText));
    return md5Digest(input);
}
