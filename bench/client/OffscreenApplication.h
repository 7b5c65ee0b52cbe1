#pragma once
// The main of a client bench whose windows need an application: offscreen, with a throw-away
// client folder (BenchHome) for what the windows remember, made before the benchmarks run and
// ended once they are done. A bench file ends with KAVIO_OFFSCREEN_BENCH_MAIN(), or calls
// RunWithOffscreenApplication from its own main to show the runs through its own reporter and
// print what they say after the table.
//
// The application has to end inside main. Qt makes some statics of its own only when they are
// first used (the list of input devices, when a window first shows); an application ended among
// the exit handlers outlives those and crashes in its destructor.
#include "BenchHome.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace kavio::bench {

inline int RunWithOffscreenApplication(int argc, char** argv, benchmark::BenchmarkReporter* display = nullptr,
                                       void (*report)() = nullptr) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BenchHome home;
    QApplication app(argc, argv);
    if (display)
        benchmark::RunSpecifiedBenchmarks(display);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (report)
        report();
    return 0;
}

} // namespace kavio::bench

#define KAVIO_OFFSCREEN_BENCH_MAIN()                                                                         \
    int main(int argc, char** argv) {                                                                        \
        return kavio::bench::RunWithOffscreenApplication(argc, argv);                                        \
    }
