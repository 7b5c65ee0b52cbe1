#pragma once
// The archive code lives in a module of its own, libkavio_zip.so: libzip pulls in compression and
// crypto libraries that a program needs only at its first backup or restore. The module hands its
// functions over through one C export, and the version keeps a module of another build from being
// used.
#include "ZipReader.h"
#include "ZipWriter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kzip {

// An archive open for reading, made and freed by the module.
class ArchiveReader;

struct ZipArchiveFunctions {
    int version;
    // Opens the archive and lists its entries; reader is set on success only.
    ZipResult (*openArchive)(const std::string& archivePath, ArchiveReader*& reader,
                             std::vector<ZipEntryInfo>& entries);
    ZipResult (*readEntry)(ArchiveReader& reader, const ZipEntryInfo& entry,
                           const std::function<bool(std::string_view)>& sink, std::uint64_t maxBytes,
                           const std::atomic<bool>* stop);
    void (*closeArchive)(ArchiveReader* reader);
    ZipResult (*writeArchive)(const std::string& archivePath, const std::vector<ZipSourceFile>& files,
                              const ZipWriterOptions& options, const ZipProgress& progress,
                              const std::atomic<bool>* stop);
};

inline constexpr int ZipArchiveVersion = 1;
inline constexpr char ZipModuleFile[] = "libkavio_zip.so";
inline constexpr char ZipModuleExport[] = "kavio_zip_archive";

} // namespace kzip

extern "C" const kzip::ZipArchiveFunctions* kavio_zip_archive(int version);
