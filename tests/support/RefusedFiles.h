#pragma once
// A disk that refuses new files and folders (full, out of inodes, read-only, not ours), for the
// code of a test program and of the libraries it loads. Include it in one source file of the
// program: its open, openat, mkdir and mkdirat stand in for the C library's, and while a
// RefusedFiles lives every call that would make a file or folder fails with its errno.
// Reads, writes to open files, renames and removals go on.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace kavio::test {

// The errno of a refused call; 0 while files can be made.
inline int RefusedWith = 0;

class RefusedFiles {
public:
    explicit RefusedFiles(int error = ENOSPC) { RefusedWith = error; }
    ~RefusedFiles() { RefusedWith = 0; }
    RefusedFiles(const RefusedFiles&) = delete;
    RefusedFiles& operator=(const RefusedFiles&) = delete;
};

namespace refused_files {

// Whether a call with these flags makes a file.
inline bool makes(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

inline bool refuse() {
    if (RefusedWith == 0)
        return false;
    errno = RefusedWith;
    return true;
}

} // namespace refused_files

} // namespace kavio::test

extern "C" int mkdirat(int folder, const char* name, mode_t mode) noexcept {
    if (kavio::test::refused_files::refuse())
        return -1;
    return static_cast<int>(::syscall(SYS_mkdirat, folder, name, mode));
}

extern "C" int mkdir(const char* path, mode_t mode) noexcept {
    return mkdirat(AT_FDCWD, path, mode);
}

extern "C" int openat(int folder, const char* name, int flags, ...) {
    mode_t mode = 0;
    if (kavio::test::refused_files::makes(flags)) {
        std::va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
        if (kavio::test::refused_files::refuse())
            return -1;
    }
    return static_cast<int>(::syscall(SYS_openat, folder, name, flags, mode));
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (kavio::test::refused_files::makes(flags)) {
        std::va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    return openat(AT_FDCWD, path, flags, mode);
}

// The 64-bit names are the same calls; GCC sees that ours cannot throw, which the C library's
// declarations do not say.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-attributes"
#endif
extern "C" int openat64(int folder, const char* name, int flags, ...) __attribute__((alias("openat")));
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
