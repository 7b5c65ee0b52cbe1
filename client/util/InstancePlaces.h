#pragma once
// Where the client's single-instance guard keeps its lock and socket for one client folder,
// and whether a client runs on that folder. The lock is the client folder itself: the guard
// (kavio5) holds flock on a descriptor of the folder for its whole life, so every start and
// every backup program finds it from any session (ssh, su, cron, another desktop), whatever
// is removed, replaced or left in the folder meanwhile, and a read-only folder locks as well.
// Where the folder cannot be locked so (NFS takes flock as a whole-file lock, which a folder
// cannot have), the guard locks a file in it, and a mark outside it that nothing done in the
// folder can remove.
// The socket, through which a later start of the same session hands its parameter over, lies
// in a folder only the user can enter, named after the client folder's identity, so clients of
// different folders never meet, and one folder reached by another path is the same.
// The per-user folder in /tmp is the user's only when they own it; one found open to others is
// closed again, and of what lies in it only the user's own files are taken for marks: another
// user may have left files there while it stood open.
#include "UniqueFd.h"

#include <string>
#include <utility>

struct InstancePlaces {
    // A file the guard once locked in the client folder instead of the folder; folders and
    // backups made then may still hold one. It means nothing now, and the guard removes it.
    // Its name begins with a dot, so no backup packs it and no restore writes it.
    static constexpr const char* OldLockName = ".instance.lock";
    // The file locked in the client folder where the folder cannot be locked; a dot name too.
    static constexpr const char* LockFileName = ".kavio5.lock";

    std::string Folder;     // the per-user folder holding the socket
    std::string LockFolder; // the client folder, held with flock while the first instance runs
    std::string SocketFile; // the first instance's listening socket, by its path, to be named
    std::string SocketName; // its name in Folder
    // Folder, open as it was found the user's own. The socket is bound, reached and removed
    // through it, so it lies in that folder whatever the path now leads to, and however long
    // the path (a socket's address holds 107 bytes) is.
    win32::UniqueFd FolderFd;

    // The address to bind or connect the socket at: a short path through FolderFd.
    std::string SocketAddress() const;

    // The instance lock of one client folder, held while the object lives.
    struct Lock {
        explicit Lock(win32::UniqueFd folder = {}) : Folder(std::move(folder)) {}
        Lock(Lock&&) noexcept = default;
        Lock& operator=(Lock&&) = delete;
        ~Lock() { Release(); }

        // Lets the lock go, removing the lock file and mark it held first, while still held: a
        // start that locked one of them meanwhile finds it gone and tries the new one.
        void Release();

        win32::UniqueFd Folder;     // the client folder: locked itself, or holding File
        win32::UniqueFd File;       // LockFileName in it, locked where the folder cannot be
        win32::UniqueFd Mark;       // beside File: the per-user mark of the folder, outside it
        win32::UniqueFd MarkFolder; // the per-user folder holding Mark
        std::string MarkName;
    };

    // flock as every lock and look here calls it; a test puts a refusing one in its place.
    using FlockCall = int (*)(int Fd, int Operation);
    static FlockCall Flock;

    // Where the per-user folders shared by every session of this machine lie (/tmp); a test puts
    // a folder of its own in place.
    static const char* MachineTemp;

    // The guard's places for a client folder: the session's runtime folder (XDG_RUNTIME_DIR)
    // when it is the user's alone, else the per-user folder of this machine, created when
    // needed. Empty Folder (and Error set, saying what to do) when no safe folder could be had.
    static InstancePlaces For(const std::string& AppFolder, std::string& Error);

    // A descriptor of the client folder to hold the instance lock on (flock); invalid, with
    // errno set, when the folder cannot be opened. Each call is a lock of its own: flock
    // belongs to the open descriptor, so a look from the guard's own process sees it too.
    static win32::UniqueFd OpenLock(const std::string& AppFolder);

    // Takes the instance lock of the folder opened in Held.Folder without waiting: 0 when held
    // now, EWOULDBLOCK when a client holds it, another errno value when it cannot be taken.
    // Where the folder refuses flock (EBADF, ENOLCK, EINVAL), the lock file and the mark are
    // taken instead; a folder that cannot take the lock file (read-only) is held by the mark.
    static int TryLock(Lock& Held);

    // True while a client holds the instance lock of the folder, whatever session started it
    // and whatever was done to the files in the folder meanwhile. The look takes nothing a
    // starting client would wait for long: it holds a shared lock for one system call.
    static bool ClientRuns(const std::string& AppFolder);
};
