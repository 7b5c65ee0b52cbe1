#pragma once
// The temporary files the engine fills before renaming them over its account files:
// "<file>.tmp<process id of the writer>". The engine holds no lock on them, so one whose
// writer is no live process of ours was left by a write that was cut off.
#include <string>
#include <sys/types.h>

namespace EngineTemporary {

// The writer's process id in the name; 0 when the name is not one of these.
pid_t WriterOf(const std::string& Name);

// Removes FolderFd/Name when it is such a file whose writer is gone; a link is never touched.
// True when it was removed.
bool RemoveIfStale(int FolderFd, const std::string& Name);

} // namespace EngineTemporary
