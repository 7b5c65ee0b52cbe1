#pragma once
// The client folder holds passwords and the message index: it is its owner's alone.
#include <string>

namespace ClientFolder {

// Creates the folder (and any missing folder above it) for its owner only, narrows an existing
// one and everything in it to its owner (folders 0700, files at most 0600), and removes the
// stale temporaries of interrupted writes, ours and the engine's. Links are never followed. False when the
// folder cannot be created or opened.
bool Prepare(const std::string& Folder);

// Only creates the folder (and any missing folder above it) for its owner when it is missing.
// False, with errno saying why, when it is still missing.
bool Create(const std::string& Folder);

} // namespace ClientFolder
