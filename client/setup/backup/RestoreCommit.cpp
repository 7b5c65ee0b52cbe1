/*
 * Carries out a restore's journal between two confined folders, the account and the staging
 * folder. Complete runs each entry forward (the account's file set aside, the staged one moved in)
 * or back in reverse order, turns a failed forward run back, syncs both folders and only then
 * removes the journal. Each step first asks which names the staging folder still holds, so a run
 * cut off midway and started again skips the moves already done. FinishInterrupted runs Complete
 * on every stale staging folder that holds a journal, and FinishBeforeUse turns its errors into a
 * message for the user.
 */
#include "RestoreCommit.h"

#include "BuildFolder.h"

#include <fcntl.h>
#include <unistd.h>

namespace RestoreCommit {

namespace {

void Tick(const Checkpoint& AfterChange) {
    if (AfterChange)
        AfterChange();
}

// Entry i forward: the account's file aside as KeptName(i), then the staged one in its place.
std::string Forward(const ConfinedFolder& Account, const ConfinedFolder& Staged, const std::string& Target,
                    std::size_t i, const Checkpoint& AfterChange) {
    const std::string Staging = RestoreJournal::StagedName(i), Kept = RestoreJournal::KeptName(i);
    // No staged file left means this entry already moved in on an earlier run.
    if (!Staged.holds(Staging))
        return {};
    // A kept file already there means the account's file was set aside before and must not be
    // moved again.
    if (!Staged.holds(Kept)) {
        if (std::string Error = Account.moveOut(Target, Staged, Kept); !Error.empty())
            return Error;
        Tick(AfterChange);
    }
    if (std::string Error = Account.moveIn(Staged, Staging, Target); !Error.empty())
        return Error;
    Tick(AfterChange);
    return {};
}

// Entry i back: the restored file out again, then the kept one back in its place.
std::string Back(const ConfinedFolder& Account, const ConfinedFolder& Staged, const std::string& Target,
                 std::size_t i, const Checkpoint& AfterChange) {
    const std::string Staging = RestoreJournal::StagedName(i), Kept = RestoreJournal::KeptName(i);
    // The staged name still there means the restored file never went in, so only the kept one has
    // to come back.
    if (!Staged.holds(Staging)) {
        if (std::string Error = Account.moveOut(Target, Staged, Staging); !Error.empty())
            return Error;
        Tick(AfterChange);
    }
    if (Staged.holds(Kept)) {
        if (std::string Error = Account.moveIn(Staged, Kept, Target); !Error.empty())
            return Error;
        Tick(AfterChange);
    }
    return {};
}

} // namespace

Result Complete(const ConfinedFolder& Account, const ConfinedFolder& Staged, RestoreJournal Journal,
                const Checkpoint& AfterChange) {
    Result Out;
    if (Journal.Way == RestoreJournal::Direction::Forward) {
        // Stops at the first failure and records its index in Failed.
        for (std::size_t i = 0; i < Journal.Targets.size() && Out.Error.empty(); ++i)
            if (std::string Error = Forward(Account, Staged, Journal.Targets[i], i, AfterChange);
                !Error.empty()) {
                Out.Failed = i;
                Out.Error = Error;
            }
        if (Out.Error.empty()) {
            Out.Restored = true;
        } else {
            // One rename: a restore that ran out of room on the disk still goes back.
            if (std::string Error = Journal.TurnBack(Staged); !Error.empty()) {
                Out.Whole = false;
                Out.Error += "\n" + Error;
                return Out;
            }
            Tick(AfterChange);
        }
    }
    // Checked after the forward branch on purpose: a journal just turned back falls through to
    // here, and every move is undone, last entry first.
    if (Journal.Way == RestoreJournal::Direction::Back) {
        for (std::size_t i = Journal.Targets.size(); i-- > 0;)
            if (std::string Error = Back(Account, Staged, Journal.Targets[i], i, AfterChange);
                !Error.empty()) {
                Out.Whole = false;
                Out.Error = Error;
                return Out;
            }
        // Folders are removed deepest first, as Folders lists shallow ones first; a folder that
        // cannot be removed does not stop the finish.
        for (std::size_t i = Journal.Folders.size(); i-- > 0;)
            Account.removeFolder(Journal.Folders[i]);
    }
    // What the account holds now lasts before the journal goes (a move in synced its folder).
    std::string Error = Staged.sync();
    if (Error.empty())
        Error = Account.sync();
    if (Error.empty())
        Error = Staged.removeFile(RestoreJournal::FileName);
    // When a sync or the removal fails, the journal stays and Whole is false, so the staging
    // folder is kept for the next try; an earlier move error keeps first place in the text.
    if (!Error.empty()) {
        Out.Whole = false;
        if (Out.Error.empty())
            Out.Error = Error;
        return Out;
    }
    Tick(AfterChange);
    return Out;
}

std::string FinishInterrupted(const std::string& Root, const Checkpoint& AfterChange) {
    std::string Errors;
    // The callback's true lets the stale staging folder go; false keeps it.
    kzip::FinishStaleBuildFolders(Root, StagingPrefix, [&](int Folder) {
        // The descriptor is duplicated, close-on-exec, so that Staged holds one of its own.
        ConfinedFolder Staged{win32::UniqueFd(::fcntl(Folder, F_DUPFD_CLOEXEC, 0))};
        // Without a journal, the restore was cut off before any file moved, so the folder can
        // simply go.
        if (!Staged.holds(RestoreJournal::FileName))
            return true;
        RestoreJournal Journal;
        std::string Error = RestoreJournal::Load(Staged, Journal);
        ConfinedFolder Account(Root);
        if (Error.empty())
            Error = Account.error();
        if (Error.empty()) {
            Result Done = Complete(Account, Staged, Journal, AfterChange);
            if (Done.Whole)
                return true;
            Error = Done.Error;
        }
        // The errors of several staging folders are joined with line breaks.
        Errors += (Errors.empty() ? "" : "\n") + Error;
        return false;
    });
    return Errors;
}

std::string FinishBeforeUse(const std::string& Root) {
    std::string Error = FinishInterrupted(Root);
    if (Error.empty())
        return {};
    return "A restore into the KAVIO folder " + Root + " was cut off and could not be finished:\n" + Error +
           "\n\nThe account in that folder may be partly restored, so it is not used until the restore is "
           "finished. Free some space on its disk, then start again.";
}

} // namespace RestoreCommit
