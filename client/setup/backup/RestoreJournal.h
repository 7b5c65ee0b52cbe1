#pragma once
// What a restore is about to do to the account, kept in its staging folder: the files it puts
// in place, the folders it makes for them and which way it is going. It is written once every
// entry is unpacked and before the first file moves, so a process that finds it after a crash
// can finish the restore or undo it (RestoreCommit); without it the account was never touched.
// The same journal turned back is written beside it first, so that turning back is one rename
// and needs no room on a disk that has run out of it.
#include "ConfinedFolder.h"

#include <cstddef>
#include <string>
#include <vector>

class RestoreJournal {
public:
    enum class Direction { Forward, Back };
    static constexpr const char* FileName = "journal";
    static constexpr const char* TurnedBackName = "journal.back";

    Direction Way = Direction::Forward;
    std::vector<std::string> Folders; // made for the restored files, shallow ones first
    std::vector<std::string> Targets; // where each staged file goes, relative to the account

    // In the staging folder, entry i is unpacked as StagedName(i); the account's file it
    // replaces is kept as KeptName(i) until the restore is finished.
    static std::string StagedName(std::size_t Index);
    static std::string KeptName(std::size_t Index);

    // Replaces the journal in the staging folder at once (a temporary, synced and renamed, the
    // folder synced); an error text, empty on success.
    std::string Save(const ConfinedFolder& Staged) const;
    // Writes the journal turned back beside it (TurnedBackName), in the same way.
    std::string SaveTurnedBack(const ConfinedFolder& Staged) const;
    // Turns the journal in the staging folder back: the turned-back one is renamed over it and
    // the folder synced. A journal without one beside it (as staging folders of earlier
    // versions hold) is written anew. An error text, empty on success.
    std::string TurnBack(const ConfinedFolder& Staged);
    // Reads the journal of the staging folder into Journal; an error text, empty on success.
    static std::string Load(const ConfinedFolder& Staged, RestoreJournal& Journal);

private:
    std::string Write(const ConfinedFolder& Staged, const char* Name, Direction Going) const;
};
