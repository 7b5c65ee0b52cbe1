// Idle wake-ups of the gateway: a host signed on to one network's fake server on loopback waits
// on dllEventHandle() and serves the library whenever it becomes readable, for the idle window
// (--idle_seconds=N, 30 by default). Beside it, on a thread of its own, the floor: a loop that
// waits on the same client sockets, with no timers, and wakes only when bytes arrive.
// Goal: at most 2 wake-ups a second above the floor, and at most 0.1% of one core.
#include "BenchMain.h"

#include "EventLoop.h"
#include "FakeMsnService.h"
#include "FakeOscarScripts.h"
#include "FakeYahooServer.h"
#include "GatewayFakes.h"
#include "MsnTestTransports.h"
#include "PassportHosts.h"
#include "ServeUntil.h"
#include "StaticResolver.h"
#include "SystemClock.h"
#include "TempDir.h"
#include "YahooChallenge.h"
#include "YmsgPackets.h"
#include "trelink.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace ofr = kavio::test::oscar;
namespace fms = kavio::test::msn;
namespace ymsg = kavio::test::ymsg;

// These goals are read only by report(). A network meets them when it signed on, its wake-ups per
// second exceed the floor's by at most 2.0, and its CPU time is at most 0.1% of the window's wall
// time.
constexpr double kGoalWakesAboveFloor = 2.0;
constexpr double kGoalCorePercent = 0.1;

// main replaces this from --idle_seconds=N and clamps it to at least 1, so 0 or a non-number still
// gives a one-second window.
int idleSeconds = 30;

// ---- the servers: each signs the account on and then keeps quiet ----

struct Server {
    // idleHost owns each server through a Server pointer, so the virtual destructor is needed for
    // the derived fakes to be destroyed. port() is what startTransport connects to, and each
    // constructor sets login and password.
    virtual ~Server() = default;
    virtual int port() const = 0;
    std::string login, password;
};

struct OscarServer : Server {
    explicit OscarServer(bool icq) {
        login = icq ? "123456" : "myscreen";
        password = "Pa55w0rd-x9";
        // bos_ is already constructed as a member, so its port can be baked into the login script
        // that hands the client over. Both fakes are scripted before start().
        const std::string bos = "127.0.0.1:" + std::to_string(bos_.port());
        if (icq)
            ofr::scriptIcqLogin(login_, bos, std::string(256, '\x5A'));
        else
            ofr::scriptAimLogin(login_, "4711", bos, std::string(256, '\x5A'));
        ofr::scriptBos(
            bos_,
            {ofr::rosterReply({ofr::rosterItem("Friends", 3, 0, 1), ofr::rosterItem("1001", 3, 7, 0)}, 1)},
            {}, ofr::MessageOfTheDay::After);
        login_.start();
        bos_.start();
    }
    // The client is pointed at the login fake only; the BOS port reaches it through the login
    // script.
    int port() const override { return login_.port(); }
    ofr::FakeOscarServer login_, bos_;
};

struct MsnServer : Server {
    MsnServer() {
        fms::MsnAccount account;
        account.contacts = {"bob@example.com Bob 11 1"};
        account.online.clear();
        login = account.login;
        password = account.password;
        service = std::make_unique<fms::FakeMsnService>(std::move(account),
                                                        std::string(passport::kGeneralLoginHost));
        // This shared route is set to this fake's CA certificate and connect address, so the
        // passport step of the sign-on against kGeneralLoginHost is served by the fake.
        msnTestPassportRoute() = {service->caPem(), {service->passportConnectTo()}};
    }
    int port() const override { return service->dispatch.port(); }
    std::unique_ptr<fms::FakeMsnService> service;
};

struct YahooServer : Server {
    // Every reply that follows the challenge carries this session id in its header.
    static constexpr uint32_t kSession = 0x1234ABCD;
    YahooServer() {
        login = "MyYahooName";
        password = "secret";
        // Service 76 is answered with an empty packet of the same service. Service 87 gets a
        // challenge that echoes key "1" of the request, and service 84 gets the list.
        server.onService(
            76, [](const ymsg::Packet&) { return std::vector<std::string>{ymsg::packet(76, 1, 0, "")}; });
        server.onService(87, [](const ymsg::Packet& p) {
            const std::string challenge = kavio::test::yahoo::challengeFor({0x31, 0x07, 0xC4, 0x9E}, 0, 3);
            return std::vector<std::string>{ymsg::packet(
                87, 1, kSession, {{"1", ymsg::values(p, "1").at(0)}, {"94", challenge}, {"13", "2"}})};
        });
        // The handler gets a copy of the login, so it does not depend on the server object's
        // members.
        const std::string me = login;
        server.onService(84, [me](const ymsg::Packet&) {
            return std::vector<std::string>{
                ymsg::packet(85, 0, kSession,
                             {{"87", "Friends:alice\n"}, {"88", ""}, {"89", me}, {"3", me}, {"90", "1"}})};
        });
        server.start();
    }
    int port() const override { return server.port(); }
    ymsg::FakeYahooServer server;
};

