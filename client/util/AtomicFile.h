#pragma once
// Whole-file reads and replacements for the client's own files.
#include <optional>
#include <string>
#include <string_view>

namespace AtomicFile {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> ReadAll(const std::string& file);

// Replaces the file with data through a temporary file in the same folder and a rename, so
// a reader sees the old or the new file, never half of one. A new file is created for its
// owner only (0600); an existing one keeps its mode. False when anything failed; the old
// file is then untouched and no temporary file is left.
bool Replace(const std::string& file, std::string_view data);

} // namespace AtomicFile
