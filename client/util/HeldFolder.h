#pragma once
// The client folder this client holds the instance lock on, known by what it is (device and
// inode) and not only by its path. After start nothing of the client makes it again, and a file
// is written into it only while its path still leads to that very folder: one renamed away, or
// another folder in its place, is refused with WriteRefusal::FolderReplaced, so two accounts
// never mix.
#include <string>

namespace HeldFolder {

// Holds Folder as the folder open at Fd (the instance lock's descriptor).
void Hold(const std::string& Folder, int Fd);
void Release();

// Whether a write may go into Folder, opened at FolderFd (-1 when it could not be opened): true
// when Folder lies outside the held folder (or none is held), or while the held folder's path
// still leads to it. False, with errno WriteRefusal::FolderReplaced, otherwise; errno is left as
// it was when true.
bool Admits(const std::string& Folder, int FolderFd);

} // namespace HeldFolder
