#include "SourceFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kzip {

int openSourceFile(const std::string& path, std::uint64_t& size, std::time_t& mtime, std::string& error) {
    error.clear();
    // Non-blocking, so that a pipe put in place of a file is refused instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + (errno == ELOOP ? std::string("a symbolic link") : std::strerror(errno));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
        error = path + ": " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        error = path + ": not a regular file";
    if (!error.empty()) {
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    mtime = st.st_mtime;
    return fd;
}

} // namespace kzip
