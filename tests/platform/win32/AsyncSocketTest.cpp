/*
 * Tests a socket that reports its readiness as messages to a window. Each test connects an
 * AsyncSocket either to a real listener on the loopback address or to a port where nothing
 * listens, then pumps the loop until the window procedure has recorded the notices it expects. The
 * fixture's procedure logs each notice as an event and error pair. While readOnNotice holds, it
 * also reads the bytes a read notice announces into data; a test clears readOnNotice to leave
 * bytes unread. The socket is created before the window, but it is told to notify that window only
 * in SetUp, once both exist.
 */
#include "AsyncSocket.h"
#include "SystemResolver.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace win32;

namespace {

// The message every notice arrives as; the window procedure checks each one against it.
constexpr uint32_t kSocketMessage = 0x800;

// A listening socket on 127.0.0.1, port chosen by the kernel; accepts with blocking calls.
class Listener {
public:
    // Binds port 0 so the kernel picks a free port, then reads the chosen port back with
    // getsockname into port_.
    Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a = loopback(0);
        int on = 1;
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        EXPECT_EQ(::bind(fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(fd_.get(), 4), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    uint16_t port() const { return port_; }
    // Blocking accept with no peer address wanted; the accepted descriptor is owned by the
    // returned UniqueFd.
    UniqueFd accept() { return UniqueFd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC)); }

    static sockaddr_in loopback(uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

private:
    UniqueFd fd_;
    uint16_t port_ = 0;
};

// A port with nothing listening: bound, then closed.
uint16_t deadPort() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = Listener::loopback(0);
    ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len);
    // The descriptor closes on return and never listened, so a connect to this port right
    // afterwards finds no listener.
    return ntohs(a.sin_port);
}

struct LoopbackSocket : ::testing::Test {
    // The virtual clock only moves timers; socket readiness comes from the kernel in real time,
    // which is why the tests pump the loop repeatedly.
    EventLoop loop{std::make_shared<VirtualClock>(), std::make_shared<SystemResolver>()};
    std::vector<std::pair<uint32_t, int>> events; // event, error
    std::unique_ptr<AsyncSocket> socket = AsyncSocket::create(loop);
    std::string data;
    bool readOnNotice = true;
    // wParam must carry the socket's handle, or -1 once socket is null; selectEvent and
    // selectError split lParam into the notice and its error code.
    WindowHandle window = loop.createWindow([this](WindowHandle, uint32_t m, uintptr_t w, intptr_t l) {
        EXPECT_EQ(m, kSocketMessage);
        EXPECT_EQ(static_cast<int>(w), socket ? socket->handle() : -1);
        events.push_back({selectEvent(l), selectError(l)});
        // Reads at most 1024 bytes per notice; a larger burst needs many read notices, one after
        // each read.
        if (selectEvent(l) == FD_READ && readOnNotice) {
            char buf[1024];
            long n = socket->recv(buf, sizeof buf);
            if (n > 0)
                data.append(buf, static_cast<size_t>(n));
        }
        return intptr_t{0};
    });

    void SetUp() override {
        // Without asyncSelect no notice reaches the window, so every test would time out in
        // pumpUntil.
        ASSERT_TRUE(socket);
        ASSERT_TRUE(socket->asyncSelect(window, kSocketMessage, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE));
    }
    template <class Pred>
    bool pumpUntil(Pred pred) {
        // At most 2000 turns of processEvents(5); returns whether pred finally holds.
        for (int i = 0; i < 2000 && !pred(); ++i)
            loop.processEvents(5);
        return pred();
    }
    bool saw(uint32_t event) const {
        for (auto& e : events)
            if (e.first == event)
                return true;
        return false;
    }
};

} // namespace

