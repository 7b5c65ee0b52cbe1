#pragma once
// Whole-file reads and replacements for the client's own files. A file of the client folder is
// reached through the folder the client holds (HeldFolder), never by its path.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace AtomicFile {

// The file's bytes, or nothing when it cannot be opened or read; errno then says why (ENOENT:
// there is no such file).
std::optional<std::string> ReadAll(const std::string& file);

// Replaces the file with data through a temporary file in the same folder and a rename, so
// a reader sees the old or the new file, never half of one. A new file is created for its
// owner only (0600); an existing one keeps its mode. False when anything failed; the old
// file is then untouched and no temporary file is left. A file in the client folder is written
// only while that is still the folder the client holds at its path (HeldFolder).
bool Replace(const std::string& file, std::string_view data);

// The same for a writer that fills the temporary file itself, through its descriptor or its
// path (a database opened on it must be closed again before Fill returns); the path reaches the
// temporary through the folder's descriptor, wherever the folder is. Fill returns false to give
// up: the old file then stays and the temporary goes.
using Filler = std::function<bool(int fd, const std::string& path)>;
bool ReplaceWith(const std::string& file, const Filler& Fill);

// Hands Read a path that reaches the file through its folder as ReadAll reaches it, for a reader
// that takes only a path (a database). False, with errno, when the file is not there (ENOENT) or
// its folder cannot be had; Read is then not called.
using PathReader = std::function<void(const std::string& path)>;
bool ReadThrough(const std::string& file, const PathReader& Read);

// Removes the file, on the same terms as a write; false, with errno, when it could not.
bool Remove(const std::string& file);

// Takes from a regular file every permission but its owner's read and write; a link is left
// alone. It holds passwords.
void NarrowToOwner(const std::string& file);

// Writes all of data at the descriptor's position; false on an error.
bool WriteAll(int fd, std::string_view data);

} // namespace AtomicFile
