#pragma once
// What the fuzz targets share: a check that stops the run, and for targets whose input arrives
// as a file, a scratch folder made once per process (in memory where the system offers it) and
// removed at exit.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// A broken promise is a finding: abort, so the fuzzer keeps the input.
inline void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The scratch folder of this process.
const std::filesystem::path& scratchFolder();
// Writes bytes to a file of the scratch folder and returns its path.
std::string writeScratchFile(const std::string& name, const unsigned char* data, std::size_t size);

} // namespace fuzz
