#pragma once
// The archive writer on libzip behind ZipWriter::write (see ZipWriter.h for what it promises).
#include "ZipWriter.h"

namespace kzip {

ZipResult WriteArchive(const std::string& archivePath, const std::vector<ZipSourceFile>& files,
                       const ZipWriterOptions& options, const ZipProgress& progress,
                       const std::atomic<bool>* stop);

} // namespace kzip
