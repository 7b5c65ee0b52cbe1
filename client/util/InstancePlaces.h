#pragma once
// Where the client's single-instance guard keeps its lock file and socket for one client
// folder, and whether a client runs on that folder. Both files live in a folder only the user
// can enter and are named after the client folder, so clients of different folders never meet.
// The guard (kavio5) holds the lock file with flock for its whole life; the backup program
// looks at it to leave a running client's folder alone.
#include <string>

struct InstancePlaces {
    std::string Folder;     // the per-user folder holding both
    std::string LockFile;   // held with flock while the first instance runs
    std::string SocketFile; // the first instance's listening socket

    // The guard's files for a client folder, creating the per-user folder when needed.
    // Empty Folder (and Error set) when no safe folder could be had.
    static InstancePlaces For(const std::string& AppFolder, std::string& Error);

    // True while a client holds the instance lock of the folder. The look takes nothing a
    // starting client would wait for long: it holds a shared lock for one system call.
    static bool ClientRuns(const std::string& AppFolder);
};
