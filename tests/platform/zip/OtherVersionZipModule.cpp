// An archive module of another build: whatever version it is asked for, it hands over a table of
// the next version, whose functions are missing.
#include "ZipArchiveFunctions.h"

extern "C" __attribute__((visibility("default"))) const kzip::ZipArchiveFunctions* kavio_zip_archive(int) {
    static constexpr kzip::ZipArchiveFunctions other{kzip::ZipArchiveVersion + 1, nullptr, nullptr, nullptr,
                                                     nullptr};
    return &other;
}
