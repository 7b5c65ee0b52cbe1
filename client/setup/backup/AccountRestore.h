#pragma once
// Puts the account files of an archive back into a client folder, without any window. Only
// entries that a backup would have taken are written, and only inside the folder.
#include "AccountLimits.h"
#include "AccountLock.h"
#include "KAVBackupFiles.h"
#include "RestoreCommit.h"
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
    // Called once the archive has passed every check and is unpacked beside the account, before
    // anything of the account changes: whoever writes into the account stops here. False stops
    // the restore there, with the account as it was.
    std::function<bool()> BeforeChanges;
};

// The bounds a backup is checked against when it is made, and again when it is restored.
using Limits = AccountLimits;

struct EntryNote {
    std::string Name; // as the archive names it
    std::string Reason;
};

struct Outcome {
    kzip::ZipResult Result;
    std::vector<std::string> Restored; // relative paths written, under the names the client reads
    std::vector<EntryNote> Skipped;    // left out on purpose
    std::vector<EntryNote> Failed;     // the entry that failed its check or its move: nothing restored
    bool WentAhead = false;            // past every check, on to putting files in place (BeforeChanges ran)
    bool Unfinished = false; // neither finished nor undone: the next start finishes it (RestoreNotFinished)
};

// Why an entry is left out of a restore; empty when its name may be restored. IsAttachment:
// a message of the archive names the entry as its attachment, whatever its file name.
std::string RefusalReason(const std::string& Name, bool IsSymlink, bool IsAttachment = false);
// Why an entry makes the whole restore fail: larger than its kind of file can be, or packed
// tighter than a backup packs. Empty when its size is sound.
std::string SizeRefusal(const std::string& Name, std::uint64_t Size, std::uint64_t PackedSize,
                        const Limits& Limits, bool IsAttachment = false);

// The error of a restore of which an entry failed (listed in Failed): the account is as it was.
inline constexpr const char* NothingRestored = "Nothing was restored; this entry could not be restored:";
// The error of a restore that could not be finished nor undone: the next start of either
// program, or the next backup or restore, tries again.
inline constexpr const char* RestoreNotFinished =
    "The restore could not be finished; it is finished when KAVIO or the backup program starts next:";
// The error of a restore that found no account file in the archive.
inline constexpr const char* NothingToRestore = "The backup file holds no account files to restore.";

// Entries that are no account files are left out and listed; an entry too large or packed
// too tightly, damaged or not writable fails the restore, and the account stays as it was.
// A crash at any moment leaves the old account or the restored one once the next start, backup
// or restore has finished what this one began (RestoreCommit). AfterChange is for tests.
// Runs under the account's lock, taken here; refused when another backup or restore holds it.
Outcome Run(const std::string& Root, const std::string& ArchiveName, const Events& Events,
            const std::atomic<bool>* Stop = nullptr, const Limits& Limits = {},
            const RestoreCommit::Checkpoint& AfterChange = {});
// The same under a lock the caller took: refused, with the lock's error, when it is not held.
Outcome Run(const AccountLock& Account, const std::string& ArchiveName, const Events& Events,
            const std::atomic<bool>* Stop = nullptr, const Limits& Limits = {},
            const RestoreCommit::Checkpoint& AfterChange = {});

} // namespace AccountRestore
