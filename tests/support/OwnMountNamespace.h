#pragma once
// A mount namespace of the process's own, for a disk of its own (a small tmpfs) that no other
// process sees. Take it while the process has one thread only.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <string>

namespace kavio::test {

// Gives this process a mount namespace of its own, within a user namespace of its own where it
// may not have one otherwise; false where it cannot have one.
inline bool OwnMountNamespace() {
    if (::unshare(CLONE_NEWNS) == 0)
        return true;
    const std::string Uid = std::to_string(::geteuid()), Gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    // The user keeps their own ids inside, so that what is made there is theirs.
    auto Write = [](const char* File, const std::string& Text) {
        const int Fd = ::open(File, O_WRONLY | O_CLOEXEC);
        const bool Written = Fd >= 0 && ::write(Fd, Text.data(), Text.size()) == ssize_t(Text.size());
        if (Fd >= 0)
            ::close(Fd);
        return Written;
    };
    return Write("/proc/self/setgroups", "deny") && Write("/proc/self/uid_map", Uid + " " + Uid + " 1") &&
           Write("/proc/self/gid_map", Gid + " " + Gid + " 1");
}

} // namespace kavio::test
