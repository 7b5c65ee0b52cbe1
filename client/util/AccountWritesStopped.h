#pragma once
// Once a restore goes ahead in the running client's own folder, nothing of that client writes
// into the folder again: what it holds in memory belongs to the account the restore replaces.
// A write there is dropped, as done: nothing is kept for later and nobody is told, since the
// client closes straight after.
#include <string>

namespace AccountWritesStopped {

// From now on no file of the client goes into Folder (the folder itself, known by device and
// inode, whatever path later leads to it). Kept for the rest of the run.
void Stop(const std::string& Folder);

// True when a write into the folder open at FolderFd is to be dropped; false for -1.
bool Covers(int FolderFd);

} // namespace AccountWritesStopped
