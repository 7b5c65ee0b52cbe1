/*
 * Takes an account's lock by opening a lock file in the client folder and placing a non-blocking
 * exclusive flock on it. The returned object keeps the descriptor for as long as the lock is held.
 * Take records the outcome as a state and a message for the user. ClientRefusal is asked both when
 * the lock is got and when it is busy, so a running client is reported ahead of a plain busy lock.
 */
#include "AccountLock.h"

#include "InstancePlaces.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

namespace {

std::string BusyText(const std::string& Folder) {
    return "Another backup or restore of the account in " + Folder +
           " is running. Wait until it has finished, then try again.";
}

std::string ClientRunsText(const std::string& Folder) {
    return "KAVIO is running on the account in " + Folder +
           ": close KAVIO first, then back up or restore the account.";
}

} // namespace

std::string AccountLock::ClientRefusal(const std::string& Folder, RunningClient Client) {
    return Client == RunningClient::Refused && InstancePlaces::ClientRuns(Folder) ? ClientRunsText(Folder)
                                                                                  : std::string();
}

void AccountLock::Release() {
    // Closing the descriptor drops the flock; a lock never held keeps its Busy, ClientRuns or
    // Failed state.
    Fd_.reset();
    if (State_ == State::Held)
        State_ = State::Released;
}

AccountLock AccountLock::Take(const std::string& Folder, RunningClient Client) {
    AccountLock Lock;
    Lock.Folder_ = Folder;
    if (Folder.empty()) {
        Lock.Error_ = "No folder was given for the account.";
        return Lock;
    }
    // A slash is added only when Folder lacks one: "/a" and "/a/" both give "/a/.account.lock".
    const std::string Path = Folder + (Folder.back() == '/' ? "" : "/") + FileName;
    Lock.Fd_.reset(::open(Path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    int Rc = -1;
    if (Lock.Fd_) {
        // Only a signal retries; a busy lock ends the loop at once, since LOCK_NB never waits.
        while ((Rc = ::flock(Lock.Fd_.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
    }
    // errno is read here, before ClientRefusal's calls can change it; a failed open leaves Rc at
    // -1 with the open's errno.
    const int Error = Rc == 0 ? 0 : errno;
    // Looked at under the lock, and when it is busy: the client's start or the client's own
    // backup window may hold it.
    if (Rc == 0 || Error == EWOULDBLOCK)
        if (std::string Refusal = ClientRefusal(Folder, Client); !Refusal.empty()) {
            Lock.Fd_.reset();
            Lock.State_ = State::ClientRuns;
            Lock.Error_ = std::move(Refusal);
            return Lock;
        }
    if (Rc != 0) {
        Lock.Fd_.reset();
        if (Error == EWOULDBLOCK) {
            Lock.State_ = State::Busy;
            Lock.Error_ = BusyText(Folder);
        } else {
            Lock.Error_ = "The account in " + Folder + " could not be locked: " + std::strerror(Error);
        }
        return Lock;
    }
    Lock.State_ = State::Held;
    return Lock;
}
