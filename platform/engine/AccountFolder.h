#pragma once
// The client folder that holds the account files, and how they are read and written.
#include <cstdint>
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

// Creates the folder and any missing folder above it for their owner only (0700); inside the held
// client folder only the folders below it. On failure errno says why.
bool createOwnerFolder(const std::filesystem::path& folder);
// Writes through a temporary file renamed over the old one; the file is its owner's only (0600).
// The second form says why it failed (ENOSPC, EROFS, EACCES...).
bool writeFileAtomic(const std::filesystem::path& path, const std::string& bytes);
bool writeFileAtomic(const std::filesystem::path& path, const std::string& bytes, std::error_code& error);
// Inside the held client folder the file is read where it lies there, no link followed. Nothing
// when it is no regular file, cannot be read or holds more than maxBytes.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, size_t maxBytes = SIZE_MAX);

// The plain files and folders in folder, links left out; inside the held client folder, the
// folder read where it lies there. Nothing, with errno, when it cannot be read.
struct FolderEntry {
    std::string name;
    bool isFolder = false;
};
std::optional<std::vector<FolderEntry>> listAccountFolder(const std::filesystem::path& folder);

// Moves and removals of account files. Inside the held client folder every folder of one act is
// opened from a single opening of the held folder and the act is made on those descriptors, so
// it lands in that folder or nowhere: a folder renamed away, or another in its place, refuses it
// with WriteRefusal::FolderReplaced. A file (or folder) that is not there is nothing to do, not a
// failure; otherwise error says why.
// Makes the target's folder below the held one when it is missing.
bool moveAccountFile(const std::filesystem::path& from, const std::filesystem::path& to,
                     std::error_code& error);
bool removeAccountFile(const std::filesystem::path& path, std::error_code& error);
// The folder and everything below it; a link is removed, never followed.
bool removeAccountFolder(const std::filesystem::path& folder, std::error_code& error);

// Lines ended by CR LF (a lone LF is accepted on reading).
std::vector<std::string> splitLines(const std::string& text);
std::string joinLines(const std::vector<std::string>& lines);

// key=value lines; values keep CR, LF and backslashes escaped.
using Fields = std::map<std::string, std::string>;
Fields parseFields(const std::string& text);
std::string formatFields(const Fields& fields);

} // namespace kavio::engine
