#pragma once
// The temporary files our writers fill before renaming them over the real file, and the
// removal of those that an interrupted process left behind. A writer holds a lock on its
// temporary file while it exists, so a temporary whose lock can be taken is stale.
#include <string>

namespace OwnTemporary {

// "." + the file's name (cut to 64 bytes) + "." + 16 random hexadecimal digits + ".tmp".
std::string NameFor(const std::string& FileName);
bool IsName(const std::string& Name);

// Creates the temporary file FolderFd/Name for its owner only, not following a link, and locks
// it for as long as the descriptor stays open. -1 with errno set on failure.
int Create(int FolderFd, const std::string& Name);

// Removes FolderFd/Name when it is a temporary of ours that no writer holds any longer; a link
// is never followed. True when it was removed.
bool RemoveIfStale(int FolderFd, const std::string& Name);

} // namespace OwnTemporary
