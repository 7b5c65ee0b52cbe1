#include "AccountRestore.h"

#include "BuildFolder.h"
#include "ConfinedFolder.h"
#include "KAVBackupFiles.h"
#include "MessageAttachment.h"
#include "ZipReader.h"

#include "RelativePath.h"
#include "RestoreCommit.h"
#include "RestoreJournal.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace AccountRestore {

namespace {

bool HasControlCharacter(const std::string& Name) {
    return std::any_of(Name.begin(), Name.end(), [](char c) {
        auto Byte = static_cast<unsigned char>(c);
        return Byte < 0x20 || Byte == 0x7F;
    });
}

// Sizes come from the archive: a sum that would wrap stays at the top.
std::uint64_t SaturatingSum(std::uint64_t A, std::uint64_t B) {
    return A > AccountLimits::NoBound - B ? AccountLimits::NoBound : A + B;
}

// The entries the archive's messages name as their attachments, each beside its message. Only
// messages that would be restored are read, and no more bytes than a restore may unpack.
std::set<std::string> NamedAttachments(const kzip::ZipReader& Reader, const Limits& Limits,
                                       const std::atomic<bool>* Stop) {
    std::set<std::string> Named;
    std::uint64_t Read = 0;
    for (const kzip::ZipEntryInfo& Entry : Reader.entries()) {
        std::string::size_type Slash = Entry.name.rfind('/');
        std::string Folder = Slash == std::string::npos ? std::string() : Entry.name.substr(0, Slash + 1);
        if (Entry.isDirectory || Entry.isSymlink ||
            KAVBackupFiles::KindOf(Entry.name.substr(Folder.size())) !=
                KAVBackupFiles::AccountFileKind::Message ||
            !RefusalReason(Entry.name, false).empty() ||
            !SizeRefusal(Entry.name, Entry.size, Entry.compressedSize, Limits).empty())
            continue;
        Read = SaturatingSum(Read, Entry.size);
        if (Read > Limits.MaxTotalSize || (Stop && Stop->load()))
            break;
        std::string Bytes;
        const auto Append = [&](std::string_view Piece) {
            Bytes.append(Piece);
            return true;
        };
        // A damaged message names nothing here; it fails the restore when it is unpacked.
        if (!Reader.read(Entry, Append, Entry.size, Stop).ok)
            continue;
        if (std::string Name = MessageAttachment::NameIn(Bytes); !Name.empty())
            Named.insert(Folder + Name);
    }
    return Named;
}

} // namespace

std::string RefusalReason(const std::string& Name, bool IsSymlink, bool IsAttachment) {
    if (Name.empty())
        return "no name";
    if (HasControlCharacter(Name))
        return "a control character in the name";
    if (Name[0] == '/')
        return "an absolute path";
    if (Name.size() >= 2 && Name[1] == ':' && std::isalpha(static_cast<unsigned char>(Name[0])))
        return "a drive letter";
    for (const std::string& Part : RelativePath::Split(Name)) {
        if (Part.empty())
            return "an empty folder name";
        if (Part == "..")
            return "a path out of the folder";
    }
    if (IsSymlink)
        return "a symbolic link";
    if (!KAVBackupFiles::IsTakenEntry(Name, IsAttachment))
        return "not an account file";
    return {};
}

std::string SizeRefusal(const std::string& Name, std::uint64_t Size, std::uint64_t PackedSize,
                        const Limits& Limits, bool IsAttachment) {
    if (std::string Reason = Limits.TooLarge(Name, Size, IsAttachment); !Reason.empty())
        return Reason;
    return Limits.PackedTooTightly(Size, PackedSize);
}

Outcome Run(const std::string& Root, const std::string& ArchiveName, const Events& Events,
            const std::atomic<bool>* Stop, const Limits& Limits,
            const RestoreCommit::Checkpoint& AfterChange) {
    return Run(AccountLock::Take(Root), ArchiveName, Events, Stop, Limits, AfterChange);
}

