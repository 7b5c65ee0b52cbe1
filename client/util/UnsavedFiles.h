#pragma once
// The client's own files in its folder that could not be written, and the one telling of it.
#include <functional>
#include <string>

namespace UnsavedFiles {

// Hears the text to show; the main window sets it. Without one a failure is only recorded.
using Teller = std::function<void(const std::string& Text)>;
void SetTeller(Teller teller);

// The words for a failed write: what, the folder it lives in, and why (an errno).
std::string Notice(const std::string& what, const std::string& file, int err);

// A write of file failed with err: told once while any file stays unsaved.
void Failed(const std::string& what, const std::string& file, int err);

// A write of file succeeded: it is no longer unsaved; once none is, the next failure is told again.
void Saved(const std::string& file);

// Records the outcome of a write of file; err is read from errno when it failed.
bool Outcome(bool ok, const std::string& what, const std::string& file);

// "The file NAME", for a file written without a better name for what it holds.
std::string FileWhat(const std::string& file);

bool IsUnsaved(const std::string& file);
bool Any();

} // namespace UnsavedFiles
