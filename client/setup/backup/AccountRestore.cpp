#include "AccountRestore.h"

#include "ConfinedFolder.h"
#include "KAVBackupFiles.h"
#include "ZipReader.h"

#include <cctype>

namespace AccountRestore {

std::string RefusalReason(const std::string& Name, bool IsSymlink, std::uint64_t Size, const Limits& Limits) {
    if (Name.empty())
        return "no name";
    if (Name[0] == '/')
        return "an absolute path";
    if (Name.size() >= 2 && Name[1] == ':' && std::isalpha(static_cast<unsigned char>(Name[0])))
        return "a drive letter";
    std::string::size_type Start = 0;
    for (;;) {
        std::string::size_type Slash = Name.find('/', Start);
        std::string Part = Name.substr(Start, Slash == std::string::npos ? std::string::npos : Slash - Start);
        if (Part.empty())
            return "an empty folder name";
        if (Part == "..")
            return "a path out of the folder";
        if (Slash == std::string::npos)
            break;
        Start = Slash + 1;
    }
    if (IsSymlink)
        return "a symbolic link";
    if (!KAVBackupFiles::IsTakenEntry(Name))
        return "not an account file";
    if (Size > Limits.MaxEntrySize)
        return "too large";
    return {};
}

Outcome Run(const std::string& Root, const std::string& ArchiveName, const Events& Events,
            const std::atomic<bool>* Stop, const Limits& Limits) {
    Outcome Out;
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

    std::vector<const kzip::ZipEntryInfo*> Accepted;
    std::uint64_t Total = 0;
    for (const kzip::ZipEntryInfo& Entry : Reader.entries()) {
        if (Entry.isDirectory && !Entry.isSymlink)
            continue; // folders come with the files in them
        std::string Reason = RefusalReason(Entry.name, Entry.isSymlink, Entry.size, Limits);
        if (!Reason.empty()) {
            Out.Skipped.push_back({Entry.rawName, Reason});
            continue;
        }
        Accepted.push_back(&Entry);
        Total += Entry.size;
    }
    if (Total > Limits.MaxTotalSize) {
        Out.Result =
            kzip::ZipResult::failure(ArchiveName + ": unpacks to more than an account backup can hold");
        return Out;
    }

    ConfinedFolder Folder(Root);
    if (!Folder.error().empty()) {
        Out.Result = kzip::ZipResult::failure(Folder.error());
        return Out;
    }
    if (Events.OnTotalParts)
        Events.OnTotalParts(static_cast<int>(Accepted.size()));
    std::uint64_t Done = 0;
    int LastPercent = -1;
    for (const kzip::ZipEntryInfo* Entry : Accepted) {
        if (Stop && Stop->load()) {
            Out.Result = kzip::ZipResult::stopped();
            return Out;
        }
        if (Events.OnStatus)
            Events.OnStatus(Entry->name);
        std::string Error = Folder.writeFile(Entry->name, [&](const ConfinedFolder::Sink& Sink) {
            kzip::ZipResult Read = Reader.read(*Entry, Sink, Limits.MaxEntrySize, Stop);
            return Read.ok ? std::string() : Read.error;
        });
        if (Error.empty())
            Out.Restored.push_back(Entry->name);
        else
            Out.Failed.push_back({Entry->rawName, Error});
        Done += Entry->size;
        int Percent = Total == 0 ? 100 : static_cast<int>(Done * 100 / Total);
        if (Percent != LastPercent && Events.OnPercent)
            Events.OnPercent(LastPercent = Percent);
    }
    if (Stop && Stop->load() && !Out.Failed.empty())
        Out.Result = kzip::ZipResult::stopped();
    else if (!Out.Failed.empty())
        Out.Result =
            kzip::ZipResult::failure(std::to_string(Out.Failed.size()) + " file(s) could not be restored.");
    return Out;
}

} // namespace AccountRestore
