#include "InstancePlaces.h"

#include "UniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A folder we may keep a socket in: a real directory (no link), ours, closed to others.
bool privateFolder(const std::string& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string fallbackFolder(std::string& error) {
    const std::string dir = "/tmp/kavio-" + std::to_string(::geteuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = systemError("cannot create " + dir);
        return {};
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        error = dir + " is not a folder of this user";
        return {};
    }
    // Ours but opened up by hand: close it again rather than give up.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        error = systemError("cannot restrict " + dir);
        return {};
    }
    return dir;
}

// FNV-1a over 64 bits: a short name for a path, not a secret; only the user's own client
// folders meet in the user's own folder.
std::uint64_t nameHash(const std::string& text) {
    constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ULL;
    constexpr std::uint64_t prime = 0x100000001b3ULL;
    std::uint64_t hash = offsetBasis;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= prime;
    }
    return hash;
}

// The client folder as one stable name, whatever trailing separator or link led to it.
std::string folderKey(const std::string& appFolder) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(appFolder, ec);
    if (ec)
        p = std::filesystem::absolute(appFolder, ec);
    std::string key = p.lexically_normal().string();
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(nameHash(key)));
    return hex;
}

bool fitsSocketAddress(const std::string& path) {
    return path.size() < sizeof(sockaddr_un{}.sun_path);
}

} // namespace

InstancePlaces InstancePlaces::For(const std::string& AppFolder, std::string& Error) {
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && privateFolder(runtime))
        dir = runtime;
    const std::string base = "/kavio5-" + folderKey(AppFolder);
    if (dir.empty() || !fitsSocketAddress(dir + base + ".sock")) {
        dir = fallbackFolder(Error);
        if (dir.empty())
            return {};
    }
    if (!fitsSocketAddress(dir + base + ".sock")) {
        Error = "instance socket path too long in " + dir;
        return {};
    }
    return {dir, AppFolder, dir + base + ".sock"};
}

win32::UniqueFd InstancePlaces::OpenLock(const std::string& AppFolder) {
    // Reading is all flock needs: a folder the user cannot write still locks.
    return win32::UniqueFd(::open(AppFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool InstancePlaces::ClientRuns(const std::string& AppFolder) {
    // No folder: no client runs on it.
    win32::UniqueFd lock = OpenLock(AppFolder);
    if (!lock)
        return false;
    int rc;
    while ((rc = ::flock(lock.get(), LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return rc != 0 && errno == EWOULDBLOCK;
}
