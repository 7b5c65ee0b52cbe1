#pragma once
// Writes a zip archive from files on disk: deflate at level 9, except names whose suffix marks
// data that is already packed, which are stored. Files are compressed on worker threads ahead
// of the writer, so a large set packs on every core. The archive appears at its path only when
// it is complete (a finished file renamed over any old one) and is readable by its owner only.
#include "ZipResult.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kzip {

struct ZipSourceFile {
    std::string entryName; // relative, "/" between folders
    std::string path;      // the file to read
};

struct ZipProgress {
    // Percentage of all bytes written so far, 0 to 100.
    std::function<void(int percent)> OnTotalProgress;
    // The entry being written now.
    std::function<void(const std::string& entryName)> OnItemProgress;
};

struct ZipWriterOptions {
    int level = 9;
    // Worker threads for compression; 0 takes one per processor.
    unsigned threads = 0;
    // Files larger than this are compressed by the writer itself while it streams them, so
    // no huge file is held in memory.
    std::uint64_t largeFile = 32u << 20;
    // Bytes of file data that the workers may hold ahead of the writer.
    std::uint64_t aheadBudget = 256u << 20;
};

class ZipWriter {
public:
    explicit ZipWriter(ZipWriterOptions options = {});

    // True when the name's suffix ("gif", "zip", "gz"...) marks data that is stored as it is.
    static bool isStoredSuffix(const std::string& entryName);

    // Writes the files into a new archive at archivePath. On failure or stop the old file at
    // that path, if any, is left as it was. Progress is reported on the calling thread. The
    // archive module is loaded with the first archive written; without it every write fails.
    ZipResult write(const std::string& archivePath, const std::vector<ZipSourceFile>& files,
                    const ZipProgress& progress = {}, const std::atomic<bool>* stop = nullptr) const;

private:
    ZipWriterOptions options_;
};

// Removes the build folders that interrupted backups left in this folder (never one whose
// backup still runs), with the partial archives in them. It needs no archive module.
void RemoveStaleBuildFolders(const std::string& folder);

} // namespace kzip
