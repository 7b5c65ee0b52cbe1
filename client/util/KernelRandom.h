#pragma once
// Bytes from the kernel's cryptographic random source (getrandom(2)), for generated passwords
// and salts. Asking the kernel keeps a crypto library out of the program's start.
#include <cstddef>
#include <sys/types.h>

namespace KernelRandom {

// The kernel's call, or a stand-in of the same shape: fills up to size bytes and returns how
// many, or -1 with errno set.
using Source = ssize_t (*)(void* buffer, std::size_t size, unsigned flags);

// Fills the buffer from the source in force, going on after short reads and interrupted calls;
// false when the source fails.
bool Fill(void* buffer, std::size_t size);

// Puts another source in force while it lives, so that tests can take the random bytes away.
class InForce {
public:
    explicit InForce(Source source);
    ~InForce();
    InForce(const InForce&) = delete;
    InForce& operator=(const InForce&) = delete;

private:
    Source previous_;
};

} // namespace KernelRandom
