#include "SocketEngine.h"
#include "EventWndProc.h"
#include "GatewaySockets.h"
#include "MultyThreadSocket.h"
#include "OrbiListener.h"
#include "ReceivedBlock.h"
#include "ServeUntil.h"
#include "StaticResolver.h"
#include "TempDir.h"
#include "UniqueFd.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using kavio::test::readFile;
using kavio::test::TempDir;
using win32::UniqueFd;

namespace {

using kavio::test::InFolder;

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A receive buffer so small that what the peer does not read stays unacknowledged at the sender.
constexpr int kSmallReceiveBuffer = 4096;

// A listening socket on 127.0.0.1 with a kernel-chosen port; its connections receive into the
// buffer size given (the kernel's default for 0).
class LoopbackServer {
public:
    explicit LoopbackServer(int receiveBuffer = 0) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (receiveBuffer > 0)
            ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a = loopback(0);
        EXPECT_EQ(::bind(fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(fd_.get(), 4), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    int port() const { return port_; }
    UniqueFd accept() { return UniqueFd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC)); }

private:
    UniqueFd fd_;
    int port_ = 0;
};

int deadPort() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = loopback(0);
    ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Bytes written on the socket that its peer has not acknowledged.
int unacknowledged(int fd) {
    int n = -1;
    ::ioctl(fd, SIOCOUTQ, &n);
    return n;
}

size_t openFds() {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

std::string pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 31) ^ (i >> 9));
    return s;
}

struct Recorder : CSocketObserver {
    std::vector<std::string> calls; // "connected", "failed 2", ...
    std::string bytes;
    std::function<void()> onByte;
    // Bytes form units of this size (0: no units).
    size_t unitSize = 0;
    void ConnectionFailed(int code) override { calls.push_back("failed " + std::to_string(code)); }
    void MeConnected() override { calls.push_back("connected"); }
    void meByteReceived(uint8_t byte) override {
        bytes.push_back(static_cast<char>(byte));
        if (onByte)
            onByte();
    }
    bool meHoldsPartialUnit() const override { return unitSize != 0 && bytes.size() % unitSize != 0; }
};

TDes8 des(const std::string& s) {
    return TDes8(s, static_cast<int>(s.size()));
}

struct SocketEngine : ::testing::Test {
    TempDir dir;
    InFolder in{dir.path()};
    std::shared_ptr<win32::StaticResolver> resolver = std::make_shared<win32::StaticResolver>();
    std::shared_ptr<win32::VirtualClock> clock = std::make_shared<win32::VirtualClock>();
    win32::EventLoop loop{clock, resolver};
    COrbiListener listener{nullptr, 1};
    Recorder observer;
    std::unique_ptr<CSocketEngine> engine = CSocketEngine::create(observer);

    template <class Pred>
    bool pumpUntil(Pred pred) {
        for (int i = 0; i < 3000 && !pred(); ++i)
            loop.processEvents(5);
        return pred();
    }
    // Moves virtual time on in 100 ms steps, serving the loop at each.
    void advance(uint64_t ms) {
        for (uint64_t t = 0; t < ms; t += 100) {
            clock->advance(100);
            loop.processEvents(0);
        }
    }
    bool connectTo(const std::string& host, int port) {
        engine->SetServer(des(host), port);
        return engine->Connect();
    }
    // Connects to the server and waits for the engine to report it: the server's end.
    UniqueFd connectedPeer(LoopbackServer& server) {
        EXPECT_TRUE(connectTo("127.0.0.1", server.port()));
        UniqueFd peer = server.accept();
        EXPECT_TRUE(pumpUntil([&] { return !observer.calls.empty(); }));
        return peer;
    }
    std::string log() const { return readFile(dir.file("orbi.log")); }
};

} // namespace

