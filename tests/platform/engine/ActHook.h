#pragma once
// A hook run once just before the next rename or removal on disk, in the code of a test program
// and of the libraries it loads: the moment between a check of a folder and the act in it.
// Include it in one source file of the program: its rename, renameat, remove and unlinkat stand
// in for the C library's.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

namespace kavio::test {

// Run once, then cleared, before the next act; the hook's own acts run unhooked.
inline std::function<void()> BeforeNextAct;

namespace act_hook {

inline void fire() {
    if (auto hook = std::exchange(BeforeNextAct, nullptr))
        hook();
}

} // namespace act_hook

} // namespace kavio::test

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    kavio::test::act_hook::fire();
    return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
}

extern "C" int rename(const char* from, const char* to) noexcept {
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int unlinkat(int folder, const char* name, int flags) noexcept {
    kavio::test::act_hook::fire();
    return static_cast<int>(::syscall(SYS_unlinkat, folder, name, flags));
}

extern "C" int remove(const char* path) noexcept {
    const int done = unlinkat(AT_FDCWD, path, 0);
    if (done == 0 || errno != EISDIR)
        return done;
    return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR));
}
