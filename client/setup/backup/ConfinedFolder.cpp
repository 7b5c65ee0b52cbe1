/*
 * Keeps file work beneath one root folder descriptor. openParent is the shared walk: a path is
 * split into parts and each folder is opened with openat and O_NOFOLLOW from a duplicate of the
 * root, so neither a link nor a ".." part leads outside it. writeFile, checkPlace, removeFolder,
 * moveIn and moveOut reach a path's parent that way and act on its last part, while readFile,
 * holds and removeFile take a name directly in the root. Writes go to a temporary file that is
 * synced and then renamed over the name, so the name holds the old file or the whole new one.
 * Errors come back as strings, empty on success.
 */
#include "ConfinedFolder.h"

#include "OwnTemporary.h"
#include "RelativePath.h"
#include "WriteRefusal.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Why(const std::string& What) {
    return What + ": " + std::strerror(errno);
}

// A write refused, in the words every "could not be saved" notice uses: "the disk is full".
std::string NotWritten(const std::string& What) {
    return What + ": " + WriteRefusal::Reason(errno);
}

constexpr const char* FolderInTheWay = ": a folder is in the way";
constexpr const char* LinkInTheWay = ": a link or a file is in the way";

bool IsFolderAt(int Folder, const std::string& Name) {
    struct stat St {};
    return ::fstatat(Folder, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode);
}

} // namespace

ConfinedFolder::ConfinedFolder(const std::string& root)
    : root_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // A root that cannot be opened is kept as error_, which every later walk through openParent
    // returns.
    if (!root_)
        error_ = Why(root);
}

ConfinedFolder::ConfinedFolder(win32::UniqueFd root) : root_(std::move(root)) {
    if (!root_)
        error_ = "no folder";
}