// ---- measuring ----

double threadCpuSeconds() {
    timespec t{};
    // This clock counts CPU time per thread, so the host and floor loops are measured separately
    // even though they run at once.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double steadySeconds() {
    using namespace std::chrono;
    // Wall time comes from the steady clock, so clock adjustments cannot stretch or shrink a
    // window.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int portOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    // Any family other than IPv4 or IPv6 gives -1.
    return -1;
}

// The client ends of the loopback connections in this process: connected sockets whose peer is
// one of the process's listening ports (the fakes').
std::vector<int> clientSockets() {
    std::vector<int> fds;
    std::set<int> listening;
    std::map<int, int> peerPortOf;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return fds;
    while (dirent* e = readdir(dir)) {
        // atoi turns "." and ".." into 0, so the fd <= 2 test skips them together with stdin,
        // stdout and stderr. The directory's own descriptor is skipped too.
        const int fd = std::atoi(e->d_name);
        if (fd <= 2 || fd == dirfd(dir))
            continue;
        int accepting = 0;
        socklen_t len = sizeof accepting;
        // getsockopt fails for descriptors that are not sockets, which drops files, pipes and the
        // like.
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &len) != 0)
            continue;
        sockaddr_storage a{};
        socklen_t alen = sizeof a;
        if (accepting) {
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &alen) == 0)
                listening.insert(portOf(a));
        } else if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &alen) == 0) {
            peerPortOf[fd] = portOf(a);
        }
    }
    closedir(dir);
    // A client end connected to port 5190 is kept when some listening socket here has port 5190.
    // The fake's accepted end is dropped, because its peer is the client's ephemeral port, which
    // nothing listens on.
    for (const auto& [fd, peer] : peerPortOf) {
        if (listening.count(peer))
            fds.push_back(fd);
    }
    return fds;
}

// One loop's results: wake-ups counted, CPU seconds of its thread and wall seconds elapsed.
struct Window {
    double wakes = 0;
    double cpuSeconds = 0;
    double seconds = 0;
};

// Waits edge-triggered on the sockets until stop: a wake-up for each arrival of bytes, nothing else.
Window floorLoop(const std::vector<int>& fds, const std::atomic<bool>& stop) {
    Window w;
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    for (int fd : fds) {
        epoll_event ev{};
        // The floor never reads, so level-triggered waiting would return again and again for
        // unread bytes. Edge-triggered waiting wakes once per arrival.
        ev.events = EPOLLIN | EPOLLET;
        ev.data.fd = fd;
        epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    }
    const double cpu0 = threadCpuSeconds(), t0 = steadySeconds();
    // The stop is looked at every second; those returns are the floor's own timer, not counted.
    while (!stop.load()) {
        epoll_event events[16];
        // A single wake is counted however many of the up-to-16 events come back. A 1000 ms
        // timeout returns 0 and is not counted.
        if (epoll_wait(ep, events, 16, 1000) > 0)
            ++w.wakes;
    }
    w.cpuSeconds = threadCpuSeconds() - cpu0;
    w.seconds = steadySeconds() - t0;
    close(ep);
    return w;
}

// The host: waits on the library's descriptor and serves it, for the window.
Window hostLoop(double seconds) {
    Window w;
    const int fd = dllEventHandle();
    const double cpu0 = threadCpuSeconds(), t0 = steadySeconds(), end = t0 + seconds;
    for (double now = t0; now < end; now = steadySeconds()) {
        pollfd p{fd, POLLIN, 0};
        // The timeout is the time left in the window plus 1 ms, so a remainder under 1 ms, say 0.4
        // ms, gives a 1 ms wait instead of a zero-timeout spin. Only readable returns count as
        // wake-ups.
        if (poll(&p, 1, static_cast<int>((end - now) * 1000) + 1) > 0) {
            ++w.wakes;
            dllProcessEvents(0);
        }
    }
    w.cpuSeconds = threadCpuSeconds() - cpu0;
    w.seconds = steadySeconds() - t0;
    return w;
}

struct Figures {
    double wakesPerSecond = 0, floorPerSecond = 0, corePercent = 0;
    size_t sockets = 0;
    bool signedOn = false;
};
// Results are keyed by display name, so report() prints the networks in alphabetical order.
std::map<std::string, Figures> results;

