// Descriptors watched for data by the loop.
#include "EventLoop.h"
#include "UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

using namespace win32;

namespace {

// Non-blocking ends let drain read until the pipe is empty without hanging; both ends close
// through their UniqueFd members.
struct Pipe {
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        in.reset(fds[0]);
        out.reset(fds[1]);
    }
    void write(const std::string& s) { EXPECT_EQ(::write(out.get(), s.data(), s.size()), ssize_t(s.size())); }
    std::string drain() {
        std::string got;
        char buf[64];
        for (ssize_t n; (n = ::read(in.get(), buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<size_t>(n));
        return got;
    }
    UniqueFd in, out;
};

TEST(EventLoopReader, ServesDataUntilTheWatchStops) {
    EventLoop loop;
    Pipe pipe;
    std::string read;
    const uint64_t key = loop.watchReadable(pipe.in.get(), [&] { read += pipe.drain(); });
    ASSERT_NE(key, 0u);

    // processEvents reports how much it served: 0 while nothing was written, 1 once the watch
    // fired.
    EXPECT_EQ(loop.processEvents(0), 0);
    pipe.write("ab");
    EXPECT_EQ(loop.processEvents(100), 1);
    EXPECT_EQ(read, "ab");

    // After unwatching, readable data runs no procedure.
    loop.unwatchReadable(key);
    pipe.write("c");
    EXPECT_EQ(loop.processEvents(0), 0);
    EXPECT_EQ(read, "ab");
}

TEST(EventLoopReader, AProcedureMayStopItsOwnWatch) {
    EventLoop loop;
    Pipe pipe;
    int calls = 0;
    uint64_t key = 0;
    key = loop.watchReadable(pipe.in.get(), [&] {
        ++calls;
        // A watch stopped from inside its own procedure stays stopped, so the unread byte causes
        // no second call.
        loop.unwatchReadable(key);
    });
    pipe.write("x"); // never read: a level-triggered watch would fire again
    loop.processEvents(0);
    loop.processEvents(0);
    EXPECT_EQ(calls, 1);
}

TEST(EventLoopReader, AClosedDescriptorIsRefused) {
    EventLoop loop;
    // The refused watch gets key 0, which no accepted watch gets, and unwatching 0 does nothing.
    EXPECT_EQ(loop.watchReadable(-1, [] {}), 0u);
    loop.unwatchReadable(0); // a refused watch's key stops nothing
}

} // namespace
