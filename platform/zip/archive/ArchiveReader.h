#pragma once
// The archive reader on libzip behind ZipReader (see ZipReader.h for what it promises).
#include "ZipReader.h"

#include <memory>

typedef struct zip zip_t;

namespace kzip {

class ArchiveReader {
public:
    // Opens the archive and lists its entries; null, with the failure in result, when it cannot.
    static std::unique_ptr<ArchiveReader> open(const std::string& archivePath,
                                               std::vector<ZipEntryInfo>& entries, ZipResult& result);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    ZipResult read(const ZipEntryInfo& entry, const std::function<bool(std::string_view)>& sink,
                   std::uint64_t maxBytes, const std::atomic<bool>* stop);

private:
    explicit ArchiveReader(zip_t* archive) : archive_(archive) {}

    zip_t* archive_;
};

} // namespace kzip
