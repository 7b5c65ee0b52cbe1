#pragma once
// The client folder that holds the account files, and how they are read and written.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kavio::engine {

// $KAVIO_HOME, else $XDG_DATA_HOME/kavio, else ~/.local/share/kavio.
std::filesystem::path clientFolder();

// The client folder the running engine started on, known by what it is (device and inode), not
// only by its path. From then on it is never made again: a folder below it is made, and a file
// written, only while its path still leads to that very folder; a folder renamed away or another
// one in its place is refused with WriteRefusal::FolderReplaced. Taken at start, making the folder
// when it is missing; false, with errno, when it cannot be had (nothing is held then).
bool holdClientFolder(const std::filesystem::path& folder);
void releaseClientFolder();
// Whether path lies where the engine may write or remove: inside the held folder while its path
// still leads there, or anywhere when none is held or path lies outside it.
bool inHeldFolder(const std::filesystem::path& path);

// Creates the folder and any missing folder above it for their owner only (0700); inside the held
// client folder only the folders below it. On failure errno says why.
bool createOwnerFolder(const std::filesystem::path& folder);
// Writes through a temporary file renamed over the old one; the file is its owner's only (0600).
// The second form says why it failed (ENOSPC, EROFS, EACCES...).
bool writeFileAtomic(const std::filesystem::path& path, const std::string& bytes);
bool writeFileAtomic(const std::filesystem::path& path, const std::string& bytes, std::error_code& error);
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Lines ended by CR LF (a lone LF is accepted on reading).
std::vector<std::string> splitLines(const std::string& text);
std::string joinLines(const std::vector<std::string>& lines);

// key=value lines; values keep CR, LF and backslashes escaped.
using Fields = std::map<std::string, std::string>;
Fields parseFields(const std::string& text);
std::string formatFields(const Fields& fields);

} // namespace kavio::engine
