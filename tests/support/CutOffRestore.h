#pragma once
// A restore cut off as a crash would cut it off, in a child process, and the folder trees to
// compare afterwards. For the tests of programs that link the account backup.
#include "AccountBackup.h"
#include "AccountRestore.h"
#include "RestoreCommit.h"
#include "TempDir.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kavio::test {

// Every file and folder below a folder by relative path: a file maps to its bytes, a folder
// ("name/") and a link ("name@") to nothing.
using FolderTree = std::map<std::string, std::string>;

inline FolderTree ReadTree(const std::filesystem::path& Root) {
    FolderTree Tree;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Root)) {
        std::string Name = std::filesystem::relative(Entry.path(), Root).string();
        if (Entry.is_symlink())
            Tree[Name + "@"];
        else if (Entry.is_directory())
            Tree[Name + "/"];
        else
            Tree[Name] = readFile(Entry.path());
    }
    return Tree;
}

inline void WriteTree(const std::filesystem::path& Root, const FolderTree& Tree) {
    for (const auto& [Name, Bytes] : Tree) {
        if (Name.back() == '/') {
            std::filesystem::create_directories(Root / Name);
        } else {
            std::filesystem::create_directories((Root / Name).parent_path());
            writeFile(Root / Name, Bytes);
        }
    }
}

// The tree Over laid over Base: what a restore of Over's files into Base leaves.
inline FolderTree Overlay(FolderTree Base, const FolderTree& Over) {
    for (const auto& [Name, Bytes] : Over)
        Base[Name] = Bytes;
    return Base;
}

// Backs the account files of Tree up into Archive, from a folder of its own.
inline void BackUpTree(const FolderTree& Tree, const std::string& Archive) {
    TempDir From;
    WriteTree(From.path(), Tree);
    TKWFileFinder Finder;
    kzip::ZipResult Result = AccountBackup::Run(Finder, From.folder(), Archive, true, {});
    if (!Result.ok)
        throw std::runtime_error(Result.error);
}

// Leaves in Root the staging folder of a restore that cannot be finished (its journal cannot
// be read) and returns its path.
inline std::filesystem::path LeaveUnfinishableRestore(const std::filesystem::path& Root) {
    const std::filesystem::path Staging = Root / (std::string(RestoreCommit::StagingPrefix) + "000000");
    std::filesystem::create_directory(Staging);
    writeFile(Staging / RestoreJournal::FileName, "not a journal\n");
    return Staging;
}

// Work that tells of each change it makes on disk.
using ChangingWork = std::function<void(const RestoreCommit::Checkpoint&)>;

inline ChangingWork RestoreWork(const std::string& Root, const std::string& Archive) {
    return [=](const RestoreCommit::Checkpoint& AfterChange) {
        AccountRestore::Run(Root, Archive, {}, nullptr, {}, AfterChange);
    };
}

inline ChangingWork FinishWork(const std::string& Root) {
    return [=](const RestoreCommit::Checkpoint& AfterChange) {
        RestoreCommit::FinishInterrupted(Root, AfterChange);
    };
}

// Runs the work in a child process that ends at once after its Step-th change (from 1), as a
// crash there would. True when it ended there; false when the work was done before.
inline bool EndedAtChange(const ChangingWork& Work, int Step) {
    constexpr int EndedStatus = 77;
    pid_t Child = ::fork();
    if (Child == 0) {
        int Changes = 0;
        Work([&] {
            if (++Changes == Step)
                ::_exit(EndedStatus);
        });
        ::_exit(0);
    }
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return WIFEXITED(Status) && WEXITSTATUS(Status) == EndedStatus;
}

// Runs the work in a child process killed with SIGKILL once it told of Changes changes: the
// kill lands wherever the child has got to by then.
inline void KilledAfterChanges(const ChangingWork& Work, int Changes) {
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        throw std::runtime_error("pipe");
    pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        Work([&] {
            char Told = 1;
            if (::write(Pipe[1], &Told, 1) != 1)
                ::_exit(1);
        });
        ::_exit(0);
    }
    ::close(Pipe[1]);
    char Told;
    for (int Seen = 0; Seen < Changes && ::read(Pipe[0], &Told, 1) == 1;)
        ++Seen;
    ::kill(Child, SIGKILL);
    ::waitpid(Child, nullptr, 0);
    ::close(Pipe[0]);
}

} // namespace kavio::test
