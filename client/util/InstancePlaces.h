#pragma once
// Where the client's single-instance guard keeps its lock file and socket for one client
// folder, and whether a client runs on that folder. The lock lies in the client folder
// itself, so every start and every backup program finds it from any session (ssh, su, cron,
// another desktop); the guard (kavio5) holds it with flock for its whole life. The socket,
// through which a later start of the same session hands its parameter over, lies in a folder
// only the user can enter, named after the client folder, so clients of different folders
// never meet.
#include <string>

struct InstancePlaces {
    // The lock's name in the client folder; it begins with a dot, so no backup packs it and no
    // restore writes it.
    static constexpr const char* LockName = ".instance.lock";

    std::string Folder;     // the per-user folder holding the socket
    std::string LockFile;   // in the client folder, held with flock while the first instance runs
    std::string SocketFile; // the first instance's listening socket

    // The guard's files for a client folder, creating the client folder and the per-user
    // folder when needed. Empty Folder (and Error set) when no safe folder could be had.
    static InstancePlaces For(const std::string& AppFolder, std::string& Error);

    // True while a client holds the instance lock of the folder, whatever session started it.
    // The look takes nothing a starting client would wait for long: it holds a shared lock
    // for one system call.
    static bool ClientRuns(const std::string& AppFolder);
};
