/*
 * Reads archives through the module's functions. open fetches those functions, opens the archive
 * into a reader the module owns, and keeps both; read forwards each entry request to that reader.
 */
#include "ZipReader.h"

#include "ZipModule.h"

namespace kzip {

ZipReader::ZipReader() = default;
ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

ZipResult ZipReader::open(const std::string& archivePath) {
    // Cleared first, so a failed open leaves no reader or entry list from an earlier archive in
    // place.
    archive_.reset();
    entries_.clear();
    ZipResult result;
    const ZipArchiveFunctions* functions = ArchiveFunctions(result);
    if (!functions)
        return result;
    ArchiveReader* reader = nullptr;
    result = functions->openArchive(archivePath, reader, entries_);
    // The reader is kept only when the module made one; its deleter is the module's closeArchive.
    if (reader) {
        functions_ = functions;
        archive_ = {reader, functions->closeArchive};
    }
    return result;
}

ZipResult ZipReader::read(const ZipEntryInfo& entry, const std::function<bool(std::string_view)>& sink,
                          std::uint64_t maxBytes, const std::atomic<bool>* stop) const {
    // This is also the case after a failed open.
    if (!archive_)
        return ZipResult::failure("No archive is open");
    return functions_->readEntry(*archive_, entry, sink, maxBytes, stop);
}

} // namespace kzip