TEST_F(SocketEngine, ConnectsReceivesEveryByteInOrderAndReportsTheOrderlyCloseAsTwo) {
    ASSERT_NE(COrbiListener::getEventWindow(), 0u);
    LoopbackServer server;
    UniqueFd peer = connectedPeer(server);
    EXPECT_EQ(observer.calls, std::vector<std::string>{"connected"});
    EXPECT_TRUE(engine->IsConnected());
    EXPECT_EQ(resolver->lookups(), 0); // a dotted address needs no look-up

    const std::string burst = pattern(1 << 20);
    std::thread sender([&] {
        size_t off = 0;
        while (off < burst.size()) {
            ssize_t n = ::send(peer.get(), burst.data() + off, burst.size() - off, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            off += static_cast<size_t>(n);
        }
        peer.reset();
    });
    ASSERT_TRUE(pumpUntil([&] { return observer.calls.size() == 2; }));
    sender.join();
    EXPECT_EQ(observer.bytes.size(), burst.size());
    EXPECT_TRUE(observer.bytes == burst);
    EXPECT_EQ(observer.calls.back(), "failed 2");
    EXPECT_EQ(engine->failure(), LinkFailure::Closed);
    EXPECT_FALSE(engine->IsConnected());
    for (int i = 0; i < 5; ++i)
        loop.processEvents(2);
    EXPECT_EQ(observer.calls.size(), 2u);
}

// Units that keep finishing keep the connection up, even when every block ends inside one; a unit
// left open for a minute ends it as a failure.
TEST_F(SocketEngine, AUnitLeftOpenForAMinuteEndsTheConnection) {
    LoopbackServer server;
    UniqueFd peer = connectedPeer(server);
    observer.unitSize = 4;
    for (int second = 0; second < 90; ++second) {
        ASSERT_EQ(::send(peer.get(), "abcde", 5, MSG_NOSIGNAL), 5);
        ASSERT_TRUE(pumpUntil([&] { return observer.bytes.size() == 5u * (second + 1); }));
        advance(1000);
    }
    ASSERT_EQ(observer.bytes.size() % 4, 2u) << "a unit is open";
    advance(58000);
    EXPECT_EQ(observer.calls, std::vector<std::string>{"connected"});
    advance(3000);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"connected", "failed 4"}));
    EXPECT_EQ(engine->failure(), LinkFailure::Quiet);
    EXPECT_FALSE(engine->IsConnected());
}

// A request the server answers (a keep-alive): a whole unit within a minute answers it, whatever
// the unit; nothing received for a minute ends the connection as gone quiet.
TEST_F(SocketEngine, AnAnswerAwaitedForAMinuteEndsTheConnectionAsQuiet) {
    LoopbackServer server;
    UniqueFd peer = connectedPeer(server);
    observer.unitSize = 4;

    engine->awaitAnswer(AwaitedAnswer::KeepAlive);
    advance(50000);
    ASSERT_EQ(::send(peer.get(), "abcd", 4, MSG_NOSIGNAL), 4);
    ASSERT_TRUE(pumpUntil([&] { return observer.bytes.size() == 4; }));
    advance(120000);
    EXPECT_EQ(observer.calls, std::vector<std::string>{"connected"}) << "answered";

    engine->awaitAnswer(AwaitedAnswer::KeepAlive);
    advance(30000);
    // A second request while the first waits keeps the first one's minute.
    engine->awaitAnswer(AwaitedAnswer::KeepAlive);
    advance(29000);
    EXPECT_EQ(observer.calls, std::vector<std::string>{"connected"});
    advance(2000);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"connected", "failed 4"}));
    EXPECT_EQ(engine->failure(), LinkFailure::Quiet);
    EXPECT_FALSE(engine->IsConnected());
    EXPECT_NE(log().find("no answer to a keep-alive for a minute"), std::string::npos);
}

// A message whose acknowledgement never comes ends the connection alike, and the log says so.
TEST_F(SocketEngine, AMessageNeverAcknowledgedIsLoggedAsSuch) {
    LoopbackServer server;
    UniqueFd peer = connectedPeer(server);
    engine->awaitAnswer(AwaitedAnswer::Message);
    advance(61000);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"connected", "failed 4"}));
    EXPECT_NE(log().find("no acknowledgement of a message for a minute"), std::string::npos);
    EXPECT_EQ(log().find("keep-alive"), std::string::npos);
}

