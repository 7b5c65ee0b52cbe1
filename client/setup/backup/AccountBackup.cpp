#include "AccountBackup.h"

#include "AccountRestore.h"
#include "HeldFolder.h"
#include "KAVBackupFiles.h"
#include "KWFiles.h"
#include "MessageAttachment.h"
#include "RestoreCommit.h"

#include "UniqueFd.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <set>

namespace AccountBackup {

namespace {

std::string AbsoluteFolder(const std::string& Folder) {
    std::error_code Ignored;
    return KWFiles::AddBackslash(std::filesystem::absolute(Folder, Ignored).string());
}

// "(permission denied)", "(file name too long)": why a read failed, to follow what was not read.
std::string ReadError(int Error) {
    std::string Text = std::strerror(Error);
    if (!Text.empty())
        Text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(Text[0])));
    return "(" + Text + ")";
}

// Why the file at Path cannot be packed: it is opened as the archive's writer opens it, so that
// a file it could not read is named and left out, not found missing halfway through the backup.
std::string Unreadable(const std::string& Path) {
    const win32::UniqueFd File(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    return File ? std::string() : "could not be read " + ReadError(errno);
}

// Where the account is read: inside the client folder kavio5 holds, a path through its
// descriptor, so the held folder is read wherever it is now and never a folder put at its path;
// elsewhere (the backup program on its own) the folder's own path.
struct ReadPlace {
    win32::UniqueFd Held;
    std::string Root;
};

std::optional<ReadPlace> ReadPlaceOf(const std::string& Root) {
    if (!HeldFolder::Holds(Root))
        return ReadPlace{win32::UniqueFd(), Root};
    win32::UniqueFd Held = HeldFolder::Open(Root, HeldFolder::Access::Read);
    if (!Held)
        return std::nullopt;
    std::string Through = HeldFolder::PathThrough(Held.get(), "");
    return ReadPlace{std::move(Held), std::move(Through)};
}

// Text that names a file by the path it was read through, with the folder's own path instead.
std::string AsShown(const std::string& Text, const ReadPlace& Place, const std::string& Root) {
    return Text.rfind(Place.Root, 0) == 0 ? Root + Text.substr(Place.Root.size()) : Text;
}

} // namespace

std::vector<kzip::ZipSourceFile> CollectFiles(TKWFileFinder& Finder, const std::string& Root,
                                              bool IncludeSaved, const Events& Events,
                                              const std::atomic<bool>* Stop, const AccountLimits& Limits) {
    const std::string Folder = AbsoluteFolder(Root);
    std::vector<kzip::ZipSourceFile> Files;
    std::set<std::string> Seen;
    std::set<std::string> Targets; // the names the restore writes: one file each
    std::uint64_t Total = 0;
    auto LeaveOut = [&](const std::string& Path, const std::string& Reason) {
        if (Events.OnLeftOut)
            Events.OnLeftOut(Path, Reason);
    };
    // Only what a restore takes back goes in: a backup that completes restores whole.
    auto Take = [&](const std::string& Path, const TSearchRec& Info, bool IsAttachment) {
        if (Path.size() <= Folder.size() || Path.compare(0, Folder.size(), Folder) != 0 ||
            !Seen.insert(Path).second)
            return false;
        const std::string Name = Path.substr(Folder.size());
        std::string Reason = Info.Kind != TEntryKind::File
                                 ? EntryKindText(Info.Kind)
                                 : AccountRestore::RefusalReason(Name, false, IsAttachment);
        if (Reason.empty())
            Reason = Limits.TooLarge(Name, static_cast<std::uint64_t>(Info.Size), IsAttachment);
        const std::string Target = KAVBackupFiles::ClientPath(Name);
        if (Reason.empty() && Targets.count(Target))
            Reason = "another file is restored as " + Target;
        if (Reason.empty() && Files.size() >= Limits.MaxEntries)
            Reason = "more files than a backup holds (" + std::to_string(Limits.MaxEntries) + " at most)";
        if (Reason.empty() && static_cast<std::uint64_t>(Info.Size) > Limits.MaxTotalSize - Total)
            Reason = "more than a backup holds in all";
        if (Reason.empty())
            Reason = Unreadable(Path);
        if (!Reason.empty()) {
            LeaveOut(Name, Reason);
            return false;
        }
        Total += static_cast<std::uint64_t>(Info.Size);
        Targets.insert(Target);
        Files.push_back({Name, Path});
        return true;
    };
    Finder.SetLocation(Folder);
    Finder.Subfolders = true;
    // The events point into this call: they go with it, however it ends.
    struct Detached {
        TKWFileFinder& Finder;
        ~Detached() {
            Finder.OnFound = nullptr;
            Finder.OnUnreadable = nullptr;
        }
    } Detach{Finder};
    // A folder that cannot be listed may hold account files: it is named, and the backup goes on.
    Finder.OnUnreadable = [&](TKWFileFinder&, const std::string& Path, int Error) {
        if (Path.size() <= Folder.size())
            throw EFindFileError(Folder + ": " + std::strerror(Error));
        std::string Name = Path.substr(Folder.size());
        const bool IsFolder = Name.back() == '/';
        if (IsFolder)
            Name.pop_back();
        LeaveOut(Name,
                 (IsFolder ? "a folder that could not be read " : "could not be read ") + ReadError(Error));
    };
    Finder.OnFound = [&](TKWFileFinder& Sender, const std::string& In, const TSearchRec& Info) {
        if (Stop && Stop->load()) {
            Sender.Stop();
            return;
        }
        std::string Path = In + Info.Name;
        // A saved message is whole only with its picture or recording, whatever that is named.
        if (KAVBackupFiles::IsTaken(Info.Name, IncludeSaved) && Take(Path, Info, false) &&
            KAVBackupFiles::KindOf(Info.Name) == KAVBackupFiles::AccountFileKind::Message)
            if (std::string Attachment = MessageAttachment::Beside(In, Info.Name); !Attachment.empty())
                if (std::optional<TSearchRec> Named = TKWFileFinder::LookAt(In + Attachment))
                    Take(In + Attachment, *Named, true);
        if (Events.OnStatus)
            Events.OnStatus(Path);
    };
    Finder.Execute();
    return Files;
}

