#pragma once
// Where the client's single-instance guard keeps its lock and socket for one client folder,
// and whether a client runs on that folder. The lock is the client folder itself: the guard
// (kavio5) holds flock on a descriptor of the folder for its whole life, so every start and
// every backup program finds it from any session (ssh, su, cron, another desktop), whatever
// is removed, replaced or left in the folder meanwhile, and a read-only folder locks as well.
// The socket, through which a later start of the same session hands its parameter over, lies
// in a folder only the user can enter, named after the client folder, so clients of different
// folders never meet.
#include "UniqueFd.h"

#include <string>

struct InstancePlaces {
    // A file the guard once locked in the client folder instead of the folder; folders and
    // backups made then may still hold one. It means nothing now, and the guard removes it.
    // Its name begins with a dot, so no backup packs it and no restore writes it.
    static constexpr const char* OldLockName = ".instance.lock";

    std::string Folder;     // the per-user folder holding the socket
    std::string LockFolder; // the client folder, held with flock while the first instance runs
    std::string SocketFile; // the first instance's listening socket

    // The guard's places for a client folder, creating the per-user folder when needed.
    // Empty Folder (and Error set) when no safe folder could be had.
    static InstancePlaces For(const std::string& AppFolder, std::string& Error);

    // A descriptor of the client folder to hold the instance lock on (flock); invalid, with
    // errno set, when the folder cannot be opened. Each call is a lock of its own: flock
    // belongs to the open descriptor, so a look from the guard's own process sees it too.
    static win32::UniqueFd OpenLock(const std::string& AppFolder);

    // True while a client holds the instance lock of the folder, whatever session started it.
    // The look takes nothing a starting client would wait for long: it holds a shared lock
    // for one system call.
    static bool ClientRuns(const std::string& AppFolder);
};