TEST_F(LoopbackSocket, ConnectReadsEverythingBeforeTheOrderlyClose) {
    Listener server;
    // connect returns 0 before the handshake ends; its outcome arrives later as FD_CONNECT, which
    // must be the first notice, with error 0.
    ASSERT_EQ(socket->connect(Listener::loopback(server.port())), 0);
    UniqueFd peer = server.accept();
    ASSERT_TRUE(pumpUntil([&] { return saw(FD_CONNECT); }));
    EXPECT_EQ(events.front(), std::make_pair(uint32_t{FD_CONNECT}, 0));

    // 1 MB in one burst, then the peer closes: all of it comes before FD_CLOSE.
    std::string burst(1 << 20, '\0');
    // The byte depends on the position and, through i / 251, on how far into the burst it lies, so
    // lost, repeated or reordered chunks change the comparison.
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = static_cast<char>(i * 7 + i / 251);
    // Sends from another thread because a megabyte outgrows the socket buffers: the peer's
    // blocking send waits until this thread's loop reads. MSG_NOSIGNAL makes a broken connection
    // an error rather than SIGPIPE.
    std::thread sender([&] {
        size_t off = 0;
        while (off < burst.size()) {
            ssize_t n = ::send(peer.get(), burst.data() + off, burst.size() - off, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            off += static_cast<size_t>(n);
        }
        // Closing the peer after the last byte is what produces the orderly FD_CLOSE.
        peer.reset();
    });
    ASSERT_TRUE(pumpUntil([&] { return saw(FD_CLOSE); }));
    sender.join();
    EXPECT_EQ(data.size(), burst.size());
    EXPECT_TRUE(data == burst);
    // FD_CLOSE comes last, carries error 0 and appears exactly once.
    EXPECT_EQ(events.back(), std::make_pair(uint32_t{FD_CLOSE}, 0));
    int closes = 0;
    for (auto& e : events)
        closes += e.first == FD_CLOSE;
    EXPECT_EQ(closes, 1);
}

TEST_F(LoopbackSocket, NoFurtherReadNoticeUntilTheOwnerReads) {
    Listener server;
    ASSERT_EQ(socket->connect(Listener::loopback(server.port())), 0);
    UniqueFd peer = server.accept();
    ASSERT_TRUE(pumpUntil([&] { return saw(FD_CONNECT); }));
    readOnNotice = false;
    ASSERT_EQ(::send(peer.get(), "abc", 3, 0), 3);
    ASSERT_TRUE(pumpUntil([&] { return saw(FD_READ); }));
    for (int i = 0; i < 5; ++i)
        loop.processEvents(5);
    // The two events are FD_CONNECT and one FD_READ; five more turns with the 3 bytes unread bring
    // no second read notice.
    EXPECT_EQ(events.size(), 2u);
    char buf[2];
    // Reading 2 of the 3 bytes leaves 1 behind, and that read re-arms the notice, so a third
    // event, a new FD_READ, follows.
    EXPECT_EQ(socket->recv(buf, sizeof buf), 2);
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events.back().first, uint32_t{FD_READ});
}

TEST_F(LoopbackSocket, ARefusedConnectIsReportedWithItsError) {
    // Even a refused connect returns 0 here; the refusal comes only as FD_CONNECT with
    // ECONNREFUSED.
    ASSERT_EQ(socket->connect(Listener::loopback(deadPort())), 0);
    ASSERT_TRUE(pumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events.front(), std::make_pair(uint32_t{FD_CONNECT}, int{ECONNREFUSED}));
}

