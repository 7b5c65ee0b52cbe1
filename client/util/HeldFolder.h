#pragma once
// The client folder this client holds the instance lock on, known by what it is (device and
// inode) and reached through a descriptor of its own, not by its path. Every file of the account
// is read, written, moved and removed through that descriptor, so it reaches the folder the
// client holds wherever it was renamed, and never a folder put at its path. After start nothing
// of the client makes it again, and a write goes in only while the held path still leads to it:
// one renamed away, or another folder in its place, is refused with WriteRefusal::FolderReplaced,
// so two accounts never mix.
#include "UniqueFd.h"

#include <string>

namespace HeldFolder {

// Holds Folder as the folder open at Fd (the instance lock's descriptor). The folder is opened
// anew from Fd, so the lock's descriptor stays the lock's alone.
void Hold(const std::string& Folder, int Fd);
void Release();

// What the folder is opened for: a write (a file made, replaced or removed) is refused while the
// held folder is not at its path; a read reaches it wherever it is.
enum class Access { Read, Write };

// Folder opened for an access to the files in it. Inside the held folder it is reached from the
// held descriptor, each folder below opened from the one above (for a write without following a
// link); outside it (or with none held) it is opened by its path. Invalid, with errno, when it cannot be had:
// WriteRefusal::FolderReplaced for a write while the held folder is away from its path.
win32::UniqueFd Open(const std::string& Folder, Access How);

// Whether Folder is the held folder or lies below it, so that Open reaches it through the held
// descriptor.
bool Holds(const std::string& Folder);

// A path that leads to Name in the folder open at FolderFd, wherever the folder is, for a reader
// or writer that takes only a path; valid while FolderFd stays open.
std::string PathThrough(int FolderFd, const std::string& Name);

} // namespace HeldFolder
