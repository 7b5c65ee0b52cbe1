// Loading the settings from a kavio.ini grown to 20 MB by the sections of other windows,
// beside reading and parsing that file once with the same ini routines in the same run.
#include "BenchHome.h"
#include "KAV2Settings.h"
#include "KWIniFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t FileSize = 20u << 20;

class Fixture {
public:
    Fixture() {
        {
            // Every key of the settings, then sections of other windows after them.
            TKAV2Settings settings;
            settings.Save();
            settings.WriteOnFree = false;
            file_ = settings.IniFile;
        }
        std::ofstream out(file_, std::ios::binary | std::ios::app);
        std::size_t size = fs::file_size(file_);
        for (int form = 0; size < FileSize; ++form) {
            std::string section = "[Form" + std::to_string(form) + "]\r\n";
            for (const char* key : {"Left", "Top", "Width", "Height", "State", "Column0", "Column1"})
                section += std::string(key) + "=" + std::to_string(form * 7 % 1000) + "\r\n";
            out << section;
            size += section.size();
        }
    }
    const std::string& file() const { return file_; }

private:
    kavio::bench::BenchHome home_;
    std::string file_;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_SettingsLoad(benchmark::State& state) {
    fixture();
    TKAV2Settings settings;
    settings.WriteOnFree = false;
    for (auto _ : state) {
        settings.Load();
        benchmark::DoNotOptimize(settings.NickName);
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(fixture().file())) / (1 << 20);
}

void BM_ReadFileOnce(benchmark::State& state) {
    fixture();
    for (auto _ : state) {
        auto ini = TKWIniFile::Open(fixture().file());
        benchmark::DoNotOptimize(ini);
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(fixture().file())) / (1 << 20);
}

BENCHMARK(BM_ReadFileOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMillisecond);

} // namespace
