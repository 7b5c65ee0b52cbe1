// Backing up a generated 200 MB account folder, beside Info-ZIP's "zip -9 -r" on the same
// files in the same run. Counters: the archive's size in MB. Goal: at least 6.5 times faster
// than zip, at an archive no larger than zip's; the program prints the ratio after the table,
// beside the bound that the cores set for a packer as fast as zip on each (zip's time divided
// by the cores the backup uses).
#include "AccountBackup.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Words for text-like files (pal lists, settings, message bodies) and random bytes for
// recorded video messages, which do not compress.
std::string Words(std::mt19937& Random, std::size_t Size) {
    // Twelve words, picked by Random() % 12 below; the list and that modulus must change together.
    static const char* const Vocabulary[] = {"hello", "kavio", "video", "message", "pal", "online",
                                             "chat",  "room",  "call",  "quick",   "see", "you"};
    std::string Text;
    Text.reserve(Size + 16);
    while (Text.size() < Size) {
        Text += Vocabulary[Random() % 12];
        // About one word in nine ends a line with "\r\n", and about one in five is followed by a
        // number below 100000.
        Text += Random() % 9 == 0 ? "\r\n" : " ";
        if (Random() % 5 == 0)
            Text += std::to_string(Random() % 100000);
    }
    // The loop can overshoot Size by at most one word, separator and number (7 + 2 + 5 = 14
    // characters). That fits the reserve of Size + 16, so the string grows without another
    // allocation, and resize trims it to exactly Size.
    Text.resize(Size);
    return Text;
}

std::string Noise(std::mt19937& Random, std::size_t Size) {
    std::string Bytes(Size, '\0');
    for (char& c : Bytes)
        c = static_cast<char>(Random());
    return Bytes;
}

void Write(const fs::path& Path, const std::string& Data) {
    fs::create_directories(Path.parent_path());
    // Binary mode keeps each "\r\n" byte for byte.
    std::ofstream(Path, std::ios::binary) << Data;
}

class Fixture {
public:
    Fixture() {
        std::string Pattern = (fs::temp_directory_path() / "kavio-bench-XXXXXX").string();
        Base = ::mkdtemp(Pattern.data());
        Root = Base / "account";
        // A fixed seed, so every run builds the same files for both benchmarks.
        std::mt19937 Random(2005);
        for (const char* Name :
             {"info", "auth", "kavio.ini", "ignore", "ignore.dat", "pals", "palnames.dat", "server.lif",
              "always", "never", "igrant", "theygrnt", "accept", "eg.prv", "eg.pub"})
            Write(Root / Name, Words(Random, 4096));
        // 120 text-like files of 1 MB, 70 video-like files of 1 MB, two large ones of 5 MB.
        for (int i = 0; i < 120; ++i)
            Write(Root / ("inbox" + std::to_string(i % 4)) / (std::to_string(i) + (i % 2 ? ".dif" : ".bod")),
                  Words(Random, 1u << 20));
        for (int i = 0; i < 70; ++i)
            Write(Root / "msgs" / (std::to_string(i) + ".dyc"), Noise(Random, 1u << 20));
        Write(Root / "big1.dyc", Words(Random, 5u << 20));
        Write(Root / "big2.dyc", Noise(Random, 5u << 20));
        // Bytes is the input size the counters report: 15 × 4096 + 190 × 1 MiB + 2 × 5 MiB =
        // 209,776,640 bytes, shown as InputMB ≈ 209.8.
        for (auto& e : fs::recursive_directory_iterator(Root))
            if (e.is_regular_file())
                Bytes += e.file_size();
    }
    ~Fixture() {
        std::error_code Ignored;
        fs::remove_all(Base, Ignored);
    }
    fs::path Base, Root;
    std::uintmax_t Bytes = 0;
};

// A function-local static: the folder is generated once, on first use by either benchmark, and
// removed at program exit.
Fixture& Folder() {
    static Fixture F;
    return F;
}

constexpr double SpeedGoal = 6.5;

