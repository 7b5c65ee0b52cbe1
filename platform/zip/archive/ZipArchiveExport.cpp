// The module's one export: its archive functions, when the loader was built with the same version.
#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "ZipArchiveFunctions.h"

namespace {

// Hands ownership of the reader to the caller as a raw pointer; closeArchive is the matching
// delete.
kzip::ZipResult openArchive(const std::string& archivePath, kzip::ArchiveReader*& reader,
                            std::vector<kzip::ZipEntryInfo>& entries) {
    kzip::ZipResult result;
    reader = kzip::ArchiveReader::open(archivePath, entries, result).release();
    return result;
}

// Passes straight through to the reader, with its byte limit and stop flag.
kzip::ZipResult readEntry(kzip::ArchiveReader& reader, const kzip::ZipEntryInfo& entry,
                          const std::function<bool(std::string_view)>& sink, std::uint64_t maxBytes,
                          const std::atomic<bool>* stop) {
    return reader.read(entry, sink, maxBytes, stop);
}

void closeArchive(kzip::ArchiveReader* reader) {
    delete reader;
}

} // namespace

// Exported with C linkage so the loader finds it by this plain name. The table is static, so the
// pointer stays valid. A caller asking for any version other than ZipArchiveVersion gets null
// instead of a table with a different layout.
extern "C" __attribute__((visibility("default"))) const kzip::ZipArchiveFunctions*
kavio_zip_archive(int version) {
    static constexpr kzip::ZipArchiveFunctions functions{kzip::ZipArchiveVersion, &openArchive, &readEntry,
                                                         &closeArchive, &kzip::WriteArchive};
    return version == kzip::ZipArchiveVersion ? &functions : nullptr;
}
