#pragma once
// The single-instance guard: one client per client folder. The first start holds the lock of
// the client folder for its whole life and listens on a local socket; a later start on the
// same folder hands its first command-line parameter to the running client and ends. Where
// both are: InstancePlaces.
#include "InstancePlaces.h"
#include "UniqueFd.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

class KAVInstanceManager : public QObject {
    Q_OBJECT
public:
    // How long a second start tries in all to reach the running client.
    static constexpr int HandOverTimeoutMs = 5000;
    // A client of this session listens a moment after it took the lock; a running client
    // with nobody listening in this session for this long was started in another session.
    static constexpr int SocketWaitMs = 1000;
    // Longest parameter handed over; a longer one is cut.
    static constexpr std::size_t MaxParamBytes = 4096;
    // A later start that connects but does not finish its request in this time is dropped.
    static constexpr int RequestTimeoutMs = HandOverTimeoutMs;

    enum class Outcome {
        FirstInstance, // this process runs the client; Guard holds the lock
        HandedOver,    // the running client took the parameter: end with status 0
        NoAnswer,      // a client of this session runs but did not answer in time: end
        OtherSession,  // a client started in another session runs: end without starting
        Failed,        // the guard's lock or socket could not be set up: Error says why
    };

    struct Claim {
        Outcome Result = Outcome::Failed;
        std::unique_ptr<KAVInstanceManager> Guard;
        std::string Error;
        // Why the client folder itself could not be made or opened (an errno value), else 0.
        int FolderError = 0;
    };

    // Runs before the application object exists: makes the client folder when missing, takes
    // its lock and opens the listening socket, or hands Param to the client already running
    // there. A folder the user cannot write is locked all the same.
    static Claim Start(const std::string& appFolder, const std::string& param,
                       int timeoutMs = HandOverTimeoutMs);

    ~KAVInstanceManager() override;
    KAVInstanceManager(const KAVInstanceManager&) = delete;
    KAVInstanceManager& operator=(const KAVInstanceManager&) = delete;

    // Starts answering later starts on the Qt loop; needs the application object.
    bool Serve(int requestTimeoutMs = RequestTimeoutMs);

    // The guard that serves in this process, or null.
    static KAVInstanceManager* Running();

    // Raised when a later start handed its parameter over; the main window sets it.
    std::function<void()> OnInstance;

    const InstancePlaces& Places() const { return places_; }
    // The descriptor of the client folder the lock is held on: the folder the client writes into.
    int LockedFolder() const { return lock_.Folder.get(); }

private:
    KAVInstanceManager(InstancePlaces::Lock lock, win32::UniqueFd listener, InstancePlaces places);
    void acceptConnections();
    void raiseInstance();

    InstancePlaces::Lock lock_;
    win32::UniqueFd listenFd_;
    InstancePlaces places_;
    std::unique_ptr<QSocketNotifier> listener_; // watches listenFd_ once Serve() ran
    int requestTimeoutMs_ = RequestTimeoutMs;
};
