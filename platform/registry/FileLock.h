#pragma once
// An advisory lock (flock) on a lock file, held for the life of the object.
#include <string>

namespace registry {

class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    // Opens (creating it, mode 0600) and locks the file; waits while another holder keeps it.
    FileLock(const std::string& path, Mode mode);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace registry
