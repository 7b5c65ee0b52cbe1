/*
 * Walks a folder tree with opendir and readdir, looks at each entry without following links and
 * turns it into a TSearchRec. Execute turns the attribute set into a bit mask, makes the start
 * folder absolute and widens the file name into a pattern. SearchFolder then lists one folder,
 * reports its matches to OnFound and goes into its subfolders. Stop sets a flag that SearchFolder
 * checks between entries, so a search ends after the entry at hand.
 */
#include "KWFileFinder.h"

#include "KWFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// stat follows links, so a link to a folder passes here; SetLocation uses this only to check that
// the start folder exists.
bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A relative path gets the current folder put before it; when getcwd fails, the path is returned
// as given.
std::string FullPath(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return KWFiles::AddBackslash(cwd) + path;
}

// The platform's wildcard rules: "*.*" takes every name, "name.*" also takes "name", and
// names compare without regard to case.
bool Matches(const std::string& Pattern, const std::string& Name) {
    if (Pattern == "*.*" || Pattern == "*")
        return true;
    if (::fnmatch(Pattern.c_str(), Name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0)
        return true;
    // A pattern ending in ".*", such as "notes.*", is tried once more without it, so "notes"
    // matches as well as "notes.txt".
    if (Pattern.size() > 2 && Pattern.compare(Pattern.size() - 2, 2, ".*") == 0) {
        std::string Stem = Pattern.substr(0, Pattern.size() - 2);
        return ::fnmatch(Stem.c_str(), Name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
    }
    return false;
}

TEntryKind KindOf(mode_t Mode) {
    if (S_ISREG(Mode))
        return TEntryKind::File;
    if (S_ISDIR(Mode))
        return TEntryKind::Folder;
    if (S_ISLNK(Mode))
        return TEntryKind::SymbolicLink;
    if (S_ISFIFO(Mode))
        return TEntryKind::Pipe;
    if (S_ISSOCK(Mode))
        return TEntryKind::Socket;
    return TEntryKind::Device;
}

TSearchRec RecordOf(const std::string& Name, const struct stat& St) {
    TSearchRec Rec;
    Rec.Name = Name;
    Rec.Size = St.st_size;
    Rec.Time = St.st_mtime;
    Rec.Kind = KindOf(St.st_mode);
    // Only the owner's write bit decides read-only: a file of mode 0644 gets Attr 0, one of mode
    // 0444 gets faReadOnly.
    Rec.Attr = Rec.Kind == TEntryKind::Folder ? faDirectory
               : Rec.Kind != TEntryKind::File ? faSysFile
               : (St.st_mode & S_IWUSR)       ? 0
                                              : faReadOnly;
    return Rec;
}

} // namespace

const char* EntryKindText(TEntryKind Kind) {
    switch (Kind) {
    case TEntryKind::File:
        return "a file";
    case TEntryKind::Folder:
        return "a folder";
    case TEntryKind::SymbolicLink:
        return "a symbolic link";
    case TEntryKind::Pipe:
        return "a named pipe";
    case TEntryKind::Device:
        return "a device";
    case TEntryKind::Socket:
        return "a socket";
    }
    // Reached only for a value outside the enum, since every case returns.
    return "not a file";
}

std::optional<TSearchRec> TKWFileFinder::LookAt(const std::string& Path) {
    struct stat St;
    // lstat describes a link itself, so Size and Time are the link's own, as a search reports
    // them.
    if (::lstat(Path.c_str(), &St) != 0)
        return std::nullopt;
    // The name is what follows the last slash: "a/b/c.txt" gives "c.txt", and a path without a
    // slash is its own name.
    const std::string::size_type Slash = Path.rfind('/');
    return RecordOf(Slash == std::string::npos ? Path : Path.substr(Slash + 1), St);
}

void TKWFileFinder::SetFilename(const std::string& Value) {
    if (Value.find('/') != std::string::npos)
        throw EFindFileError(Value + "\n\rInvalid filename specified");
    Filename_ = Value;
}

void TKWFileFinder::SetLocation(const std::string& Value) {
    if (!Value.empty() && !IsFolder(Value))
        throw EFindFileError(FullPath(Value) + "\n\rdirectory does not exists");
    std::string Kept = Value;
    // One trailing slash is dropped, except from "/" alone: "/home/x/" is kept as "/home/x" and
    // "/" stays "/".
    if (Kept.size() > 1 && Kept.back() == '/')
        Kept.pop_back();
    Location_ = Kept;
}

void TKWFileFinder::Execute() {
    // ffNormal has no bit of its own; it stands for Attr 0, the plain writable file, and is
    // checked apart from the mask.
    int SearchAttr = 0;
    bool Normal = false;
    for (TFileAttribute a : Attributes) {
        switch (a) {
        case TFileAttribute::ffNormal:
            Normal = true;
            break;
        case TFileAttribute::ffArchive:
            SearchAttr |= faArchive;
            break;
        case TFileAttribute::ffReadonly:
            SearchAttr |= faReadOnly;
            break;
        case TFileAttribute::ffHidden:
            SearchAttr |= faHidden;
            break;
        case TFileAttribute::ffSystem:
            SearchAttr |= faSysFile;
            break;
        case TFileAttribute::ffDirectory:
            SearchAttr |= faDirectory;
            break;
        }
    }
    // An empty location searches the current folder. Start gets AddBackslash's trailing separator
    // because SearchFolder appends names straight to it.
    std::string Start = KWFiles::AddBackslash(FullPath(Location_.empty() ? "." : Location_));
    // A name without a dot is widened: "readme" becomes "readme.*", which Matches also lets take
    // "readme" itself.
    std::string Pattern = Filename_.empty()                          ? "*.*"
                          : Filename_.find('.') != std::string::npos ? Filename_
                                                                     : Filename_ + ".*";
    // Reset here so that a Stop from an earlier search does not end this one at once.
    Stopped_ = false;
    SearchFolder(Start, Pattern, SearchAttr, Normal);
}

void TKWFileFinder::SearchFolder(const std::string& Folder, const std::string& Pattern, int SearchAttr,
                                 bool Normal) {
    // OnNewFolder may skip any folder, the start folder too, before it is listed.
    if (OnNewFolder) {
        bool IgnoreFolder = false;
        OnNewFolder(*this, Folder, IgnoreFolder);
        if (IgnoreFolder)
            return;
    }

    auto Unreadable = [&](const std::string& Path) {
        if (OnUnreadable)
            OnUnreadable(*this, Path, errno);
    };
    // Entries are gathered and the folder closed before any event runs or any subfolder is
    // entered, so only one folder is open at a time however deep the tree.
    std::vector<TSearchRec> Entries;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> Dir(::opendir(Folder.c_str()), ::closedir);
        if (!Dir) {
            Unreadable(Folder);
            return;
        }
        int Fd = ::dirfd(Dir.get());
        for (;;) {
            // Cleared so that a null from readdir can be told apart: the end of the listing leaves
            // errno at 0, and a read error sets it.
            errno = 0;
            dirent* d = ::readdir(Dir.get());
            if (!d) {
                if (errno != 0)
                    Unreadable(Folder);
                break;
            }
            std::string Name = d->d_name;
            // Every name starting with "." is skipped, which drops "." and ".." and also every
            // hidden entry.
            if (Name.empty() || Name[0] == '.')
                continue;
            struct stat St;
            // Looked at relative to the open folder with AT_SYMLINK_NOFOLLOW, so a link is
            // recorded as a link and is never entered below.
            if (::fstatat(Fd, d->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0)
                Entries.push_back(RecordOf(Name, St));
            else
                Unreadable(Folder + Name);
        }
    }

    for (const TSearchRec& E : Entries) {
        if (Stopped_)
            return;
        if (!Matches(Pattern, E.Name))
            continue;
        // Reported when the entry is plain and ffNormal was asked for, or when it shares a bit
        // with the mask. With the default attributes a folder (faDirectory) is not reported, yet
        // it is still searched.
        if ((E.Attr == 0 && Normal) || (E.Attr & SearchAttr) != 0) {
            if (OnFound)
                OnFound(*this, Folder, E);
        }
    }
    if (!Subfolders)
        return;
    // Subfolders are entered only after every match of this folder is reported, in listing order.
    for (const TSearchRec& E : Entries) {
        if (Stopped_)
            return;
        if (E.Kind == TEntryKind::Folder)
            SearchFolder(Folder + E.Name + "/", Pattern, SearchAttr, Normal);
    }
}