// A request behind 900 KB that a slow peer takes minutes to read is awaited only once those
// bytes have gone: the engine watches its queue and the kernel's unacknowledged bytes. From then
// a minute with nothing received ends the connection.
TEST_F(SocketEngine, AnAnswerIsAwaitedOnlyOnceTheBytesAheadOfItHaveGone) {
    LoopbackServer server(kSmallReceiveBuffer);
    UniqueFd peer = connectedPeer(server);
    observer.unitSize = 4;
    const std::string bulk = pattern(900 * 1024);
    ASSERT_EQ(engine->Write(des(bulk)), static_cast<int>(bulk.size()));
    engine->awaitAnswer(AwaitedAnswer::KeepAlive);
    advance(180000);
    EXPECT_EQ(observer.calls, std::vector<std::string>{"connected"});
    EXPECT_TRUE(engine->traffic().leaving);

    // The peer reads it all now, while the loop sends what the engine still queues.
    std::atomic<size_t> read{0};
    std::thread reader([&] {
        char buffer[65536];
        while (read < bulk.size()) {
            const ssize_t n = ::recv(peer.get(), buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            read += static_cast<size_t>(n);
        }
    });
    const std::vector<int> sockets = gwfake::gatewaySockets();
    const bool gone = sockets.size() == 1 &&
                      pumpUntil([&] { return read == bulk.size() && unacknowledged(sockets[0]) == 0; });
    if (!gone)
        ::shutdown(peer.get(), SHUT_RDWR);
    reader.join();
    ASSERT_TRUE(gone);
    advance(1000);
    ASSERT_FALSE(engine->traffic().leaving);
    // Seen gone at the watch's look of the last second.
    const uint64_t left = engine->traffic().lastLeft;
    EXPECT_LE(clock->tickMs() - left, 1000u);
    advance(59000);
    EXPECT_EQ(observer.calls, std::vector<std::string>{"connected"});
    advance(2000);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"connected", "failed 4"}));
    EXPECT_EQ(engine->failure(), LinkFailure::Quiet);
}

// A connection made has the kernel's link watch, so that a link that stops acknowledging ends it.
TEST_F(SocketEngine, AConnectedSocketCarriesTheLinkWatch) {
    LoopbackServer server;
    UniqueFd peer = connectedPeer(server);
    const std::vector<int> sockets = gwfake::gatewaySockets();
    ASSERT_EQ(sockets.size(), 1u);
    EXPECT_EQ(gwfake::linkOptionsOf(sockets[0]), gwfake::kWatchedLink);
}

TEST_F(SocketEngine, AHostNameIsLookedUpFirst) {
    resolver->add("server.test", "127.0.0.1");
    LoopbackServer server;
    ASSERT_TRUE(connectTo("server.test", server.port()));
    // The connect starts only once the look-up answered; the kernel completes it without accept.
    ASSERT_TRUE(pumpUntil([&] { return !observer.calls.empty(); }));
    UniqueFd peer = server.accept();
    EXPECT_EQ(observer.calls, std::vector<std::string>{"connected"});
    EXPECT_EQ(resolver->lookups(), 1);
    ASSERT_EQ(::send(peer.get(), "hi", 2, 0), 2);
    ASSERT_TRUE(pumpUntil([&] { return observer.bytes.size() == 2; }));
    EXPECT_EQ(observer.bytes, "hi");
}

