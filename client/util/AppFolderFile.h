#pragma once
// Files that the engine names for the client to use once and delete (profile pictures). Only a
// regular file lying directly in the client folder is read or deleted: a path that leads
// elsewhere, a name with a folder part of its own, and a symbolic link are refused.
#include <cstddef>
#include <optional>
#include <string>

namespace AppFolderFile {

// The largest file Read hands out.
inline constexpr std::size_t MaxBytes = 16 * 1024 * 1024;

// The base name of Path when Path is that base name alone or lies directly in Folder; nothing
// for an empty name, ".", ".." or any other folder.
std::optional<std::string> BaseNameIn(const std::string& Path, const std::string& Folder);

// The bytes of Folder/BaseName when it is a regular file of at most MaxBytes; nothing else.
std::optional<std::string> Read(const std::string& Folder, const std::string& BaseName);

// Deletes Folder/BaseName when it is a regular file; true when it was deleted.
bool Delete(const std::string& Folder, const std::string& BaseName);

} // namespace AppFolderFile
