#pragma once
// A recursive file search with events: every entry of a folder tree that matches a name
// pattern and a set of attributes is reported to OnFound. Every entry is looked at as it is,
// never through a link: a link is reported as a link and never entered, so a search stays
// inside its tree and a caller never takes an outside file for one of its own. What cannot be
// read is reported to OnUnreadable, so that nothing is left out unsaid.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

class EFindFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TFileAttribute { ffNormal, ffArchive, ffReadonly, ffHidden, ffSystem, ffDirectory };
using TFileAttributes = std::set<TFileAttribute>;

// Attribute bits of a found entry.
enum : int { faReadOnly = 1, faHidden = 2, faSysFile = 4, faDirectory = 16, faArchive = 32 };

// What an entry is on disk.
enum class TEntryKind { File, Folder, SymbolicLink, Pipe, Device, Socket };

// One entry as the search found it. Attr is 0 for a plain file, faReadOnly when its owner
// may not write it, faDirectory for a folder and faSysFile for links, pipes, sockets and
// devices. Size and Time are the entry's own, a link's not its target's.
struct TSearchRec {
    std::string Name;
    std::int64_t Size = 0;
    std::int64_t Time = 0; // last change, seconds since 1970
    int Attr = 0;
    TEntryKind Kind = TEntryKind::File;
};

// How a user is told what an entry that is no file is: "a symbolic link", "a named pipe"...
const char* EntryKindText(TEntryKind Kind);

class TKWFileFinder {
public:
    using TFoundEvent =
        std::function<void(TKWFileFinder& Sender, const std::string& Folder, const TSearchRec& FileInfo)>;
    using TNewFolderEvent =
        std::function<void(TKWFileFinder& Sender, const std::string& Folder, bool& IgnoreFolder)>;
    // Path is a folder (with a trailing "/") that could not be listed, or an entry that could
    // not be looked at; Error is the errno.
    using TUnreadableEvent = std::function<void(TKWFileFinder& Sender, const std::string& Path, int Error)>;

    TKWFileFinder() = default;

    TFileAttributes Attributes = {TFileAttribute::ffNormal, TFileAttribute::ffArchive,
                                  TFileAttribute::ffReadonly, TFileAttribute::ffHidden,
                                  TFileAttribute::ffSystem};
    bool Subfolders = true;
    // Folder is the searched folder with a trailing "/".
    TFoundEvent OnFound;
    TNewFolderEvent OnNewFolder;
    TUnreadableEvent OnUnreadable;

    const std::string& Filename() const { return Filename_; }
    // Throws EFindFileError when the value names a folder too.
    void SetFilename(const std::string& Value);
    const std::string& Location() const { return Location_; }
    // Throws EFindFileError when the value is not empty and no such folder exists. Kept
    // without its trailing "/" unless it is a single character ("/").
    void SetLocation(const std::string& Value);

    // Runs one search on the calling thread, raising the events as entries are found.
    void Execute();
    // Ends the search in progress after the entry at hand; safe from another thread.
    void Stop() { Stopped_ = true; }

    // The entry at Path as a search reports it, not following a link; nothing when there is none.
    static std::optional<TSearchRec> LookAt(const std::string& Path);

private:
    void SearchFolder(const std::string& Folder, const std::string& Pattern, int SearchAttr, bool Normal);

    std::string Filename_ = "*.*";
    std::string Location_;
    std::atomic<bool> Stopped_{false};
};