TEST_F(SocketEngine, FailuresAreReportedAsFourAndLeaveNoSocketOpen) {
    struct Case {
        const char* what;
        std::string host;
        int port;
        bool synchronous;
        LinkFailure failure;
    };
    const Case cases[] = {
        {"refused", "127.0.0.1", deadPort(), false, LinkFailure::Refused},
        {"unresolvable", "nowhere.test", 5190, false, LinkFailure::NameNotFound},
        {"name of 100 bytes", std::string(100, 'a'), 5190, true, LinkFailure::Other},
        // The kernel refuses a TCP connect to the broadcast address at once.
        {"dotted address refused at once", "255.255.255.255", 5190, true, LinkFailure::Other},
        {"looked-up address refused at once", "broadcast.test", 5190, false, LinkFailure::Other},
    };
    resolver->add("broadcast.test", "255.255.255.255");
    listener.writeLog("opens the log before the descriptors are counted");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observer.calls.clear();
        size_t fdsBefore = openFds();
        ASSERT_TRUE(connectTo(c.host, c.port));
        if (c.synchronous) {
            EXPECT_EQ(observer.calls, std::vector<std::string>{"failed 4"});
        }
        ASSERT_TRUE(pumpUntil([&] { return !observer.calls.empty(); }));
        for (int i = 0; i < 5; ++i)
            loop.processEvents(2);
        EXPECT_EQ(observer.calls, std::vector<std::string>{"failed 4"});
        EXPECT_EQ(engine->failure(), c.failure);
        EXPECT_FALSE(engine->IsConnected());
        EXPECT_EQ(openFds(), fdsBefore);
    }
    const std::string text = log();
    EXPECT_NE(text.find("ERROR: Message WM_READY_CONNECT: __CONNECTION_ERROR\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("COrbiListener::EventWndProc():Message WM_SOCKET: ErrCode: 1\r\n\r\n"),
              std::string::npos);
}

TEST_F(SocketEngine, AResetByThePeerIsFourAndWritingIntoItRaisesNoSignal) {
    LoopbackServer server;
    UniqueFd peer = connectedPeer(server);
    linger l{1, 0};
    ::setsockopt(peer.get(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    peer.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    struct sigaction old {};
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, &old);
    int written = 0;
    for (int i = 0; i < 3 && written >= 0; ++i)
        written = engine->Write(des("ping"));
    ::sigaction(SIGPIPE, &old, nullptr);
    EXPECT_EQ(written, -1);
    EXPECT_EQ(observer.calls.back(), "failed 4");
    EXPECT_FALSE(engine->IsConnected());
}

TEST_F(SocketEngine, AMegabyteWrittenToASlowReaderArrivesWhole) {
    LoopbackServer server;
    UniqueFd peer = connectedPeer(server);

    const std::string data = pattern(1 << 20);
    std::string got;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        std::vector<char> buf(16 * 1024);
        while (got.size() < data.size()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ssize_t n = ::recv(peer.get(), buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            got.append(buf.data(), static_cast<size_t>(n));
        }
        done = true;
    });
    // Two writes: the second lands behind bytes that still wait in the queue.
    EXPECT_EQ(engine->Write(des(data.substr(0, 700000))), 700000);
    EXPECT_EQ(engine->Write(des(data.substr(700000))), static_cast<int>(data.size() - 700000));
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    reader.join();
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    EXPECT_EQ(observer.calls, std::vector<std::string>{"connected"}); // a full buffer is no failure
}

TEST_F(SocketEngine, APeerThatNeverReadsFillsABoundedQueueAndThenTheWriteFails) {
    LoopbackServer server;
    const std::string chunk = pattern(64 * 1024);
    {
        // The socket's own queue stops at its bound.
        struct Plain : CMultyThreadSocket {
            void OnConnectError(int) override {}
        } socket;
        ASSERT_TRUE(socket.create());
        socket.setWindow(COrbiListener::getEventWindow());
        ASSERT_TRUE(socket.connect("127.0.0.1", static_cast<uint16_t>(server.port())));
        UniqueFd peer = server.accept();
        ASSERT_TRUE(pumpUntil([&] { return socket.isConnected(); }));
        int result = 0;
        int error = 0;
        for (int i = 0; i < 4096 && result >= 0; ++i) {
            result =
                socket.send(reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<int>(chunk.size()));
            error = errno;
            loop.processEvents(0);
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(error, ENOBUFS);
        EXPECT_LE(socket.pendingBytes(), CMultyThreadSocket::kMaxPending);
        EXPECT_GT(socket.pendingBytes() + chunk.size(), CMultyThreadSocket::kMaxPending);
    }
    // Through the engine, the failed write is a lost connection.
    UniqueFd peer = connectedPeer(server);
    int written = 0;
    for (int i = 0; i < 4096 && written >= 0; ++i) {
        written = engine->Write(des(chunk));
        loop.processEvents(0);
    }
    EXPECT_EQ(written, -1);
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"connected", "failed 4"}));
    EXPECT_FALSE(engine->IsConnected());
}

