#pragma once
// Salted password records: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
// The record says how it was made, so a later iteration count still checks old records.
#include <optional>
#include <string>

namespace KAV2PasswordHash {

inline constexpr int DefaultIterations = 100000;

// A fresh record for the password with a random salt; nothing when no random salt can be had
// or the password module (loaded with the first record) cannot be used.
std::optional<std::string> MakeRecord(const std::string& password, int iterations = DefaultIterations);

// True when the text is a well-formed record (and so not a password kept in the clear).
bool IsRecord(const std::string& text);

// True when the password matches the record; a malformed record matches nothing, and so does
// every record while the password module cannot be used.
// The comparison takes the same time wherever the hashes differ.
bool CheckRecord(const std::string& record, const std::string& password);

// Equality whose time does not depend on where two texts of the same length differ.
bool SameText(const std::string& a, const std::string& b);

} // namespace KAV2PasswordHash
