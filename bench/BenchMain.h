#pragma once
// The main of a bench that prints its ratios after Google Benchmark's table: the table first,
// then what the bench's figures say beside its goals.
#include <benchmark/benchmark.h>

namespace kavio::bench {

inline int RunThenReport(int argc, char** argv, void (*report)()) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report();
    return 0;
}

} // namespace kavio::bench
