#pragma once
// The client's own files in its folder that could not be written, what each was to hold, and
// the one telling of it.
//
// A settings file written through WriteChanges keeps the values set while the folder refuses it,
// never the file they were set in: they land on the file as it stands when the write is made
// again, so every other key stays as it is then. A file written whole through Write keeps its
// bytes. Readers of the file (TKWIniFile::Open, the line files) read it as the waiting write will
// leave it, so a value reads back as set, and Retry or the next write that takes puts it on disk.
// A writer that holds its file's content itself (the message index) records only the failure
// and writes again on its own.
#include "IniChanges.h"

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

// Sets the values of changes in the ini file as it stands now, after those that wait for it, or
// keeps them all when the write fails: the folder refuses it, or the file is there but cannot be
// read (told as Failed). True when the file is on disk now.
bool WriteChanges(const std::string& what, const std::string& file, const TIniChanges& changes);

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
// The values a waiting write keeps for the ini file, which a reader sets on the file as it reads
// it; null when none waits. Valid as KeptBytes.
const TIniChanges* KeptChanges(const std::string& file);

// Writes every file kept with its bytes or changes again, oldest first. True when no file waits
// any more.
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