TEST_F(SocketEngine, AnObserverMayFreeItsEngineInTheMiddleOfABlock) {
    LoopbackServer server;
    UniqueFd peer = connectedPeer(server);
    observer.onByte = [&] {
        if (observer.bytes.size() == 3)
            engine.reset();
    };
    ASSERT_EQ(::send(peer.get(), "abcdefgh", 8, 0), 8);
    ASSERT_TRUE(pumpUntil([&] { return engine == nullptr; }));
    for (int i = 0; i < 5; ++i)
        loop.processEvents(2);
    EXPECT_EQ(observer.bytes, "abc");
}

TEST_F(SocketEngine, DisconnectClosesWithoutACallbackAndAReconnectWorks) {
    LoopbackServer server;
    UniqueFd first = connectedPeer(server);
    engine->Disconnect();
    EXPECT_FALSE(engine->IsConnected());
    char c;
    EXPECT_EQ(::recv(first.get(), &c, 1, 0), 0); // the peer sees the close
    ASSERT_TRUE(engine->Connect());
    UniqueFd second = server.accept();
    ASSERT_TRUE(pumpUntil([&] { return observer.calls.size() == 2; }));
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"connected", "connected"}));
}

// A connected socket that the kernel gave up on (no acknowledgement within its user timeout, no
// answer to its probes, the way to the peer gone) went quiet; before the connection was made the
// same errors say nothing of the kind, but a refusal or a name not found does. A reset, also one
// that comes before the connection was seen made, is the server closing what it accepted.
TEST(LinkFailure, TheKernelsErrorsOfADeadLinkAreQuiet) {
    for (const int error : {ETIMEDOUT, EHOSTUNREACH, ENETUNREACH}) {
        EXPECT_EQ(linkFailureOf(error, true), LinkFailure::Quiet) << error;
        EXPECT_EQ(linkFailureOf(error, false), LinkFailure::Other) << error;
    }
    for (const bool connected : {true, false})
        EXPECT_EQ(linkFailureOf(ECONNRESET, connected), LinkFailure::Closed) << connected;
    EXPECT_EQ(linkFailureOf(EPIPE, true), LinkFailure::Closed);
    EXPECT_EQ(linkFailureOf(ECONNREFUSED, false), LinkFailure::Refused);
    EXPECT_EQ(linkFailureOf(win32::kHostNotFound, false), LinkFailure::NameNotFound);
}

TEST(SocketMap, ASocketRemovesOnlyItsOwnEntry) {
    struct Plain : CMultyThreadSocket {
        void OnConnectError(int) override {}
    };
    Plain older, newer;
    COrbiListener::registerSocket(7001, &older);
    COrbiListener::registerSocket(7001, &newer); // the handle value came back for a new socket
    COrbiListener::unregisterSocket(7001, &older);
    EXPECT_EQ(COrbiListener::findSocket(7001), &newer);
    COrbiListener::unregisterSocket(7001, &newer);
    EXPECT_EQ(COrbiListener::findSocket(7001), nullptr);
}

TEST(EventWindow, MessagesForUnknownSocketsOrNullSinksAreIgnored) {
    // A data block for no sink is still freed (the sanitizer would see a leak).
    auto* block = new CReceivedBlock{{1, 2, 3}};
    COrbiListener::dispatchToSink(WM_SINK_DATA, nullptr, reinterpret_cast<intptr_t>(block));
    COrbiListener::dispatchToSink(WM_SINK_CLOSED, nullptr, 0);
    EXPECT_EQ(EventWndProc(0, WM_SOCKET, 123456, win32::makeSelectReply(win32::FD_READ, 0)), 0);
    EXPECT_EQ(EventWndProc(0, WM_READY_CONNECT, 987654, 0), 0);
}
