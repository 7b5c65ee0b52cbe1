/*
 * Names, creates and clears the temporaries. NameFor builds a name that IsName recognises again.
 * Create opens the file exclusively and takes a non-blocking flock that lasts while the descriptor
 * is open, and RemoveIfStale deletes such a file only when that lock can be taken.
 */
#include "OwnTemporary.h"

#include "UniqueFd.h"

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnTemporary {

namespace {

constexpr std::string::size_type RandomDigits = 16;
constexpr const char* Suffix = ".tmp";

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

std::string NameFor(const std::string& FileName) {
    static thread_local std::mt19937_64 Random{std::random_device{}()};
    char Digits[RandomDigits + 1];
    std::snprintf(Digits, sizeof Digits, "%016llx", static_cast<unsigned long long>(Random()));
    return "." + FileName.substr(0, 64) + "." + Digits + Suffix;
}

bool IsName(const std::string& Name) {
    // Tail is 16 + 1 + 4 = 21, so a name needs at least 22 bytes with its leading dot; only
    // lower-case digits pass, as %016llx writes them.
    const std::string::size_type Tail = RandomDigits + 1 + std::char_traits<char>::length(Suffix);
    if (Name.size() < 1 + Tail || Name[0] != '.' || Name.compare(Name.size() - 4, 4, Suffix) != 0)
        return false;
    std::string::size_type Dot = Name.size() - Tail;
    if (Name[Dot] != '.')
        return false;
    for (std::string::size_type i = Dot + 1; i < Dot + 1 + RandomDigits; ++i)
        if (!isHex(Name[i]))
            return false;
    return true;
}

int Create(int FolderFd, const std::string& Name) {
    int Fd = ::openat(FolderFd, Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A file just made with O_EXCL whose lock is refused is removed again, since RemoveIfStale
    // would take it as stale.
    if (Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(Fd);
        ::unlinkat(FolderFd, Name.c_str(), 0);
        return -1;
    }
    return Fd;
}

bool RemoveIfStale(int FolderFd, const std::string& Name) {
    if (!IsName(Name))
        return false;
    // O_NONBLOCK keeps the open from waiting on a FIFO of that name.
    win32::UniqueFd File(::openat(FolderFd, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat St {};
    return File.get() >= 0 && ::fstat(File.get(), &St) == 0 && S_ISREG(St.st_mode) &&
           ::flock(File.get(), LOCK_EX | LOCK_NB) == 0 && ::unlinkat(FolderFd, Name.c_str(), 0) == 0;
}

} // namespace OwnTemporary
