/*
 * Forwards a write, with the options given at construction, to the archive module, and returns the
 * module's failure when its functions are unavailable.
 */
#include "ZipWriter.h"

#include "ZipModule.h"

namespace kzip {

ZipWriter::ZipWriter(ZipWriterOptions options) : options_(options) {}

ZipResult ZipWriter::write(const std::string& archivePath, const std::vector<ZipSourceFile>& files,
                           const ZipProgress& progress, const std::atomic<bool>* stop) const {
    ZipResult refused;
    const ZipArchiveFunctions* functions = ArchiveFunctions(refused);
    if (!functions)
        return refused;
    return functions->writeArchive(archivePath, files, options_, progress, stop);
}

} // namespace kzip
