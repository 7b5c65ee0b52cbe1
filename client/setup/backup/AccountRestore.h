#pragma once
// Puts the account files of an archive back into a client folder, without any window. Only
// entries that a backup would have taken are written, and only inside the folder.
#include "ZipResult.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace AccountRestore {

struct Events {
    std::function<void(const std::string& Step)> OnStep;
    std::function<void(const std::string& Item)> OnStatus;
    std::function<void(int TotalParts)> OnTotalParts;
    std::function<void(int Percent)> OnPercent;
};

// Bounds against archives that unpack to far more than they hold.
struct Limits {
    std::uint64_t MaxEntrySize = std::uint64_t{1} << 30;
    std::uint64_t MaxTotalSize = std::uint64_t{4} << 30;
    std::size_t MaxEntries = 100000;
};

struct EntryNote {
    std::string Name; // as the archive names it
    std::string Reason;
};

struct Outcome {
    kzip::ZipResult Result;
    std::vector<std::string> Restored; // relative paths written
    std::vector<EntryNote> Skipped;    // left out on purpose
    std::vector<EntryNote> Failed;     // could not be written
};

// Why an entry must not be restored; empty when it may.
std::string RefusalReason(const std::string& Name, bool IsSymlink, std::uint64_t Size, const Limits& Limits);

Outcome Run(const std::string& Root, const std::string& ArchiveName, const Events& Events,
            const std::atomic<bool>* Stop = nullptr, const Limits& Limits = {});

} // namespace AccountRestore
