#include "AtomicFile.h"

#include "AccountWritesStopped.h"
#include "HeldFolder.h"
#include "OwnTemporary.h"
#include "UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace AtomicFile {

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::optional<std::string> ReadAll(const std::string& file) {
    win32::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    // Read straight into a buffer of the file's size; a file that grows meanwhile is read on.
    struct stat st {};
    size_t capacity =
        ::fstat(fd.get(), &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 16384;
    std::string data(capacity, '\0');
    size_t used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(data.size() * 2);
        ssize_t n = ::read(fd.get(), data.data() + used, data.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0) {
            data.resize(used);
            return data;
        }
        used += static_cast<size_t>(n);
    }
}

bool Replace(const std::string& file, std::string_view data) {
    return ReplaceWith(file, [data](int fd, const std::string&) { return WriteAll(fd, data); });
}

bool ReplaceWith(const std::string& file, const Filler& Fill) {
    if (file.empty())
        return false;
    size_t slash = file.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    std::string base = file.substr(slash == std::string::npos ? 0 : slash + 1);
    win32::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (AccountWritesStopped::Covers(dir.get()))
        return true; // a restore replaces the account: what this client holds belongs to the old one
    // The client folder renamed away or replaced under us takes nothing: it is not our account.
    if (!HeldFolder::Admits(folder, dir.get()) || dir.get() < 0 || base.empty())
        return false;

    struct stat old {};
    bool exists = ::fstatat(dir.get(), base.c_str(), &old, 0) == 0;
    std::string temp = OwnTemporary::NameFor(base);
    win32::UniqueFd fd(OwnTemporary::Create(dir.get(), temp));
    if (fd.get() < 0)
        return false;
    bool ok = ::fchmod(fd.get(), exists ? (old.st_mode & 07777) : 0600) == 0;
    ok = ok && Fill(fd.get(), folder + "/" + temp);
    // The data must be on disk before the name points at it, or a crash could leave an empty file.
    ok = ok && ::fsync(fd.get()) == 0;
    ok = ok && ::renameat(dir.get(), temp.c_str(), dir.get(), base.c_str()) == 0;
    if (!ok)
        ::unlinkat(dir.get(), temp.c_str(), 0);
    ok = fd.close() && ok;
    // The rename itself must be on disk too before the write counts as done.
    return ok && ::fsync(dir.get()) == 0;
}

} // namespace AtomicFile