struct Figures {
    double seconds = 0;
    double archiveMB = 0;
};
// Record fills this table during the benchmarks, and PrintRatio reads it after the whole table has
// printed.
std::map<std::string, Figures> Results;

// Seconds per iteration are the summed seconds divided by the iterations. The archive's size is in
// decimal MB, from the file the last iteration left.
void Record(const std::string& Name, benchmark::State& State, double Seconds, const fs::path& Archive) {
    if (State.iterations() > 0)
        Results[Name] = {Seconds / static_cast<double>(State.iterations()),
                         static_cast<double>(fs::file_size(Archive)) / 1e6};
}

void PrintRatio() {
    // The ratio prints only when both benchmarks recorded figures; the positive backup time also
    // keeps the divisions below from dividing by zero.
    if (!Results.count("kavio") || !Results.count("zip") || Results["kavio"].seconds <= 0)
        return;
    const Figures& k = Results["kavio"];
    const Figures& z = Results["zip"];
    // hardware_concurrency may return 0, so at least one core is assumed. For example, zip at 8000
    // ms on 8 cores gives a bound of 1000 ms, 8 times faster.
    const unsigned Cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("backup: %.0f ms, zip -9 -r %.0f ms: %.2f times faster (goal: at least %.1f; "
                "%u cores at zip's speed would give %.0f ms, %u times)\n",
                k.seconds * 1000, z.seconds * 1000, z.seconds / k.seconds, SpeedGoal, Cores,
                z.seconds * 1000 / Cores, Cores);
    std::printf("archive: %.3f MB, zip's %.3f MB (goal: no larger)\n", k.archiveMB, z.archiveMB);
}

void BM_KavioBackup(benchmark::State& State) {
    Fixture& F = Folder();
    fs::path Archive = F.Base / "kavio.kvb";
    double Seconds = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        TKWFileFinder Finder;
        kzip::ZipResult Result =
            AccountBackup::Run(Finder, F.Root.string() + "/", Archive.string(), true, {});
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        if (!Result.ok)
            State.SkipWithError(Result.error.c_str());
    }
    Record("kavio", State, Seconds, Archive);
    // Throughput is counted in input bytes, so both rows in the table measure the same folder.
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * F.Bytes));
    State.counters["InputMB"] = static_cast<double>(F.Bytes) / 1e6;
    State.counters["ArchiveMB"] = static_cast<double>(fs::file_size(Archive)) / 1e6;
}

void BM_InfoZip(benchmark::State& State) {
    Fixture& F = Folder();
    fs::path Archive = F.Base / "infozip.zip";
    // Without zip the benchmark is skipped before any iteration and records nothing, so PrintRatio
    // prints no ratio.
    if (::access("/usr/bin/zip", X_OK) != 0) {
        State.SkipWithError("no /usr/bin/zip");
        return;
    }
    // Zipping "." from inside Root stores paths relative to the account folder; the paths are
    // single-quoted for the shell.
    std::string Command =
        "cd '" + F.Root.string() + "' && /usr/bin/zip -9 -r -q '" + Archive.string() + "' .";
    double Seconds = 0;
    for (auto _ : State) {
        // zip adds to an existing archive, so the previous iteration's file is removed to make
        // each run start from nothing.
        fs::remove(Archive);
        const auto Start = std::chrono::steady_clock::now();
        // The timed span includes starting the shell as well as zip itself.
        if (std::system(Command.c_str()) != 0)
            State.SkipWithError("zip failed");
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    }
    Record("zip", State, Seconds, Archive);
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * F.Bytes));
    State.counters["InputMB"] = static_cast<double>(F.Bytes) / 1e6;
    State.counters["ArchiveMB"] = static_cast<double>(fs::file_size(Archive)) / 1e6;
}

} // namespace

// Real time rather than CPU time: zip's work runs in a child process, and the two rows must be
// timed alike.
BENCHMARK(BM_KavioBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_InfoZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    // PrintRatio runs after Google Benchmark has printed its table.
    return kavio::bench::RunThenReport(argc, argv, PrintRatio);
}
