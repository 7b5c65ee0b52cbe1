/*
 * Locks a file for the object's lifetime; on any failure fd_ stays -1 and locked() reports false.
 */
#include "FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace registry {

FileLock::FileLock(const std::string& path, Mode mode) {
    // O_NOFOLLOW refuses a symlink as the lock file.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    int rc;
    // Retried when a signal interrupts the wait.
    do {
        rc = ::flock(fd, mode == Mode::Exclusive ? LOCK_EX : LOCK_SH);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing releases the lock
}

} // namespace registry
