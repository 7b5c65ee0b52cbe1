/*
 * Gives the fuzz targets one scratch folder per process. scratchFolder builds a function-local
 * static Scratch on its first call; it creates a unique directory and removes it with its contents
 * at exit. writeScratchFile writes whole files into that folder and aborts if the write fails.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fuzz {

namespace {

struct Scratch {
    Scratch() {
        // Files are written and synced at every run: memory-backed storage keeps the runs fast.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kavio-fuzz-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the buffer in place, so the edited string becomes the
        // path.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

} // namespace

const std::filesystem::path& scratchFolder() {
    static Scratch scratch;
    return scratch.path;
}

std::string writeScratchFile(const std::string& name, const unsigned char* data, std::size_t size) {
    std::string path = (scratchFolder() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    // Checked after close, so a failure while flushing also aborts.
    if (!out) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

} // namespace fuzz
