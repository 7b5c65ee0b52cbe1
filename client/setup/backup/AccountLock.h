#pragma once
// One backup or restore at a time per client folder. The account's lock is a file in the
// client folder, held with flock from a backup's or restore's first check to its last move,
// and by the client's start while it reads the account. Its name begins with a dot, so no
// backup packs it and no restore writes it; nothing removes it.
#include "UniqueFd.h"

#include <string>

class AccountLock {
public:
    static constexpr const char* FileName = ".account.lock";

    // Whether a client running on the folder refuses the lock. The backup program leaves a
    // running client's folder alone: the client writes its own files back when it ends, over
    // whatever was restored. The client's own backup window works on its own folder.
    enum class RunningClient { Allowed, Refused };

    enum class State {
        Held,
        Busy,       // another backup or restore, or the client's start, holds it
        ClientRuns, // refused: a client runs on the folder
        Failed,     // the lock file could not be opened or locked
        Released,   // held, then let go by Release
    };

    // Takes the lock of the account in Folder without waiting. The running client is looked
    // for under the lock, so a client starting meanwhile finds the account held and ends.
    static AccountLock Take(const std::string& Folder, RunningClient Client = RunningClient::Allowed);

    // What the user is told when a client runs on Folder and Client refuses it; empty when
    // none runs there or it is allowed. Looked at without taking the account's lock.
    static std::string ClientRefusal(const std::string& Folder, RunningClient Client);

    // Lets the lock go before the object ends, so that a box shown next does not keep a
    // start, backup or restore meanwhile from the account.
    void Release();

    bool Held() const { return State_ == State::Held; }
    State state() const { return State_; }
    const std::string& Folder() const { return Folder_; }
    // What the user is told when it is not held: what runs, and what to do.
    const std::string& Error() const { return Error_; }

private:
    win32::UniqueFd Fd_;
    State State_ = State::Failed;
    std::string Folder_;
    std::string Error_;
};
