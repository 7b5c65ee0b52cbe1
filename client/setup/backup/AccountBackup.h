#pragma once
// Backs the account files of a client folder up into one archive, without any window: the
// progress window runs it on a worker thread and shows its events.
#include "AccountLimits.h"
#include "AccountLock.h"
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
    // A file the backup does not carry, by its path below the folder, and why: a link, pipe or
    // device where an account file belongs, a file beyond the limits a restore takes, or a file
    // or folder that could not be read.
    std::function<void(const std::string& Path, const std::string& Reason)> OnLeftOut;
};

// The account files below Root (a folder with a trailing "/"), each once and named by its path
// relative to Root; with saved messages, also the file each message names as its attachment.
// Regular files only, each within the limits a restore takes and readable; the others, and the
// folders that could not be listed, go to OnLeftOut. Throws EFindFileError when Root itself
// cannot be listed. The finder is the caller's so that its owner can stop it.
std::vector<kzip::ZipSourceFile> CollectFiles(TKWFileFinder& Finder, const std::string& Root,
                                              bool IncludeSaved, const Events& Events,
                                              const std::atomic<bool>* Stop = nullptr,
                                              const AccountLimits& Limits = {});

// Collects the files and writes the archive. The archive replaces an old one of the same
// name only once it is complete; on failure the old one stays. Runs under the account's lock,
// taken here: refused when a restore or another backup holds it. The client folder the client
// holds (HeldFolder) is read through its descriptor, wherever it is now; any other by its path.
kzip::ZipResult Run(TKWFileFinder& Finder, const std::string& Root, const std::string& ArchiveName,
                    bool IncludeSaved, const Events& Events, const std::atomic<bool>* Stop = nullptr,
                    const kzip::ZipWriterOptions& Options = {}, const AccountLimits& Limits = {});
// The same under a lock the caller took: refused, with the lock's error, when it is not held.
kzip::ZipResult Run(TKWFileFinder& Finder, const AccountLock& Account, const std::string& ArchiveName,
                    bool IncludeSaved, const Events& Events, const std::atomic<bool>* Stop = nullptr,
                    const kzip::ZipWriterOptions& Options = {}, const AccountLimits& Limits = {});

} // namespace AccountBackup
