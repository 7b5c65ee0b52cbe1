// 20,000 messages arriving while the client folder's disk is full, beside the same flood with
// room, in the same run: the time the host's thread spends in the engine receiving them (each
// message is one account file the engine writes or keeps). Each disk is a tmpfs of its own in a
// mount namespace of the bench's own (in a user namespace where it is not root); the full one
// is filled before the engine starts. Counters: the first and the last 1,000 messages alone, which
// show whether a message costs more the more wait. Goal: the flood on the full disk takes at most
// 1.5 times the flood with room.
#include "BenchMain.h"
#include "OwnDisks.h"
#include "dwyco.h"
#include "dwyco_script.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int Messages = 20000;
constexpr int Stretch = 1000;           // the first and last messages timed on their own
constexpr int MessagesPerService = 100; // the host's service steps between them
constexpr double Goal = 1.5;

// The two disks, made once: their mount points, or an empty path where none could be had.
struct Disks {
    kavio::bench::OwnDisks own;
    fs::path room, full;
    std::string error;

    Disks() {
        room = own.mount("room", "size=512m,mode=0700");
        full = own.mount("full", "size=1m,mode=0700");
        if (room.empty() || full.empty()) {
            error = own.error();
            room = full = fs::path();
            return;
        }
        // Filled to the last page, with the client folder already there.
        fs::create_directories(full / "home");
        const int fd = ::open((full / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }
};

Disks& disks() {
    static Disks d;
    return d;
}

struct Figures {
    double seconds = 0;
    double first = 0;
    double last = 0;
};
std::map<std::string, Figures> results;

// One flood into a fresh engine whose client folder is home; the engine's end (which tries the
// kept writes once more) is left out of the time.
Figures flood(const fs::path& home) {
    ::setenv("KAVIO_HOME", home.c_str(), 1);
    dwyco_script::reset();
    dwyco_script::loadDefaultWorld();
    dwyco_init();
    const std::string alice = dwyco_script::uidFromHex("6b6176696f616c696365");
    Figures f;
    int pending = 0;
    auto mark = std::chrono::steady_clock::now();
    const auto start = mark;
    for (int i = 0; i < Messages; ++i) {
        if (i == Messages - Stretch)
            mark = std::chrono::steady_clock::now();
        dwyco_script::receiveMessage({alice, "", "message " + std::to_string(i), ""},
                                     dwyco_script::Trigger::now());
        if ((i + 1) % MessagesPerService == 0)
            dwyco_service_channels(&pending);
        if (i + 1 == Stretch)
            f.first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const auto end = std::chrono::steady_clock::now();
    f.seconds = std::chrono::duration<double>(end - start).count();
    f.last = std::chrono::duration<double>(end - mark).count();
    return f;
}

void run(benchmark::State& state, const char* name, bool full) {
    Disks& d = disks();
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    Figures sum;
    for (auto _ : state) {
        const fs::path home = full ? d.full / "home" : d.room / ("home" + std::to_string(state.iterations()));
        const Figures f = flood(home);
        state.SetIterationTime(f.seconds);
        sum.seconds += f.seconds;
        sum.first += f.first;
        sum.last += f.last;
        state.PauseTiming();
        dwyco_exit();
        std::error_code ec;
        if (!full)
            fs::remove_all(home, ec);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    results[name] = {sum.seconds / n, sum.first / n, sum.last / n};
    state.counters["first1000_ms"] = sum.first / n * 1000;
    state.counters["last1000_ms"] = sum.last / n * 1000;
}

void BM_FloodWithRoom(benchmark::State& state) {
    run(state, "room", false);
}

void BM_FloodOnFullDisk(benchmark::State& state) {
    run(state, "full", true);
}

void printRatio() {
    if (!results.count("room") || !results.count("full") || results["room"].seconds <= 0)
        return;
    const Figures& room = results["room"];
    const Figures& full = results["full"];
    std::printf("%d messages: full disk %.0f ms, with room %.0f ms: %.2f times (goal: at most %.1f)\n",
                Messages, full.seconds * 1000, room.seconds * 1000, full.seconds / room.seconds, Goal);
    std::printf("full disk, last %d: %.0f ms, first %d: %.0f ms (with room: %.0f ms, %.0f ms)\n", Stretch,
                full.last * 1000, Stretch, full.first * 1000, room.last * 1000, room.first * 1000);
}

} // namespace

BENCHMARK(BM_FloodWithRoom)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_FloodOnFullDisk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
    // The namespace is taken while the process has one thread only.
    disks();
    return kavio::bench::RunThenReport(argc, argv, printRatio);
}
