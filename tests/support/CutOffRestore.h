#pragma once
// A restore cut off as a crash would cut it off, in a child process, and the folder trees to
// compare afterwards. For the tests of programs that link the account backup.
#include "AccountBackup.h"
#include "AccountLock.h"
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
// ("name/") and a link ("name@") to nothing. The account's lock, no account file, is left out.
using FolderTree = std::map<std::string, std::string>;

inline FolderTree ReadTree(const std::filesystem::path& Root) {
    FolderTree Tree;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(Root)) {
        std::string Name = std::filesystem::relative(Entry.path(), Root).string();
        if (Name == AccountLock::FileName)
            continue;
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

// Runs the work in a child process that stops after its Step-th change until it is let go: a
// backup or restore caught in the middle, alive and holding what it holds. Let go and waited
// for when the object goes, at the latest.
class PausedWork {
public:
    PausedWork(const ChangingWork& Work, int Step) {
        int Told[2], Go[2];
        if (::pipe(Told) != 0 || ::pipe(Go) != 0)
            throw std::runtime_error("pipe");
        Child_ = ::fork();
        if (Child_ == 0) {
            ::close(Told[0]);
            ::close(Go[1]);
            int Changes = 0;
            Work([&] {
                if (++Changes != Step)
                    return;
                char Byte = 1;
                if (::write(Told[1], &Byte, 1) != 1)
                    ::_exit(1);
                // Going on when the parent closes its end.
                while (::read(Go[0], &Byte, 1) > 0) {
                }
            });
            ::_exit(0);
        }
        ::close(Told[1]);
        ::close(Go[0]);
        Go_ = Go[1];
        char Byte;
        // Nothing comes when the work ended before its Step-th change.
        Paused_ = ::read(Told[0], &Byte, 1) == 1;
        ::close(Told[0]);
    }
    ~PausedWork() { LetGo(); }
    PausedWork(const PausedWork&) = delete;
    PausedWork& operator=(const PausedWork&) = delete;

    bool Paused() const { return Paused_; }

    // Lets the work go on and waits until the child has ended.
    void LetGo() {
        if (Child_ <= 0)
            return;
        ::close(Go_);
        ::waitpid(Child_, nullptr, 0);
        Child_ = -1;
    }

private:
    pid_t Child_ = -1;
    int Go_ = -1;
    bool Paused_ = false;
};

} // namespace kavio::test
