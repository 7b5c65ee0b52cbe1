#pragma once
// Files lying directly in a folder of the account that pass between the client and the engine
// (profile pictures, attachments). Only a regular file lying directly in the folder is read,
// written or deleted: a path that leads elsewhere, a name with a folder part of its own, and a
// symbolic link are refused. The folder is reached through the held folder (HeldFolder).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// Writes Bytes to Folder/BaseName as a new file, its owner's only (0600). False, with errno, when
// it cannot: EEXIST when anything has that name (a link too), WriteRefusal::FolderReplaced while
// the held folder is not at its path or once a restore replaces the account (as Delete then
// deletes nothing). Nothing half written stays.
bool Create(const std::string& Folder, const std::string& BaseName, std::string_view Bytes);

// What Folder/BaseName is as it lies, a link not followed; None when there is nothing of that
// name or it cannot be looked at.
enum class Kind { None, File, Folder, Other };
Kind KindOf(const std::string& Folder, const std::string& BaseName);

} // namespace AppFolderFile
