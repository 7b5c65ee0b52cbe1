#include "OrbiLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

COrbiLogFile::COrbiLogFile(std::string path) : path_(std::move(path)) {}

bool COrbiLogFile::open() {
    // The log holds the text of incoming messages, so the file is the owner's alone: a link is
    // not followed, and a file left by an earlier run loses whatever mode it had.
    fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd_.valid() && ::fchmod(fd_.get(), 0600) != 0)
        fd_.reset();
    return fd_.valid();
}

bool COrbiLogFile::writeEntry(std::string_view text) {
    if (!fd_.valid() && !open())
        return false;
    std::string entry;
    entry.reserve(text.size() + 4);
    entry.append(text);
    entry.append("\r\n\r\n");
    const char* p = entry.data();
    size_t left = entry.size();
    while (left > 0) {
        ssize_t n = ::write(fd_.get(), p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