// Opens every part but the last as a folder and returns the last one, with the last part in Base.
// With Create, missing folders are made with mode 0700. Without it, a missing folder gives no
// descriptor and no error, and Opened gets the index of the first missing part: for "a/b/c" with
// only "a" present, Opened is 1.
win32::UniqueFd ConfinedFolder::openParent(const std::string& RelativePath, std::string& Base,
                                           std::string& Error, bool Create, std::size_t* Opened) const {
    if (!root_) {
        Error = error_;
        return {};
    }
    std::vector<std::string> Parts = RelativePath::Split(RelativePath);
    // Any empty, "." or ".." part fails the whole path before any folder is opened.
    for (const std::string& Part : Parts)
        if (Part.empty() || Part == "." || Part == "..") {
            Error = RelativePath + ": not a plain relative path";
            return {};
        }

    // The walk works on a duplicate, so each reset closes only its own descriptors and never
    // root_.
    win32::UniqueFd Folder(::dup(root_.get()));
    if (!Folder) {
        Error = Why(RelativePath);
        return {};
    }
    std::string Walked;
    for (std::size_t i = 0; i + 1 < Parts.size(); ++i) {
        const char* Name = Parts[i].c_str();
        Walked += Parts[i] + "/";
        int Next = ::openat(Folder.get(), Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (Next < 0 && errno == ENOENT) {
            if (!Create) {
                if (Opened)
                    *Opened = i;
                return {};
            }
            // EEXIST is accepted for a folder made meanwhile; the second openat then opens it.
            if (::mkdirat(Folder.get(), Name, 0700) != 0 && errno != EEXIST) {
                Error = NotWritten(Walked);
                return {};
            }
            Next = ::openat(Folder.get(), Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (Next < 0) {
            // O_NOFOLLOW gives ELOOP on a link and O_DIRECTORY gives ENOTDIR on a file, so both
            // are reported as something in the way.
            Error = errno == ELOOP || errno == ENOTDIR ? Walked + LinkInTheWay : Why(Walked);
            return {};
        }
        Folder.reset(Next);
    }
    Base = Parts.back();
    return Folder;
}

std::string ConfinedFolder::writeFile(const std::string& RelativePath, const Producer& produce) const {
    std::string Base, Error;
    win32::UniqueFd Folder = openParent(RelativePath, Base, Error);
    if (!Folder)
        return Error;
    std::string Temp = OwnTemporary::NameFor(Base);
    win32::UniqueFd File(OwnTemporary::Create(Folder.get(), Temp));
    if (File.get() < 0)
        return NotWritten(RelativePath);
    std::string WriteError;
    // Writes the whole piece, retrying after signals and short writes; a failed write keeps its
    // reason in WriteError and returns false so that the producer stops.
    Sink Write = [&](std::string_view Piece) {
        while (!Piece.empty()) {
            ssize_t n = ::write(File.get(), Piece.data(), Piece.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                WriteError = NotWritten(RelativePath);
                return false;
            }
            Piece.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    };
    Error = produce(Write);
    // A write the disk refused is why the producer stopped.
    if (!WriteError.empty())
        Error = WriteError;
    // The data is synced before the rename, so the name never comes to a file whose bytes are not
    // yet on the disk.
    if (Error.empty() && ::fsync(File.get()) != 0)
        Error = NotWritten(RelativePath);
    // rename replaces a link in place of the file with the file; it never writes through it.
    // The file stays open, and so locked as ours, until it has its name.
    if (Error.empty() && ::renameat(Folder.get(), Temp.c_str(), Folder.get(), Base.c_str()) != 0)
        Error = NotWritten(RelativePath);
    // On any failure the temporary file is removed, and whatever had the name before stays as it
    // was.
    if (!Error.empty())
        ::unlinkat(Folder.get(), Temp.c_str(), 0);
    if (!File.close() && Error.empty())
        Error = NotWritten(RelativePath);
    // Syncing the folder makes the rename itself last.
    if (Error.empty() && ::fsync(Folder.get()) != 0)
        Error = NotWritten(RelativePath);
    return Error;
}

std::string ConfinedFolder::readFile(const std::string& Name, std::string& Bytes, std::size_t MaxSize) const {
    win32::UniqueFd File(::openat(root_.get(), Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat St {};
    if (!File || ::fstat(File.get(), &St) != 0)
        return Why(Name);
    // Only a regular file no larger than MaxSize is read; O_NONBLOCK keeps a FIFO's open from
    // waiting, and this check then turns it away.
    if (!S_ISREG(St.st_mode) || static_cast<std::uint64_t>(St.st_size) > MaxSize)
        return Name + ": not a file of its kind";
    Bytes.assign(static_cast<std::size_t>(St.st_size), '\0');
    std::size_t Got = 0;
    while (Got < Bytes.size()) {
        ssize_t n = ::read(File.get(), Bytes.data() + Got, Bytes.size() - Got);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes before st_size means the file shrank after fstat.
        if (n <= 0)
            return n == 0 ? Name + ": cut short" : Why(Name);
        Got += static_cast<std::size_t>(n);
    }
    return {};
}

bool ConfinedFolder::holds(const std::string& Name) const {
    struct stat St {};
    // The link is not followed, so a link or any other kind of entry counts as present.
    return ::fstatat(root_.get(), Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string ConfinedFolder::removeFile(const std::string& Name) const {
    // A file already gone counts as removed; the folder is synced either way.
    if (::unlinkat(root_.get(), Name.c_str(), 0) != 0 && errno != ENOENT)
        return Why(Name);
    return sync();
}

std::string ConfinedFolder::sync() const {
    return ::fsync(root_.get()) == 0 ? std::string() : Why("sync");
}

// Checks a target without making anything. When every parent exists, only a folder at the base
// name fails. When one is missing, each missing folder from Opened on is added once to Missing:
// for "a/b/c" with Opened 1, "a/b" is added.
std::string ConfinedFolder::checkPlace(const std::string& RelativePath,
                                       std::vector<std::string>& Missing) const {
    std::string Base, Error;
    std::size_t Opened = 0;
    win32::UniqueFd Folder = openParent(RelativePath, Base, Error, false, &Opened);
    if (!Error.empty())
        return Error;
    if (Folder)
        return IsFolderAt(Folder.get(), Base) ? RelativePath + FolderInTheWay : std::string();
    std::vector<std::string> Parts = RelativePath::Split(RelativePath);
    std::string Path;
    for (std::size_t i = 0; i + 1 < Parts.size(); ++i) {
        Path += (i ? "/" : "") + Parts[i];
        if (i >= Opened && std::find(Missing.begin(), Missing.end(), Path) == Missing.end())
            Missing.push_back(Path);
    }
    return {};
}

// Only an empty folder is removed, and any failure is ignored.
void ConfinedFolder::removeFolder(const std::string& RelativePath) const {
    std::string Base, Error;
    if (win32::UniqueFd Folder = openParent(RelativePath, Base, Error, false))
        if (::unlinkat(Folder.get(), Base.c_str(), AT_REMOVEDIR) == 0)
            ::fsync(Folder.get());
}

// Makes the target's missing folders, refuses a folder at the target, then renames From's Name
// over whatever file or link holds the place.
std::string ConfinedFolder::moveIn(const ConfinedFolder& From, const std::string& Name,
                                   const std::string& RelativePath) const {
    std::string Base, Error;
    win32::UniqueFd Folder = openParent(RelativePath, Base, Error);
    if (!Folder)
        return Error;
    if (IsFolderAt(Folder.get(), Base))
        return RelativePath + FolderInTheWay;
    if (::renameat(From.root_.get(), Name.c_str(), Folder.get(), Base.c_str()) != 0)
        return NotWritten(RelativePath);
    ::fsync(Folder.get());
    return {};
}

std::string ConfinedFolder::moveOut(const std::string& RelativePath, const ConfinedFolder& To,
                                    const std::string& Name) const {
    std::string Base, Error;
    win32::UniqueFd Folder = openParent(RelativePath, Base, Error, false);
    // Missing parent folders give no descriptor and an empty error, so there is nothing to move
    // and the result is empty.
    if (!Folder)
        return Error;
    if (IsFolderAt(Folder.get(), Base))
        return RelativePath + FolderInTheWay;
    // A link in the file's place moves as the link it is.
    if (::renameat(Folder.get(), Base.c_str(), To.root_.get(), Name.c_str()) != 0 && errno != ENOENT)
        return Why(RelativePath);
    return {};
}
