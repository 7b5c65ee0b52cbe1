#pragma once
// Puts a restore's unpacked files into the account so that a crash at any moment leaves the
// old account or the restored one, whole: the moves follow the restore's journal, each can be
// repeated after it was cut off, and whoever finds the journal of a process that is gone (the
// next start of either program, the next backup or restore) finishes or undoes them.
#include "ConfinedFolder.h"
#include "RestoreJournal.h"

#include <cstddef>
#include <functional>
#include <string>

namespace RestoreCommit {

// A restore's staging folder in the account is named this and six random characters.
inline constexpr const char* StagingPrefix = ".kvr";

// Called after each change on disk (a file unpacked, the journal written, one rename): tests
// end the process there.
using Checkpoint = std::function<void()>;

struct Result {
    bool Restored = false;  // the restored files are in place
    bool Whole = true;      // false when a step back failed as well: the staging folder must stay
    std::size_t Failed = 0; // the entry whose move failed, when one did
    std::string Error;
};

// Completes the journal's way. Going forward, a move that fails turns the journal back and
// every move is undone, with the folders the restore made. Once the account is whole the
// journal is removed; the staging folder then holds nothing anyone needs.
Result Complete(const ConfinedFolder& Account, const ConfinedFolder& Staged, RestoreJournal Journal,
                const Checkpoint& AfterChange = {});

// Finishes the restores into Root whose process is gone and removes their staging folders;
// one without a journal never touched the account and simply goes. An error text when one
// could not be finished (its staging folder stays for the next try), empty otherwise.
std::string FinishInterrupted(const std::string& Root, const Checkpoint& AfterChange = {});

// The caption of the message below, where a program shows it in a box of its own.
inline constexpr const char* NotFinishedCaption = "Restore Not Finished";

// Finishes the restores cut off in Root (FinishInterrupted) before the account there is used.
// Empty when none is left; otherwise what to tell the user, who must not work on that account:
// what happened, in which folder, and what to do.
std::string FinishBeforeUse(const std::string& Root);

} // namespace RestoreCommit