kzip::ZipResult Run(TKWFileFinder& Finder, const std::string& Root, const std::string& ArchiveName,
                    bool IncludeSaved, const Events& Events, const std::atomic<bool>* Stop,
                    const kzip::ZipWriterOptions& Options, const AccountLimits& Limits) {
    return Run(Finder, AccountLock::Take(Root), ArchiveName, IncludeSaved, Events, Stop, Options, Limits);
}

kzip::ZipResult Run(TKWFileFinder& Finder, const AccountLock& Account, const std::string& ArchiveName,
                    bool IncludeSaved, const Events& Events, const std::atomic<bool>* Stop,
                    const kzip::ZipWriterOptions& Options, const AccountLimits& Limits) {
    if (!Account.Held())
        return kzip::ZipResult::failure(Account.Error());
    const std::string& Root = Account.Folder();
    if (Events.OnStep)
        Events.OnStep("Building File List...");
    if (Events.OnStatus)
        Events.OnStatus("");
    // A restore cut off in this folder is finished first, so that the backup takes a whole account.
    if (std::string Message = RestoreCommit::FinishBeforeUse(Root); !Message.empty())
        return kzip::ZipResult::failure(Message);
    const std::optional<ReadPlace> Place = ReadPlaceOf(Root);
    if (!Place)
        return kzip::ZipResult::failure(Root + ": " + std::strerror(errno));
    AccountBackup::Events Shown = Events;
    if (Events.OnStatus)
        Shown.OnStatus = [&](const std::string& Item) { Events.OnStatus(AsShown(Item, *Place, Root)); };
    std::vector<kzip::ZipSourceFile> Files;
    try {
        Files = CollectFiles(Finder, Place->Root, IncludeSaved, Shown, Stop, Limits);
    } catch (const EFindFileError& e) {
        return kzip::ZipResult::failure(AsShown(e.what(), *Place, Root));
    }
    if (Stop && Stop->load())
        return kzip::ZipResult::stopped();

    if (Events.OnStep)
        Events.OnStep("Backing Up Files...");
    if (Events.OnStatus)
        Events.OnStatus("");
    if (Events.OnTotalParts)
        Events.OnTotalParts(static_cast<int>(Files.size()));
    kzip::ZipProgress Progress;
    Progress.OnTotalProgress = [&](int Percent) {
        if (Percent <= 100 && Events.OnPercent)
            Events.OnPercent(Percent);
    };
    Progress.OnItemProgress = [&](const std::string& Item) {
        if (Events.OnStatus)
            Events.OnStatus(Item);
    };
    kzip::ZipResult Result = kzip::ZipWriter(Options).write(ArchiveName, Files, Progress, Stop);
    Result.error = AsShown(Result.error, *Place, Root);
    return Result;
}

} // namespace AccountBackup