template <class Make>
void idleHost(benchmark::State& state, const char* name, uint32_t id, Make make) {
    for (auto _ : state) {
        kavio::test::TempDir dir;
        kavio::test::InFolder in{dir.path()};
        win32::EventLoop loop{std::make_shared<win32::SystemClock>(),
                              std::make_shared<win32::StaticResolver>()};
        gwfake::HostRecord host;
        // The callbacks in the recording table append to host.calls through record(). It is reset
        // after dllDeinit because host is destroyed at the end of the iteration.
        gwfake::record() = &host;
        HostCallbackTable table = gwfake::recordingTable();
        std::unique_ptr<Server> server = make();
        Figures f;
        // If either call fails, the figures stay zero and signedOn stays false, and report()
        // prints NOT SIGNED ON.
        if (dllInit(1, 1, &table, 11) == 0 &&
            startTransport(id, server->login.c_str(), static_cast<int32_t>(server->login.size()),
                           server->password.c_str(), static_cast<int32_t>(server->password.size()),
                           "127.0.0.1", 9, server->port(), 1, 0) == 0) {
            const std::string connected = "transportConnected " + std::to_string(id);
            // Events are served until the host has recorded "transportConnected <id>", the same id
            // that was given to startTransport.
            f.signedOn = kavio::test::serveUntil(
                [] { dllProcessEvents(5); },
                [&] { return std::count(host.calls.begin(), host.calls.end(), connected) > 0; });
            // The rest of the sign-on (rosters, status, idle time) settles.
            hostLoop(2);
            std::atomic<bool> stop{false};
            Window floor;
            // The sockets are listed after the settling period, so connections opened or closed
            // during sign-on are reflected.
            const std::vector<int> sockets = clientSockets();
            f.sockets = sockets.size();
            std::thread floorThread([&] { floor = floorLoop(sockets, stop); });
            const Window ours = hostLoop(idleSeconds);
            // The floor thread sees stop within about a second, at its next epoll timeout. Its
            // window is therefore slightly longer than the host's, which is why each rate divides
            // by its own seconds.
            stop = true;
            floorThread.join();
            f.wakesPerSecond = ours.wakes / ours.seconds;
            f.floorPerSecond = floor.wakes / floor.seconds;
            // For example, 0.03 s of CPU over a 30 s window gives 0.1%.
            f.corePercent = 100 * ours.cpuSeconds / ours.seconds;
            // A transport that dropped during the idle window counts as not signed on.
            f.signedOn = f.signedOn && isTransportStarted(id) == 1;
        }
        // dllDeinit runs whether or not sign-on succeeded.
        dllDeinit();
        gwfake::record() = nullptr;
        state.counters["wakeups_per_s"] = f.wakesPerSecond;
        state.counters["floor_per_s"] = f.floorPerSecond;
        state.counters["core_percent"] = f.corePercent;
        results[name] = f;
    }
}

void report() {
    std::printf(
        "\nIdle host, %d s per network (goal: at most %.0f wake-ups a second above the floor, at most "
        "%.1f%% of one core)\n",
        idleSeconds, kGoalWakesAboveFloor, kGoalCorePercent);
    for (const auto& [name, f] : results) {
        // above can be negative when the host woke less often than the floor.
        const double above = f.wakesPerSecond - f.floorPerSecond;
        const bool met = f.signedOn && above <= kGoalWakesAboveFloor && f.corePercent <= kGoalCorePercent;
        std::printf("  %-6s %s wake-ups %.2f/s, floor %.2f/s on %zu sockets, above the floor %.2f/s; %.3f%% "
                    "of one core: %s\n",
                    name.c_str(), f.signedOn ? "signed on," : "NOT SIGNED ON,", f.wakesPerSecond,
                    f.floorPerSecond, f.sockets, above, f.corePercent, met ? "goal met" : "goal missed");
    }
}

} // namespace

// The ids 0 to 3 are passed to startTransport and appear in the awaited callback string. There is
// a single iteration because each run already lasts the sign-on plus idleSeconds.
BENCHMARK_CAPTURE(idleHost, icq, "ICQ", 0, [] { return std::unique_ptr<Server>(new OscarServer(true)); })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(idleHost, msn, "MSN", 1, [] { return std::unique_ptr<Server>(new MsnServer); })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(idleHost, aim, "AIM", 2, [] { return std::unique_ptr<Server>(new OscarServer(false)); })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(idleHost, yahoo, "Yahoo", 3, [] { return std::unique_ptr<Server>(new YahooServer); })
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // Our own flag first; Google Benchmark refuses what it does not know.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // 15 is the length of "--idle_seconds=".
        if (std::strncmp(argv[i], "--idle_seconds=", 15) == 0)
            idleSeconds = std::max(1, std::atoi(argv[i] + 15));
        else
            argv[kept++] = argv[i];
    }
    // The benchmark library receives only the compacted arguments and calls report once the runs
    // have finished.
    return kavio::bench::RunThenReport(kept, argv, report);
}
