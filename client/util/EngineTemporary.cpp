#include "EngineTemporary.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace EngineTemporary {

namespace {

constexpr const char* Marker = ".tmp";
constexpr std::string::size_type MarkerLength = 4;
constexpr std::string::size_type MaxDigits = 10;

bool IsLiveProcessOfOurs(pid_t Pid) {
    // EPERM: the process exists but belongs to someone else, so it is not our writer.
    return ::kill(Pid, 0) == 0;
}

} // namespace

pid_t WriterOf(const std::string& Name) {
    // The last ".tmp" counts, so "a.tmp.tmp12" yields 12; a name starting with the marker has no
    // file before it.
    const std::string::size_type At = Name.rfind(Marker);
    if (At == std::string::npos || At == 0)
        return 0;
    const std::string::size_type First = At + MarkerLength;
    const std::string::size_type Digits = Name.size() - First;
    // A leading zero is refused, so "x.tmp012" gives 0.
    if (Digits == 0 || Digits > MaxDigits || Name[First] == '0')
        return 0;
    long long Pid = 0;
    for (std::string::size_type i = First; i < Name.size(); ++i) {
        if (Name[i] < '0' || Name[i] > '9')
            return 0;
        Pid = Pid * 10 + (Name[i] - '0');
    }
    // Ten digits fit a long long but may exceed pid_t; such a value gives 0 rather than wrapping.
    return Pid <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(Pid) : 0;
}

bool RemoveIfStale(int FolderFd, const std::string& Name) {
    const pid_t Writer = WriterOf(Name);
    if (Writer == 0 || IsLiveProcessOfOurs(Writer))
        return false;
    struct stat St {};
    // Only a regular file is unlinked; a link or folder under the name stays.
    return ::fstatat(FolderFd, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(St.st_mode) &&
           ::unlinkat(FolderFd, Name.c_str(), 0) == 0;
}

} // namespace EngineTemporary
