/*
 * Wraps POSIX open, fstat, read and write for the file transfers, handing back descriptors owned
 * by win32::UniqueFd. Reads and writes loop until their count is done and retry a call interrupted
 * by a signal. Received files are created with O_EXCL and mode 0600, then reopened for appending,
 * and neither open follows a symbolic link.
 */
#include "LocalFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

win32::UniqueFd openForReading(const TDesC8& path) {
    return win32::UniqueFd(::open(path.toString().c_str(), O_RDONLY | O_CLOEXEC));
}

int64_t fileSize(const win32::UniqueFd& file) {
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1;
    }
    return st.st_size;
}

// A max of zero or less gives an empty buffer and false. A short read, as at the end of the file,
// ends the loop and keeps what arrived.
bool readPart(const win32::UniqueFd& file, TDes8& out, int max) {
    out.Zero();
    if (max > out.MaxLength()) {
        max = out.MaxLength();
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(max > 0 ? max : 0));
    int got = 0;
    while (file && got < max) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, static_cast<size_t>(max - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<int>(n);
    }
    out.Copy(bytes.data(), got);
    return got > 0;
}

win32::UniqueFd createExclusive(const std::string& path) {
    return win32::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

win32::UniqueFd openForAppend(const std::string& path) {
    return win32::UniqueFd(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
}

// A write that returns 0 counts as failure, so the loop cannot spin. An invalid descriptor gives
// false for nonempty data and true for empty data.
bool writeAll(const win32::UniqueFd& file, const TDesC8& data) {
    int done = 0;
    while (file && done < data.Length()) {
        const ssize_t n = ::write(file.get(), data.Ptr() + done, static_cast<size_t>(data.Length() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<int>(n);
    }
    return done == data.Length();
}
