#include "KAVIOShareFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "ShareFolder.h"
#include "UniqueFd.h"

namespace KAVIOShareFiles {

namespace {

using win32::UniqueFd;

constexpr int DirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// 0 when copied, else why not (errno).
int copyFile(int srcDir, int dstDir, const char* name) {
    UniqueFd in(::openat(srcDir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in)
        return errno;
    // O_EXCL with O_NOFOLLOW: an existing file or link of that name is never opened.
    UniqueFd out(::openat(dstDir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out)
        return errno;
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        int why = n > 0 ? 0 : errno;
        for (ssize_t off = 0; why == 0 && off < n;) {
            const ssize_t w = ::write(out.get(), buf + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            why = w > 0 ? 0 : w < 0 ? errno : ENOSPC;
            off += w > 0 ? w : 0;
        }
        if (why != 0) {
            // A half-written file would count as present from now on.
            out.reset();
            ::unlinkat(dstDir, name, 0);
            return why;
        }
    }
    if (!out.close()) {
        const int why = errno;
        ::unlinkat(dstDir, name, 0);
        return why;
    }
    return 0;
}

void noteFailure(Installed& outcome, const std::string& name, int error) {
    if (outcome.Error != 0)
        return;
    outcome.Failed = name;
    outcome.Error = error;
}

void copyTree(int srcDir, int dstDir, const std::string& path, Installed& outcome) {
    // fdopendir owns the descriptor it is given: hand it a copy.
    DIR* dir = ::fdopendir(::dup(srcDir));
    if (!dir)
        return;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(srcDir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (::mkdirat(dstDir, e->d_name, 0700) != 0 && errno != EEXIST) {
                noteFailure(outcome, path + name, errno);
                continue;
            }
            // An existing link in the client folder is not a folder to fill.
            UniqueFd dst(::openat(dstDir, e->d_name, DirFlags));
            UniqueFd src(::openat(srcDir, e->d_name, DirFlags));
            if (dst && src)
                copyTree(src.get(), dst.get(), path + name + "/", outcome);
        } else if (S_ISREG(st.st_mode)) {
            struct stat existing {};
            if (::fstatat(dstDir, e->d_name, &existing, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            if (const int why = copyFile(srcDir, dstDir, e->d_name); why == 0)
                ++outcome.Copied;
            else
                noteFailure(outcome, path + name, why);
        }
    }
    ::closedir(dir);
}

// The first thing on path's way that is there but is no folder (a file where a folder should
// be); empty when there is none.
std::string nonFolderOnPath(const std::string& path) {
    std::filesystem::path sofar;
    for (const std::filesystem::path& part : std::filesystem::path(path)) {
        if (part.empty())
            continue;
        sofar /= part;
        struct stat st {};
        if (::stat(sofar.c_str(), &st) != 0)
            return {};
        if (!S_ISDIR(st.st_mode))
            return sofar.string();
    }
    return {};
}

// Why a file or folder could not be made, and what the user can do about it.
struct Refusal {
    std::string Reason;
    const char* Remedy;
};

Refusal refusal(int error, bool folderItself, const std::string& path) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        // Out of inodes says the same, with room left in bytes.
        return {"the disk is full or has no room for new files", "Make room on that disk"};
    case EROFS:
        return {"the disk is read-only",
                "Make that disk writable, or name a folder on another disk in KAVIO_HOME"};
    case EACCES:
    case EPERM:
        return {"permission to write there was denied", folderItself
                                                            ? "Make the folder above it writable for you"
                                                            : "Make the folder writable for you"};
    case ENOTDIR:
        if (const std::string file = nonFolderOnPath(path); !file.empty())
            return {file + " is a file, not a folder",
                    "Move that file out of the way, or name another folder in KAVIO_HOME"};
        return {"a file stands where a folder on its way should be",
                "Move that file out of the way, or name another folder in KAVIO_HOME"};
    default:
        return {std::strerror(error), "Look into what keeps the folder from being written"};
    }
}

} // namespace

std::string ShareFolder() {
    return ShareFolder::Path();
}

Installed InstallMissing(const std::string& shareFolder, const std::string& appFolder) {
    Installed outcome;
    UniqueFd src(::open(shareFolder.c_str(), DirFlags));
    if (!src)
        return outcome;
    UniqueFd dst(::open(appFolder.c_str(), DirFlags));
    // A folder that could not be made says why when it is tried once more.
    if (!dst && errno == ENOENT && ::mkdir(appFolder.c_str(), 0700) == 0)
        dst = UniqueFd(::open(appFolder.c_str(), DirFlags));
    if (!dst) {
        noteFailure(outcome, "", errno);
        return outcome;
    }
    copyTree(src.get(), dst.get(), "", outcome);
    return outcome;
}

std::string FailureText(const Installed& Outcome, const std::string& appFolder) {
    const std::string what = Outcome.Failed.empty()
                                 ? "The folder " + appFolder + " could not be made"
                                 : "\"" + Outcome.Failed + "\" could not be put into the folder " + appFolder;
    const Refusal why = refusal(Outcome.Error, Outcome.Failed.empty(), appFolder + Outcome.Failed);
    return "KAVIO cannot start. " + what + ": " + why.Reason + ".\n\n" + why.Remedy +
           ", then start KAVIO again.";
}

} // namespace KAVIOShareFiles
