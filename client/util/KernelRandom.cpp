/*
 * Fill reads from a process-wide atomic source that starts as getrandom. InForce swaps in another
 * source in its constructor and puts the previous one back in its destructor, so nested InForce
 * objects must end in reverse order.
 */
#include "KernelRandom.h"

#include <atomic>
#include <cerrno>
#include <sys/random.h>

namespace KernelRandom {

namespace {

ssize_t kernel(void* buffer, std::size_t size, unsigned flags) {
    return ::getrandom(buffer, size, flags);
}

std::atomic<Source>& inForce() {
    static std::atomic<Source> source{&kernel};
    return source;
}

} // namespace

bool Fill(void* buffer, std::size_t size) {
    // Loaded once, so a swap during the call does not change the source midway.
    const Source source = inForce().load();
    auto* at = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        ssize_t n = source(at, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A source that hands out nothing would never finish.
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

InForce::InForce(Source source) : previous_(inForce().exchange(source)) {}

InForce::~InForce() {
    inForce().exchange(previous_);
}

} // namespace KernelRandom
