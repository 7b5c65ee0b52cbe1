#include "BuildFolder.h"

#include "ZipWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kzip {

namespace {

constexpr char BuildFolderPrefix[] = ".kvb";
constexpr std::size_t BuildFolderRandom = 6;

// Empties and removes a build folder whose lock can be taken: its backup is gone.
void removeIfStale(int parent, const char* name) {
    int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
        if (DIR* dir = ::fdopendir(::dup(folder))) {
            while (dirent* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    ::unlinkat(folder, entry->d_name, 0);
            ::closedir(dir);
            ::unlinkat(parent, name, AT_REMOVEDIR);
        }
    ::close(folder);
}

} // namespace

BuildFolder::BuildFolder(const std::string& besideFile) {
    std::string::size_type slash = besideFile.rfind('/');
    std::string parent = slash == std::string::npos ? "." : besideFile.substr(0, slash + 1);
    if (parent.empty())
        parent = "/";
    RemoveStaleBuildFolders(parent);
    std::string pattern = parent + (parent.back() == '/' ? "" : "/") + BuildFolderPrefix + "XXXXXX";
    if (::mkdtemp(pattern.data())) {
        path_ = pattern;
        lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock_ >= 0)
            ::flock(lock_, LOCK_EX | LOCK_NB);
    } else {
        error_ = parent + ": " + std::strerror(errno);
    }
}

BuildFolder::~BuildFolder() {
    if (lock_ >= 0)
        ::close(lock_);
    if (path_.empty())
        return;
    if (DIR* dir = ::opendir(path_.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                ::unlink((path_ + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path_.c_str());
}

void RemoveStaleBuildFolders(const std::string& folder) {
    int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    if (DIR* dir = ::fdopendir(::dup(parent))) {
        const std::size_t prefix = std::strlen(BuildFolderPrefix);
        while (dirent* entry = ::readdir(dir))
            if (std::strlen(entry->d_name) == prefix + BuildFolderRandom &&
                std::strncmp(entry->d_name, BuildFolderPrefix, prefix) == 0)
                removeIfStale(parent, entry->d_name);
        ::closedir(dir);
    }
    ::close(parent);
}

} // namespace kzip
