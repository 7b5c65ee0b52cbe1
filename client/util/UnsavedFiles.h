#pragma once
// The client's own files in its folder that could not be written, what each was to hold, and
// the one telling of it.
//
// A file written whole through Write keeps its bytes here while the folder refuses it: readers
// of the file (TKWIniFile::Open, the line files) read those bytes in its place, so a later write
// starts from what the user set, and Retry or the next write that takes puts them on disk. A
// writer that holds its file's content itself (the message index) records only the failure and
// writes again on its own.
#include <functional>
#include <string>
#include <vector>

namespace UnsavedFiles {

// Hears the text to show; the main window sets it. Without one a failure is only recorded.
using Teller = std::function<void(const std::string& Text)>;
void SetTeller(Teller teller);

// The words for a failed write: what, the folder it lives in, and why (an errno).
std::string Notice(const std::string& what, const std::string& file, int err);

// Replaces file with bytes, or keeps them when the write fails (told as Failed). What names the
// content for the user. True when the file is on disk now.
bool Write(const std::string& what, const std::string& file, std::string bytes);

// A write of file failed with err: told once while any file stays unsaved.
void Failed(const std::string& what, const std::string& file, int err);

// A write of file succeeded: it is no longer unsaved; once none is, the next failure is told again.
void Saved(const std::string& file);

// Records the outcome of a write of file; err is read from errno when it failed.
bool Outcome(bool ok, const std::string& what, const std::string& file);

// "The file NAME", for a file written without a better name for what it holds.
std::string FileWhat(const std::string& file);

// The bytes a waiting write keeps for file, which a reader takes for the file's; null when none
// waits. Valid until the next call that writes, retries or clears.
const std::string* KeptBytes(const std::string& file);

// Writes every file kept with its bytes again, oldest first. True when no file waits any more.
bool Retry();

// A file that waits: what it holds, its path and the errno of its last refusal.
struct Waiting {
    std::string What;
    std::string File;
    int Error = 0;
};
// Every file that waits, in the order they were first refused.
std::vector<Waiting> List();
// A line naming one that waits: what, in which folder, why.
std::string Item(const Waiting& waiting);

bool IsUnsaved(const std::string& file);
bool Any();

// Drops every waiting write, as when the account in the folder was replaced by a restore.
void Clear();

} // namespace UnsavedFiles
