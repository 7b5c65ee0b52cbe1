#include "KAVIOShareFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "ShareFolder.h"
#include "UniqueFd.h"

namespace KAVIOShareFiles {

namespace {

using win32::UniqueFd;

constexpr int DirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool copyFile(int srcDir, int dstDir, const char* name) {
    UniqueFd in(::openat(srcDir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in)
        return false;
    // O_EXCL with O_NOFOLLOW: an existing file or link of that name is never opened.
    UniqueFd out(::openat(dstDir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out)
        return false;
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        bool written = n > 0;
        for (ssize_t off = 0; written && off < n;) {
            const ssize_t w = ::write(out.get(), buf + off, static_cast<size_t>(n - off));
            if (w < 0 && errno == EINTR)
                continue;
            written = w > 0;
            off += w > 0 ? w : 0;
        }
        if (!written) {
            // A half-written file would count as present from now on.
            out.reset();
            ::unlinkat(dstDir, name, 0);
            return false;
        }
    }
    if (!out.close()) {
        ::unlinkat(dstDir, name, 0);
        return false;
    }
    return true;
}

int copyTree(int srcDir, int dstDir) {
    // fdopendir owns the descriptor it is given: hand it a copy.
    DIR* dir = ::fdopendir(::dup(srcDir));
    if (!dir)
        return 0;
    int copied = 0;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(srcDir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (::mkdirat(dstDir, e->d_name, 0700) != 0 && errno != EEXIST)
                continue;
            // An existing link in the client folder is not a folder to fill.
            UniqueFd dst(::openat(dstDir, e->d_name, DirFlags));
            UniqueFd src(::openat(srcDir, e->d_name, DirFlags));
            if (dst && src)
                copied += copyTree(src.get(), dst.get());
        } else if (S_ISREG(st.st_mode)) {
            struct stat existing {};
            if (::fstatat(dstDir, e->d_name, &existing, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            copied += copyFile(srcDir, dstDir, e->d_name) ? 1 : 0;
        }
    }
    ::closedir(dir);
    return copied;
}

} // namespace

std::string ShareFolder() {
    return ShareFolder::Path();
}

int InstallMissing(const std::string& shareFolder, const std::string& appFolder) {
    UniqueFd src(::open(shareFolder.c_str(), DirFlags));
    UniqueFd dst(::open(appFolder.c_str(), DirFlags));
    if (!src || !dst)
        return 0;
    return copyTree(src.get(), dst.get());
}

} // namespace KAVIOShareFiles
