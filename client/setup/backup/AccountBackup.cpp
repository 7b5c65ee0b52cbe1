#include "AccountBackup.h"

#include "KAVBackupFiles.h"
#include "KWFiles.h"
#include "MessageAttachment.h"
#include "RestoreCommit.h"

#include <filesystem>
#include <set>

namespace AccountBackup {

namespace {

std::string AbsoluteFolder(const std::string& Folder) {
    std::error_code Ignored;
    return KWFiles::AddBackslash(std::filesystem::absolute(Folder, Ignored).string());
}

} // namespace

std::vector<kzip::ZipSourceFile> CollectFiles(TKWFileFinder& Finder, const std::string& Root,
                                              bool IncludeSaved, const Events& Events,
                                              const std::atomic<bool>* Stop) {
    const std::string Folder = AbsoluteFolder(Root);
    std::vector<kzip::ZipSourceFile> Files;
    std::set<std::string> Taken;
    auto Take = [&](const std::string& Path) {
        if (Path.size() > Folder.size() && Path.compare(0, Folder.size(), Folder) == 0 &&
            Taken.insert(Path).second)
            Files.push_back({Path.substr(Folder.size()), Path});
    };
    Finder.SetLocation(Folder);
    Finder.Subfolders = true;
    Finder.OnFound = [&](TKWFileFinder& Sender, const std::string& In, const TSearchRec& Info) {
        if (Stop && Stop->load()) {
            Sender.Stop();
            return;
        }
        std::string Path = In + Info.Name;
        if (KAVBackupFiles::IsTaken(Info.Name, IncludeSaved)) {
            Take(Path);
            // A saved message is whole only with its picture or recording, whatever that is named.
            if (KAVBackupFiles::KindOf(Info.Name) == KAVBackupFiles::AccountFileKind::Message)
                if (std::string Attachment = MessageAttachment::Beside(In, Info.Name); !Attachment.empty())
                    Take(In + Attachment);
        }
        if (Events.OnStatus)
            Events.OnStatus(Path);
    };
    Finder.Execute();
    Finder.OnFound = nullptr;
    return Files;
}

kzip::ZipResult Run(TKWFileFinder& Finder, const std::string& Root, const std::string& ArchiveName,
                    bool IncludeSaved, const Events& Events, const std::atomic<bool>* Stop,
                    const kzip::ZipWriterOptions& Options) {
    if (Events.OnStep)
        Events.OnStep("Building File List...");
    if (Events.OnStatus)
        Events.OnStatus("");
    // A restore cut off in this folder is finished first, so that the backup takes a whole account.
    if (std::string Message = RestoreCommit::FinishBeforeUse(Root); !Message.empty())
        return kzip::ZipResult::failure(Message);
    std::vector<kzip::ZipSourceFile> Files;
    try {
        Files = CollectFiles(Finder, Root, IncludeSaved, Events, Stop);
    } catch (const EFindFileError& e) {
        return kzip::ZipResult::failure(e.what());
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
    return kzip::ZipWriter(Options).write(ArchiveName, Files, Progress, Stop);
}

} // namespace AccountBackup
