// Start-up of the client: from launching kavio5 (this build, offscreen, the engine's default
// world, an account that has run before) to its directory window listing its rows, and the
// resident memory then; beside, in the same run, the client's start-up windows built by plain Qt
// with no client behind them (StartupWindows.cpp, the floor for those widgets) and a bare Qt
// program that shows one empty window (from launch to its first paint, and its resident memory
// then). Every repetition is a fresh process, and the three programs take turns. Goals: start-up
// no more than 1.2 times the plain windows', resident memory no more than 1.6 times the bare
// window's; the program prints the ratios (medians of the repetitions) after the table. Counter:
// resident MiB.
#include "BenchHome.h"
#include "BenchReady.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int Repetitions = 20;
constexpr auto ReadyDeadline = 60s;
// The descriptor number the ready pipe gets in the child.
constexpr int ChildReadyFd = 9;

// The folders every launch uses: a client folder that says the first run is over, the registry
// and the runtime folder of the single-instance guard.
class World {
public:
    // A general rating: the directory starts on the first server and lists its users (an adult
    // rating starts on the list of servers).
    World() {
        for (const char* name : {"home", "registry", "run"})
            ::mkdir(root_.file(name).c_str(), 0700);
        std::ofstream(root_.file("home/kavio.ini"), std::ios::binary)
            << "[General]\r\nFirstRun=0\r\n[PWFilters]\r\nAdultRating=0\r\n";
        ::chmod(root_.file("home/kavio.ini").c_str(), 0600);
    }
    std::map<std::string, std::string> environment() const {
        return {{"QT_QPA_PLATFORM", "offscreen"},
                {"KAVIO_HOME", root_.file("home")},
                {"KAVIO_REGISTRY_DIR", root_.file("registry")},
                {"XDG_RUNTIME_DIR", root_.file("run")},
                {kavio::bench::ReadyFdVariable, std::to_string(ChildReadyFd)}};
    }

private:
    kavio::bench::BenchHome root_;
};

World& world() {
    static World w;
    return w;
}

struct Program {
    std::string name;
    std::string path;
    std::map<std::string, std::string> environment;
};

Program client() {
    return {"client",
            KAVIO5_PROGRAM,
            {{"LD_PRELOAD", STARTUP_PROBE_LIBRARY}, {"KAVIO_BENCH_SCENE", "directory"}}};
}

Program bareWindow() {
    return {"bare window", BARE_WINDOW_PROGRAM, {}};
}

Program startupWindows() {
    return {"start-up windows", STARTUP_WINDOWS_PROGRAM, {}};
}

// One launch of a program with the ready pipe on ChildReadyFd and its output discarded; the
// process is ended (asked, then killed) and reaped when the object goes.
class Child {
public:
    explicit Child(const Program& program) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        ready_ = fds[0];
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (const auto eq = entry.find('='); eq != std::string::npos)
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& source : {world().environment(), program.environment})
            for (const auto& [name, value] : source)
                env[name] = value;
        std::vector<std::string> entries;
        for (const auto& [name, value] : env)
            entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string path = program.path;
        char* argv[] = {path.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], ChildReadyFd);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        started_ = Clock::now();
        if (::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            if (!reaped(10s)) {
                ::kill(pid_, SIGKILL);
                reaped(60s);
            }
        }
        if (ready_ >= 0)
            ::close(ready_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The time from the launch to the ready line; none when the program failed or ended first.
    std::optional<Clock::duration> waitReady() {
        if (pid_ <= 0)
            return std::nullopt;
        const auto end = started_ + ReadyDeadline;
        pollfd p{ready_, POLLIN, 0};
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left <= 0ms)
                return std::nullopt;
            const int n = ::poll(&p, 1, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt;
            char line[sizeof kavio::bench::ReadyLine];
            const auto at = Clock::now();
            if (::read(ready_, line, sizeof line) <= 0)
                return std::nullopt;
            return at - started_;
        }
    }

    // VmRSS in KiB, 0 when unknown.
    long residentKiB() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string key;
        while (status >> key) {
            if (key == "VmRSS:") {
                long kib = 0;
                status >> kib;
                return kib;
            }
            status.ignore(1 << 16, '\n');
        }
        return 0;
    }