Outcome Run(const AccountLock& Account, const std::string& ArchiveName, const Events& Events,
            const std::atomic<bool>* Stop, const Limits& Limits,
            const RestoreCommit::Checkpoint& AfterChange) {
    Outcome Out;
    if (!Account.Held()) {
        Out.Result = kzip::ZipResult::failure(Account.Error());
        return Out;
    }
    const std::string& Root = Account.Folder();
    if (Events.OnStep)
        Events.OnStep("Restoring Files...");
    if (Events.OnStatus)
        Events.OnStatus("");

    kzip::ZipReader Reader;
    Out.Result = Reader.open(ArchiveName);
    if (!Out.Result.ok)
        return Out;
    if (Reader.entries().size() > Limits.MaxEntries) {
        Out.Result = kzip::ZipResult::failure(ArchiveName + ": too many entries for an account backup");
        return Out;
    }

    struct Accepted {
        const kzip::ZipEntryInfo* Entry;
        std::string Target;
    };
    std::vector<Accepted> Work;
    std::set<std::string> Targets;
    std::uint64_t Total = 0;
    const std::set<std::string> Attachments = NamedAttachments(Reader, Limits, Stop);
    for (const kzip::ZipEntryInfo& Entry : Reader.entries()) {
        if (Entry.isDirectory && !Entry.isSymlink)
            continue; // folders come with the files in them
        const bool IsAttachment = Attachments.count(Entry.name) > 0;
        std::string Reason = RefusalReason(Entry.name, Entry.isSymlink, IsAttachment);
        if (!Reason.empty()) {
            Out.Skipped.push_back({Entry.rawName, Reason});
            continue;
        }
        if (std::string Refused =
                SizeRefusal(Entry.name, Entry.size, Entry.compressedSize, Limits, IsAttachment);
            !Refused.empty()) {
            Out.Result = kzip::ZipResult::failure(Entry.name + ": " + Refused + ". Nothing was restored.");
            return Out;
        }
        std::string Target = KAVBackupFiles::ClientPath(Entry.name);
        if (!Targets.insert(Target).second) {
            Out.Skipped.push_back({Entry.rawName, "another entry is restored as " + Target});
            continue;
        }
        Work.push_back({&Entry, std::move(Target)});
        Total = SaturatingSum(Total, Entry.size);
    }
    // The whole archive packs no tighter than its entries may: many small entries, each under the
    // size from which an entry's own packing is checked, cannot add up to a disk's worth. Checked
    // after the entries, so that one entry out of bounds is named.
    std::uint64_t Unpacked = 0, Packed = 0;
    for (const kzip::ZipEntryInfo& Entry : Reader.entries()) {
        Unpacked = SaturatingSum(Unpacked, Entry.size);
        Packed = SaturatingSum(Packed, Entry.compressedSize);
    }
    if (std::string Refused = Limits.ArchivePackedTooTightly(Unpacked, Packed); !Refused.empty()) {
        Out.Result = kzip::ZipResult::failure(Refused + ". Nothing was restored.");
        return Out;
    }
    if (Total > Limits.MaxTotalSize) {
        Out.Result =
            kzip::ZipResult::failure(ArchiveName + ": unpacks to more than an account backup can hold");
        return Out;
    }
    if (Work.empty()) {
        Out.Result = kzip::ZipResult::failure(NothingToRestore);
        return Out;
    }
    // Sizes from the directory: one that lies is caught entry by entry as it is unpacked.
    if (std::string Refused = Limits.NoRoomFor(Total, Work.size(), Root); !Refused.empty()) {
        Out.Result = kzip::ZipResult::failure(Refused + ". Nothing was restored.");
        return Out;
    }

    // A restore cut off earlier is finished first: its kept files are still in its staging folder.
    if (std::string Message = RestoreCommit::FinishBeforeUse(Root); !Message.empty()) {
        Out.Result = kzip::ZipResult::failure(Message);
        return Out;
    }
    ConfinedFolder Folder(Root);
    if (!Folder.error().empty()) {
        Out.Result = kzip::ZipResult::failure(Folder.error());
        return Out;
    }
    // Every entry is unpacked and checked beside the account first; only a complete set
    // replaces the account's files, so a damaged archive leaves the account as it was.
    kzip::BuildFolder Staging(Root + (Root.empty() || Root.back() == '/' ? "" : "/") + "restore",
                              RestoreCommit::StagingPrefix);
    if (Staging.path().empty()) {
        Out.Result = kzip::ZipResult::failure(Staging.error());
        return Out;
    }
    ConfinedFolder Staged(Staging.path());
    if (!Staged.error().empty()) {
        Out.Result = kzip::ZipResult::failure(Staged.error());
        return Out;
    }

    if (Events.OnTotalParts)
        Events.OnTotalParts(static_cast<int>(Work.size()));
    std::uint64_t Done = 0;
    int LastPercent = -1;
    for (std::size_t i = 0; i < Work.size(); ++i) {
        const Accepted& Item = Work[i];
        if (Stop && Stop->load()) {
            Out.Result = kzip::ZipResult::stopped();
            return Out;
        }
        if (Events.OnStatus)
            Events.OnStatus(Item.Target);
        const std::string StagedName = RestoreJournal::StagedName(i);
        std::string Error = Staged.writeFile(StagedName, [&](const ConfinedFolder::Sink& Sink) {
            kzip::ZipResult Read = Reader.read(*Item.Entry, Sink, Item.Entry->size, Stop);
            return Read.ok ? std::string() : Read.error;
        });
        if (!Error.empty()) {
            if (Stop && Stop->load()) {
                Out.Result = kzip::ZipResult::stopped();
                return Out;
            }
            // The staged file's name means nothing to the user; the entry is named beside the error.
            if (Error.compare(0, StagedName.size() + 2, StagedName + ": ") == 0)
                Error.erase(0, StagedName.size() + 2);
            Out.Failed.push_back({Item.Entry->rawName, Error});
            Out.Result = kzip::ZipResult::failure(NothingRestored);
            return Out;
        }
        if (AfterChange)
            AfterChange();
        Done += Item.Entry->size;
        int Percent = Total == 0 ? 100 : static_cast<int>(Done * 100 / Total);
        if (Percent != LastPercent && Events.OnPercent)
            Events.OnPercent(LastPercent = Percent);
    }

    // From here on the account's files are what the restore works on: nobody else may write them.
    if ((Stop && Stop->load()) || (Events.BeforeChanges && !Events.BeforeChanges())) {
        Out.Result = kzip::ZipResult::stopped();
        return Out;
    }
    Out.WentAhead = true;

    // Every place is checked before anything moves, so that a link or a folder in the way
    // fails the restore with the account untouched.
    RestoreJournal Journal;
    for (const Accepted& Item : Work) {
        if (std::string Error = Folder.checkPlace(Item.Target, Journal.Folders); !Error.empty()) {
            Out.Failed.push_back({Item.Entry->rawName, Error});
            Out.Result = kzip::ZipResult::failure(NothingRestored);
            return Out;
        }
        Journal.Targets.push_back(Item.Target);
    }
    if (Stop && Stop->load()) {
        Out.Result = kzip::ZipResult::stopped();
        return Out;
    }
    // From the journal on, a crash is finished by whoever comes next; a stop is no longer heard.
    // The journal turned back goes first: whoever has to go back then needs no room on the disk.
    for (auto Save : {&RestoreJournal::SaveTurnedBack, &RestoreJournal::Save}) {
        if (std::string Error = (Journal.*Save)(Staged); !Error.empty()) {
            Out.Result = kzip::ZipResult::failure(Error);
            return Out;
        }
        if (AfterChange)
            AfterChange();
    }
    RestoreCommit::Result Moved = RestoreCommit::Complete(Folder, Staged, Journal, AfterChange);
    if (!Moved.Whole)
        Staging.keep();
    if (!Moved.Restored) {
        Out.Failed.push_back({Work[Moved.Failed].Entry->rawName, Moved.Error});
        Out.Unfinished = !Moved.Whole;
        Out.Result = kzip::ZipResult::failure(Out.Unfinished ? RestoreNotFinished : NothingRestored);
        return Out;
    }
    for (const Accepted& Item : Work)
        Out.Restored.push_back(Item.Target);
    return Out;
}

} // namespace AccountRestore
