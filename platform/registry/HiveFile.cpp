#include "HiveFile.h"

#include "FileLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace registry {

namespace {

std::optional<std::filesystem::path> envPath(const char* name) {
    const char* v = std::getenv(name);
    if (!v || *v != '/')
        return std::nullopt;
    return std::filesystem::path(v);
}

std::string fileNameOf(Root root) {
    return root == Root::CurrentUser ? "HKEY_CURRENT_USER.hive" : "HKEY_LOCAL_MACHINE.hive";
}

std::string lockPathOf(const std::filesystem::path& hive) {
    return hive.string() + ".lock";
}

// Creates the folder and any missing folder above it, owner-only.
bool makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path p;
    for (const auto& part : folder) {
        p /= part;
        if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The whole file; an empty text when it does not exist, nothing when it cannot be read.
std::optional<std::string> readAll(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    std::string text;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buf, std::size_t(n));
    }
    ::close(fd);
    return text;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Writes a temporary file beside the target, flushes it and renames it over the target.
bool replaceFile(const std::filesystem::path& target, const std::string& text) {
    std::string pattern = target.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(name.data(), target.c_str()) != 0) {
        ::unlink(name.data());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace

std::optional<std::filesystem::path> HiveFile::folder() {
    if (auto dir = envPath("KAVIO_REGISTRY_DIR"))
        return dir;
    if (auto config = envPath("XDG_CONFIG_HOME"))
        return *config / "kavio";
    if (auto home = envPath("HOME"))
        return *home / ".config" / "kavio";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return std::filesystem::path(pw->pw_dir) / ".config" / "kavio";
    return std::nullopt;
}

HiveFile::HiveFile(Root root) {
    if (auto dir = folder())
        path_ = *dir / fileNameOf(root);
}

std::optional<Hive> HiveFile::read() const {
    if (!path_)
        return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::exists(path_->parent_path(), ec))
        return Hive(); // nothing was ever written; reading creates no folder
    // Without the lock (a read-only folder) a read still sees a whole file, thanks to rename.
    FileLock lock(lockPathOf(*path_), FileLock::Mode::Shared);
    auto text = readAll(*path_);
    if (!text)
        return std::nullopt;
    return Hive::parse(*text);
}

bool HiveFile::update(const std::function<bool(Hive&)>& change) {
    if (!path_ || !makeFolders(path_->parent_path()))
        return false;
    FileLock lock(lockPathOf(*path_), FileLock::Mode::Exclusive);
    if (!lock.locked())
        return false;
    auto text = readAll(*path_);
    if (!text)
        return false; // never overwrite a hive we could not read
    Hive hive = Hive::parse(*text);
    if (!change(hive))
        return true;
    return replaceFile(*path_, hive.serialize());
}

} // namespace registry