TEST_F(LoopbackSocket, AFullSendBufferGivesWriteReadinessWhenThePeerReads) {
    Listener server;
    ASSERT_EQ(socket->connect(Listener::loopback(server.port())), 0);
    UniqueFd peer = server.accept();
    ASSERT_TRUE(pumpUntil([&] { return saw(FD_CONNECT); }));
    std::string chunk(64 * 1024, 'x');
    long n = 0;
    size_t taken = 0;
    // Fills the send buffers 64 KB at a time until a send takes less than a whole chunk, giving up
    // after 1000 tries; taken counts every byte the kernel accepted.
    for (int i = 0; i < 1000; ++i) {
        n = socket->send(chunk.data(), chunk.size());
        if (n < static_cast<long>(chunk.size()))
            break;
        taken += static_cast<size_t>(n);
    }
    ASSERT_TRUE(n < static_cast<long>(chunk.size()));
    // A negative n means the buffers were already full; a short positive n is a partial write that
    // still has to be drained.
    if (n < 0)
        EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    else
        taken += static_cast<size_t>(n);
    EXPECT_FALSE(saw(FD_WRITE));
    std::vector<char> sink(1 << 20);
    size_t drained = 0;
    // The peer must take every accepted byte; only once the buffers empty does the socket announce
    // write readiness again.
    while (drained < taken) {
        ssize_t r = ::recv(peer.get(), sink.data(), sink.size(), 0);
        ASSERT_GT(r, 0);
        drained += static_cast<size_t>(r);
    }
    ASSERT_TRUE(pumpUntil([&] { return saw(FD_WRITE); }));
}

TEST_F(LoopbackSocket, SendingToAClosedPeerFailsWithoutSigpipe) {
    Listener server;
    ASSERT_EQ(socket->connect(Listener::loopback(server.port())), 0);
    UniqueFd peer = server.accept();
    ASSERT_TRUE(pumpUntil([&] { return saw(FD_CONNECT); }));
    // RST from the peer: linger 0 on close.
    linger l{1, 0};
    ::setsockopt(peer.get(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    peer.reset();
    ASSERT_TRUE(pumpUntil([&] { return saw(FD_CLOSE); }));
    EXPECT_NE(events.back().second, 0); // a reset, not an orderly close
    // SIGPIPE is put back to its default action, which ends the process, so a send that raised it
    // would kill the test; the previous action is restored afterwards.
    struct sigaction old {};
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, &old);
    long n = 0;
    // Tries at most three sends, stopping at the first that fails.
    for (int i = 0; i < 3 && n >= 0; ++i)
        n = socket->send("hello", 5);
    ::sigaction(SIGPIPE, &old, nullptr);
    EXPECT_EQ(n, -1);
}

TEST_F(LoopbackSocket, ACloseOverUnreadBytesEndsInOrderAfterWhatWasSent) {
    Listener server;
    ASSERT_EQ(socket->connect(Listener::loopback(server.port())), 0);
    UniqueFd peer = server.accept();
    ASSERT_TRUE(pumpUntil([&] { return saw(FD_CONNECT); }));
    // The peer's answer stays unread in the socket from here on.
    readOnNotice = false;
    // An answer the socket's owner never reads, then its goodbye and the close.
    ASSERT_EQ(::send(peer.get(), "ACK 4\r\n", 7, 0), 7);
    ASSERT_TRUE(pumpUntil([&] { return saw(FD_READ); }));
    ASSERT_EQ(socket->send("OUT\r\n", 5), 5);
    // Closes while received bytes are still unread; the peer must still get OUT and then an
    // orderly end, with recv returning 0 rather than failing on a reset.
    socket->close();
    std::string got;
    char buf[64];
    long n = 0;
    while ((n = ::recv(peer.get(), buf, sizeof buf, 0)) > 0)
        got.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(got, "OUT\r\n");
    EXPECT_EQ(n, 0) << "a reset, not an orderly close: " << std::strerror(errno);
}

TEST_F(LoopbackSocket, ClosedSocketGetsNoMoreNotices) {
    Listener server;
    ASSERT_EQ(socket->connect(Listener::loopback(server.port())), 0);
    UniqueFd peer = server.accept();
    ASSERT_TRUE(pumpUntil([&] { return saw(FD_CONNECT); }));
    ::send(peer.get(), "abc", 3, 0);
    socket->close();
    EXPECT_EQ(socket->handle(), -1);
    size_t before = events.size();
    for (int i = 0; i < 5; ++i)
        loop.processEvents(5);
    // Not even the pending bytes produce a notice after close.
    EXPECT_EQ(events.size(), before);
    char buf[4];
    // recv on the closed socket fails with -1.
    EXPECT_EQ(socket->recv(buf, sizeof buf), -1);
}
