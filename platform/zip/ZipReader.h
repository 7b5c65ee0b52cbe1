#pragma once
// Reads the entries of a zip archive. Entry names are handed out with "/" between folders:
// a "\" written by other zip tools counts as a separator too.
#include "ZipResult.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kzip {

class ArchiveReader;
struct ZipArchiveFunctions;

struct ZipEntryInfo {
    std::uint64_t index = 0;
    std::string rawName; // as stored
    std::string name;    // "\" turned into "/"
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    bool isDirectory = false;
    bool isSymlink = false;
};

class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;

    // Opens the archive and reads its directory. The archive module is loaded with the first
    // archive opened; without it every open fails.
    ZipResult open(const std::string& archivePath);
    const std::vector<ZipEntryInfo>& entries() const { return entries_; }

    // Hands the entry's bytes to sink piece by piece; sink returns false to stop with an error.
    // Fails when the data is damaged (checksum), runs past the size the directory gives, or
    // exceeds maxBytes.
    ZipResult read(const ZipEntryInfo& entry, const std::function<bool(std::string_view)>& sink,
                   std::uint64_t maxBytes, const std::atomic<bool>* stop = nullptr) const;

private:
    // The reader is the module's, and goes back to it.
    const ZipArchiveFunctions* functions_ = nullptr;
    std::unique_ptr<ArchiveReader, void (*)(ArchiveReader*)> archive_{nullptr, nullptr};
    std::vector<ZipEntryInfo> entries_;
};

} // namespace kzip