private:
    bool reaped(Clock::duration within) {
        const auto end = Clock::now() + within;
        int st = 0;
        while (Clock::now() < end) {
            if (::waitpid(pid_, &st, WNOHANG) == pid_)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    pid_t pid_ = -1;
    int ready_ = -1;
    Clock::time_point started_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figures {
    double seconds = 0;
    double residentMiB = 0;
};
std::map<std::string, Figures> results;

struct Samples {
    std::vector<double> seconds;
    std::vector<double> residentMiB;
    std::string error;
};

// Every program's starts, measured once for all three benchmarks: each round launches the three
// in turn, so a machine that grows busier or quieter during the run weighs on them alike.
const std::map<std::string, Samples>& interleavedSamples() {
    static const std::map<std::string, Samples> samples = [] {
        const Program programs[] = {bareWindow(), client(), startupWindows()};
        std::map<std::string, Samples> all;
        // One start each that is not counted: the account's files made, the libraries in the
        // page cache.
        for (const Program& program : programs)
            if (!Child(program).waitReady())
                all[program.name].error = "no ready line from " + program.path;
        for (int round = 0; round < Repetitions; ++round) {
            for (const Program& program : programs) {
                Samples& mine = all[program.name];
                if (!mine.error.empty())
                    continue;
                Child child(program);
                const auto took = child.waitReady();
                if (!took) {
                    mine.error = "no ready line from " + program.path;
                    continue;
                }
                mine.seconds.push_back(std::chrono::duration<double>(*took).count());
                mine.residentMiB.push_back(static_cast<double>(child.residentKiB()) / 1024);
            }
        }
        return all;
    }();
    return samples;
}

void measureStartup(benchmark::State& state, const Program& program) {
    const Samples& mine = interleavedSamples().at(program.name);
    if (!mine.error.empty()) {
        state.SkipWithError(mine.error.c_str());
        return;
    }
    size_t next = 0;
    for (auto _ : state)
        state.SetIterationTime(mine.seconds[next++ % mine.seconds.size()]);
    state.counters["resident_MiB"] = median(mine.residentMiB);
    results[program.name] = {median(mine.seconds), median(mine.residentMiB)};
}

void BM_BareWindowStartup(benchmark::State& state) {
    measureStartup(state, bareWindow());
}
BENCHMARK(BM_BareWindowStartup)->UseManualTime()->Iterations(Repetitions)->Unit(benchmark::kMillisecond);

void BM_ClientStartup(benchmark::State& state) {
    measureStartup(state, client());
}
BENCHMARK(BM_ClientStartup)->UseManualTime()->Iterations(Repetitions)->Unit(benchmark::kMillisecond);

void BM_StartupWindowsAlone(benchmark::State& state) {
    measureStartup(state, startupWindows());
}
BENCHMARK(BM_StartupWindowsAlone)->UseManualTime()->Iterations(Repetitions)->Unit(benchmark::kMillisecond);

constexpr double StartupGoal = 1.2;
constexpr double MemoryGoal = 1.6;

void printRatios() {
    if (!results.count("client") || !results.count("bare window") || !results.count("start-up windows"))
        return;
    const Figures& c = results["client"];
    const Figures& b = results["bare window"];
    const Figures& w = results["start-up windows"];
    if (b.seconds <= 0 || b.residentMiB <= 0 || w.seconds <= 0)
        return;
    std::printf("start-up: client %.1f ms, start-up windows by plain Qt %.1f ms: %.2f times (goal: no more "
                "than %.1f); bare window %.1f ms\n",
                c.seconds * 1000, w.seconds * 1000, c.seconds / w.seconds, StartupGoal, b.seconds * 1000);
    std::printf(
        "resident memory: client %.1f MiB, bare window %.1f MiB: %.2f times (goal: no more than %.1f); "
        "start-up windows %.1f MiB\n",
        c.residentMiB, b.residentMiB, c.residentMiB / b.residentMiB, MemoryGoal, w.residentMiB);
}

} // namespace

int main(int argc, char** argv) {
    return kavio::bench::RunThenReport(argc, argv, printRatios);
}
