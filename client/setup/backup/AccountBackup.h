#pragma once
// Backs the account files of a client folder up into one archive, without any window: the
// progress window runs it on a worker thread and shows its events.
#include "KWFileFinder.h"
#include "ZipResult.h"
#include "ZipWriter.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace AccountBackup {

struct Events {
    std::function<void(const std::string& Step)> OnStep;
    std::function<void(const std::string& Item)> OnStatus;
    std::function<void(int TotalParts)> OnTotalParts;
    std::function<void(int Percent)> OnPercent;
};

// The account files below Root (a folder with a trailing "/"), each once and named by its path
// relative to Root; with saved messages, also the file each message names as its attachment.
// The finder is the caller's so that its owner can stop it.
std::vector<kzip::ZipSourceFile> CollectFiles(TKWFileFinder& Finder, const std::string& Root,
                                              bool IncludeSaved, const Events& Events,
                                              const std::atomic<bool>* Stop = nullptr);

// Collects the files and writes the archive. The archive replaces an old one of the same
// name only once it is complete; on failure the old one stays.
kzip::ZipResult Run(TKWFileFinder& Finder, const std::string& Root, const std::string& ArchiveName,
                    bool IncludeSaved, const Events& Events, const std::atomic<bool>* Stop = nullptr,
                    const kzip::ZipWriterOptions& Options = {});

} // namespace AccountBackup
