#include "KAVInstanceManager.h"
#include "AccountLock.h"
#include "OwnMountNamespace.h"
#include "QtTestEnvironment.h"
#include "RefusedFiles.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <grp.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using kavio::test::TempDir;
using ::testing::AllOf;
using ::testing::HasSubstr;
using Outcome = KAVInstanceManager::Outcome;
using namespace std::chrono_literals;

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QCoreApplication>);

void pump(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Turns the loop until the condition holds; false when it still does not after a long while.
bool pumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A later start, made on another thread while this one serves the running instance.
KAVInstanceManager::Claim startElsewhere(const std::string& folder, const std::string& param,
                                         int timeoutMs = KAVInstanceManager::HandOverTimeoutMs) {
    QThread* mainThread = QCoreApplication::instance()->thread();
    auto later = std::async(std::launch::async, [&] {
        KAVInstanceManager::Claim claim = KAVInstanceManager::Start(folder, param, timeoutMs);
        if (claim.Guard)
            claim.Guard->moveToThread(mainThread);
        return claim;
    });
    while (later.wait_for(5ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return later.get();
}

std::size_t openFiles() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

int unixSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    return addr;
}

int connectTo(const std::string& path) {
    const int fd = unixSocket();
    const sockaddr_un addr = addressOf(path);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    return fd;
}

// A request's header: the parameter's length, high byte first.
std::string header(std::size_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

// Everything the running client sent before closing, the loop turning meanwhile; nothing when
// it still holds the connection open after a long while.
std::optional<std::string> replyUntilClosed(int fd) {
    std::string reply;
    bool closed = false;
    const bool done = pumpUntil([&] {
        char byte = 0;
        const ssize_t r = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        if (r == 1)
            reply += byte;
        closed = r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR);
        return closed;
    });
    return done ? std::optional(reply) : std::nullopt;
}

// Folders that refuse flock with this errno, as NFS refuses an exclusive one on a folder opened
// for reading (EBADF; a shared one passes) or has no lock for a folder at all; files lock as ever.
class FolderFlockRefused {
public:
    explicit FolderFlockRefused(int error) {
        refusal_ = error;
        InstancePlaces::Flock = &refuse;
    }
    ~FolderFlockRefused() { InstancePlaces::Flock = ::flock; }
    FolderFlockRefused(const FolderFlockRefused&) = delete;
    FolderFlockRefused& operator=(const FolderFlockRefused&) = delete;

private:
    static int refuse(int fd, int operation) {
        struct stat st {};
        const bool refused = (operation & LOCK_EX) != 0 || ((operation & LOCK_SH) != 0 && refusal_ != EBADF);
        if (refused && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            errno = refusal_;
            return -1;
        }
        return ::flock(fd, operation);
    }
    static inline int refusal_ = 0;
};

// Whether the file is locked by someone else.
bool lockedByAnother(const std::string& file) {
    const win32::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    return fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// The id of a user other than the one the tests run as (root); its group has the same number.
constexpr uid_t OtherUser = 65534;

// The per-user folders of this machine in a folder of the test's own.
class MachineTempIn {
public:
    explicit MachineTempIn(const std::filesystem::path& dir)
        : path_(dir.string()), old_(InstancePlaces::MachineTemp) {
        InstancePlaces::MachineTemp = path_.c_str();
    }
    explicit MachineTempIn(const TempDir& dir) : MachineTempIn(dir.path()) {}
    ~MachineTempIn() { InstancePlaces::MachineTemp = old_; }
    MachineTempIn(const MachineTempIn&) = delete;
    MachineTempIn& operator=(const MachineTempIn&) = delete;
    std::string UserFolder() const { return path_ + "/kavio-" + std::to_string(::geteuid()); }

private:
    std::string path_;
    const char* old_;
};

// Another user's process that has put things into a folder open to all: optionally a file it
// holds locked, and a socket that answers every request as a running client would. It ends with
// the object.
class Intruder {
public:
    Intruder(const std::string& folder, const std::string& lockedFile, const std::string& socketName) {
        int ready[2];
        int heard[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(heard, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        pid_ = ::fork();
        if (pid_ == 0)
            run(dir, lockedFile, socketName, ready[1], heard[1]);
        ::close(dir);
        ::close(ready[1]);
        ::close(heard[1]);
        char byte = 0;
        ready_ = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        heard_ = win32::UniqueFd(heard[0]);
    }
    ~Intruder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Intruder(const Intruder&) = delete;
    Intruder& operator=(const Intruder&) = delete;

    // Whether it is in place, as the other user.
    bool Ready() const { return ready_; }
    // Whether a request reached its socket.
    bool Heard() const {
        char byte = 0;
        return ::read(heard_.get(), &byte, 1) == 1;
    }

private:
    [[noreturn]] static void run(int dir, const std::string& lockedFile, const std::string& socketName,
                                 int ready, int heard) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (dir < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(OtherUser) != 0 || ::setuid(OtherUser) != 0 ||
            ::fchdir(dir) != 0)
            ::_exit(1);
        if (!lockedFile.empty()) {
            const int fd = ::openat(dir, lockedFile.c_str(), O_RDWR | O_CREAT, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(1);
        }
        // Bound by its name in the folder it stands in: the folders above need not let it pass.
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = addressOf(socketName);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener, 4) != 0)
            ::_exit(1);
        if (::write(ready, "r", 1) != 1)
            ::_exit(1);
        for (;;) {
            const int fd = ::accept(listener, nullptr, nullptr);
            char request[64];
            if (fd >= 0 && ::read(fd, request, sizeof request) > 0) {
                [[maybe_unused]] const ssize_t told = ::write(heard, "h", 1);
                ::send(fd, "1", 1, MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    pid_t pid_ = -1;
    bool ready_ = false;
    win32::UniqueFd heard_;
};

class KAVInstanceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadRuntime_ = old != nullptr;
        oldRuntime_ = old ? old : "";
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadRuntime_)
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    InstancePlaces places(const std::string& folder) {
        std::string error;
        InstancePlaces p = InstancePlaces::For(folder, error);
        EXPECT_FALSE(p.Folder.empty()) << error;
        return p;
    }

    std::unique_ptr<KAVInstanceManager>
    firstInstance(const std::string& folder, int requestTimeoutMs = KAVInstanceManager::RequestTimeoutMs) {
        KAVInstanceManager::Claim claim = KAVInstanceManager::Start(folder, "");
        EXPECT_EQ(claim.Result, Outcome::FirstInstance) << claim.Error;
        if (claim.Guard) {
            EXPECT_TRUE(claim.Guard->Serve(requestTimeoutMs));
        }
        return std::move(claim.Guard);
    }

    // The client of another session is seen running: by the backup program's look (under the
    // account's lock, as a restore takes it) and by a start here, which does not run beside it.
    void expectRunningSeenFromThisSession() {
        EXPECT_TRUE(InstancePlaces::ClientRuns(client_.folder()));
        const AccountLock restore = AccountLock::Take(client_.folder(), AccountLock::RunningClient::Refused);
        EXPECT_EQ(restore.state(), AccountLock::State::ClientRuns) << restore.Error();
        const KAVInstanceManager::Claim later = KAVInstanceManager::Start(client_.folder(), "x", 300);
        EXPECT_EQ(later.Result, Outcome::OtherSession);
        EXPECT_FALSE(later.Guard);
    }

    TempDir runtime_; // mode 0700, as a runtime folder must be
    TempDir client_;
    // Starts without a runtime folder use a per-user folder of the test's, not the machine's.
    TempDir machineTemp_;
    MachineTempIn machine_{machineTemp_};
    std::string oldRuntime_;
    bool hadRuntime_ = false;
};

TEST_F(KAVInstanceManagerTest, PlacesAreNamedAfterTheClientFolder) {
    TempDir other;
    const InstancePlaces a = places(client_.folder());
    EXPECT_EQ(a.Folder, runtime_.path().string());
    EXPECT_EQ(places(client_.path().string()).SocketFile, a.SocketFile); // with or without the "/"
    EXPECT_NE(places(other.folder()).SocketFile, a.SocketFile);
    EXPECT_EQ(a.LockFolder, client_.folder()) << "found from any session";
}

// A client started in another session (ssh, su, cron, another desktop) has another runtime
// folder, or none: it is still seen running, and a start here does not run beside it.
TEST_F(KAVInstanceManagerTest, AClientOfAnotherSessionIsSeenAndNotJoined) {
    auto guard = firstInstance(client_.folder());
    ASSERT_TRUE(guard);
    TempDir otherRuntime;
    for (const char* runtime : {otherRuntime.path().c_str(), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(runtime ? "another runtime folder" : "no runtime folder");
        if (runtime)
            ::setenv("XDG_RUNTIME_DIR", runtime, 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        expectRunningSeenFromThisSession();
    }
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    guard.reset();
    EXPECT_FALSE(InstancePlaces::ClientRuns(client_.folder()));
}

TEST_F(KAVInstanceManagerTest, TheGuardMakesANewClientFolder) {
    const std::string fresh = client_.file("new") + "/kavio/";
    auto guard = firstInstance(fresh);
    ASSERT_TRUE(guard);
    struct stat st {};
    ASSERT_EQ(::lstat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(InstancePlaces::ClientRuns(fresh));
}

TEST_F(KAVInstanceManagerTest, AnOpenRuntimeFolderIsNotUsed) {
    ASSERT_EQ(::chmod(runtime_.path().c_str(), 0755), 0);
    const InstancePlaces p = places(client_.folder());
    EXPECT_EQ(p.Folder, machine_.UserFolder());
    struct stat st {};
    ASSERT_EQ(::lstat(p.Folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// However deep the per-user folder lies (a socket's address holds 107 bytes), the first start
// listens in it and a later one hands over.
TEST_F(KAVInstanceManagerTest, AFolderDeeperThanASocketAddressHoldsServes) {
    for (const bool runtime : {true, false}) {
        SCOPED_TRACE(runtime ? "the runtime folder" : "the machine's per-user folder");
        TempDir base;
        std::filesystem::path deep = base.path();
        for (int i = 0; i < 3; ++i)
            deep /= std::string(40, 'd');
        std::filesystem::create_directories(deep);
        ASSERT_EQ(::chmod(deep.c_str(), 0700), 0);
        const MachineTempIn machine(runtime ? machineTemp_.path() : deep);
        if (runtime)
            ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        const InstancePlaces p = places(client_.folder());
        EXPECT_EQ(p.Folder, runtime ? deep.string() : machine.UserFolder());
        EXPECT_GE(p.SocketFile.size(), sizeof(sockaddr_un{}.sun_path));

        auto guard = firstInstance(client_.folder());
        ASSERT_TRUE(guard);
        EXPECT_TRUE(std::filesystem::is_socket(p.SocketFile));
        EXPECT_EQ(startElsewhere(client_.folder(), "x").Result, Outcome::HandedOver);
        guard.reset();
        EXPECT_FALSE(std::filesystem::exists(p.SocketFile));
    }
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
}

// Whatever lies at the socket's name that is not a listening socket is taken out of the way; what
// cannot be is named, with what to do.
TEST_F(KAVInstanceManagerTest, WhatLiesAtTheSocketsNameIsTakenAwayOrNamed) {
    const InstancePlaces p = places(client_.folder());
    const std::string inside = p.SocketFile + "/left";
    const struct {
        const char* what;
        bool folder;
        bool full;
    } cases[] = {
        {"a file", false, false}, {"an empty folder", true, false}, {"a folder with a file", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder) {
            ASSERT_EQ(::mkdir(p.SocketFile.c_str(), 0700), 0);
        }
        if (!c.folder || c.full)
            kavio::test::writeFile(c.folder ? inside : p.SocketFile, "left here");
        KAVInstanceManager::Claim claim = KAVInstanceManager::Start(client_.folder(), "");
        EXPECT_EQ(claim.Result, c.full ? Outcome::Failed : Outcome::FirstInstance) << claim.Error;
        if (c.full) {
            EXPECT_THAT(claim.Error, HasSubstr(p.SocketFile + " is in the way of the instance socket"));
        } else {
            EXPECT_TRUE(std::filesystem::is_socket(p.SocketFile));
        }
        claim.Guard.reset();
        std::filesystem::remove_all(p.SocketFile);
    }
}

TEST_F(KAVInstanceManagerTest, LaterStartHandsOverAndRaisesTheInstanceEvent) {
    auto guard = firstInstance(client_.folder());
    ASSERT_TRUE(guard);
    EXPECT_EQ(KAVInstanceManager::Running(), guard.get());
    int raised = 0;
    guard->OnInstance = [&] { ++raised; };

    for (const std::string& param : {std::string("/join room"), std::string(), std::string(100000, 'x')}) {
        SCOPED_TRACE(param.size());
        const int before = raised;
        const KAVInstanceManager::Claim later = startElsewhere(client_.folder(), param);
        EXPECT_EQ(later.Result, Outcome::HandedOver) << later.Error;
        EXPECT_FALSE(later.Guard);
        pump(20ms);
        EXPECT_EQ(raised, before + 1);
    }
}

TEST_F(KAVInstanceManagerTest, WithoutAnEventTheRunningInstanceStillAnswers) {
    auto guard = firstInstance(client_.folder());
    ASSERT_TRUE(guard);
    EXPECT_EQ(startElsewhere(client_.folder(), "x").Result, Outcome::HandedOver);
}

// A client holds the lock and nobody listens in this session: one of another session, told
// once this session's client would long have opened its socket, not after the whole hand-over
// time. One that listens but does not answer is waited for until the time is up.
TEST_F(KAVInstanceManagerTest, LaterStartWithoutAnswerEndsInTime) {
    const InstancePlaces p = places(client_.folder());
    const win32::UniqueFd lock = InstancePlaces::OpenLock(client_.folder());
    ASSERT_TRUE(lock);
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);

    using std::chrono::milliseconds;
    const struct {
        bool listening;
        int timeoutMs;
        Outcome result;
        milliseconds atLeast;
        milliseconds below;
    } cases[] = {
        {false, 300, Outcome::OtherSession, 290ms, 3s},
        {false, KAVInstanceManager::HandOverTimeoutMs, Outcome::OtherSession,
         milliseconds(KAVInstanceManager::SocketWaitMs - 10),
         milliseconds(KAVInstanceManager::HandOverTimeoutMs)},
        {true, 300, Outcome::NoAnswer, 290ms, 3s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.listening << " " << c.timeoutMs);
        const int listener = unixSocket();
        if (c.listening) {
            const sockaddr_un addr = addressOf(p.SocketAddress());
            ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
            ASSERT_EQ(::listen(listener, 4), 0);
        }
        const auto start = std::chrono::steady_clock::now();
        const KAVInstanceManager::Claim later = KAVInstanceManager::Start(client_.folder(), "x", c.timeoutMs);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(later.Result, c.result);
        EXPECT_FALSE(later.Guard);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.below);
        ::close(listener);
        ::unlink(p.SocketFile.c_str());
    }
}

// The lock is the folder: nothing done to the files in it loses the running client. Where the
// folder refuses flock (NFS), a lock file in it is locked instead, and removing or replacing that
// file loses the client just as little. A lock file earlier guards held is removed by the first
// start.
TEST_F(KAVInstanceManagerTest, TheRunningClientIsFoundWhateverIsDoneToItsFiles) {
    const std::string oldLock = client_.file(InstancePlaces::OldLockName);
    const std::string lockFile = client_.file(InstancePlaces::LockFileName);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a lock file made", [&] { kavio::test::writeFile(oldLock, ""); }},
        {"the lock files removed",
         [&] {
             std::filesystem::remove(oldLock);
             std::filesystem::remove(lockFile);
         }},
        {"empty files in their places",
         [&] {
             kavio::test::writeFile(oldLock, "");
             kavio::test::writeFile(lockFile, "");
         }},
        {"another file moved over the lock file",
         [&] {
             kavio::test::writeFile(client_.file("new"), "");
             std::filesystem::rename(client_.file("new"), lockFile);
         }},
        {"everything in the folder removed",
         [&] {
             for (const auto& entry : std::filesystem::directory_iterator(client_.path()))
                 std::filesystem::remove_all(entry.path());
         }},
    };
    for (const int refusal : {0, EBADF, ENOLCK, EINVAL}) {
        SCOPED_TRACE(refusal == 0 ? "the folder locks" : std::strerror(refusal));
        std::optional<FolderFlockRefused> refused;
        if (refusal != 0)
            refused.emplace(refusal);
        kavio::test::writeFile(oldLock, "");
        auto guard = firstInstance(client_.folder());
        ASSERT_TRUE(guard);
        EXPECT_FALSE(std::filesystem::exists(oldLock));
        EXPECT_EQ(lockedByAnother(lockFile), refusal != 0)
            << "the lock file is locked only where the folder is not";

        TempDir otherRuntime;
        ::setenv("XDG_RUNTIME_DIR", otherRuntime.path().c_str(), 1);
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(name);
            change();
            expectRunningSeenFromThisSession();
        }
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        EXPECT_EQ(startElsewhere(client_.folder(), "").Result, Outcome::HandedOver);
        guard.reset();
        EXPECT_FALSE(InstancePlaces::ClientRuns(client_.folder()));
        EXPECT_TRUE(firstInstance(client_.folder())) << "the lock is free again";
        EXPECT_FALSE(std::filesystem::exists(lockFile)) << "a guard leaves no lock file behind";
    }
}

// Where the folder refuses flock and the lock file cannot be had either (a read-only folder, or
// here a folder in its place), the client still runs, and is seen from every session.
TEST_F(KAVInstanceManagerTest, AFolderWithoutFlockOrLockFileIsStillLocked) {
    const FolderFlockRefused refused(EBADF);
    std::filesystem::create_directory(client_.file(InstancePlaces::LockFileName));
    auto guard = firstInstance(client_.folder());
    ASSERT_TRUE(guard);
    TempDir otherRuntime;
    ::setenv("XDG_RUNTIME_DIR", otherRuntime.path().c_str(), 1);
    expectRunningSeenFromThisSession();
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    guard.reset();
    EXPECT_FALSE(InstancePlaces::ClientRuns(client_.folder()));
}

// The same folder by another path (a link, a bind mount): a later start finds the running
// client and brings it to the front as one by the same path does.
TEST_F(KAVInstanceManagerTest, ALaterStartByAnotherPathToTheFolderHandsOver) {
    auto guard = firstInstance(client_.folder());
    ASSERT_TRUE(guard);
    TempDir paths;
    const std::string link = paths.file("link");
    std::filesystem::create_directory_symlink(client_.path(), link);
    EXPECT_EQ(places(link + "/").SocketFile, guard->Places().SocketFile);
    EXPECT_EQ(startElsewhere(link + "/", "by a link").Result, Outcome::HandedOver);

    // A bind mount, in a child of its own mount namespace, which goes with it.
    const std::string bound = paths.file("bound");
    std::filesystem::create_directory(bound);
    constexpr int cannotMount = 100;
    const pid_t child = ::fork();
    if (child == 0) {
        if (!kavio::test::OwnMountNamespace() ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(client_.path().c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(cannotMount);
        ::_exit(static_cast<int>(KAVInstanceManager::Start(bound + "/", "by a bind mount").Result));
    }
    int status = -1;
    ASSERT_TRUE(pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == cannotMount)
        GTEST_SKIP() << "no bind mount here";
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(Outcome::HandedOver));
}

// The per-user folder in /tmp left open to all: another user has put a mark of the client folder
// there, held locked, and a socket that takes every hand-over. Neither passes for the user's
// client: the start closes the folder, runs, and hands nothing over; the backup program's look
// does not see a client either.
TEST_F(KAVInstanceManagerTest, WhatAnotherUserLeftInTheOpenUserFolderIsNotTaken) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    TempDir temp;
    const MachineTempIn machine(temp);
    const FolderFlockRefused refused(EBADF); // the mark is taken only where the folder cannot be locked
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string folder = machine.UserFolder();
    const InstancePlaces p = places(client_.folder());
    ASSERT_EQ(p.Folder, folder);
    const std::string socketName = std::filesystem::path(p.SocketFile).filename();
    const std::string markName = socketName.substr(0, socketName.size() - 5) + ".lock"; // named alike
    const std::string mark = folder + "/" + markName;

    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const Intruder other(folder, markName, socketName);
    ASSERT_TRUE(other.Ready());
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0); // closed by hand, what was left still there
    EXPECT_FALSE(InstancePlaces::ClientRuns(client_.folder()));
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);

    auto guard = firstInstance(client_.folder());
    ASSERT_TRUE(guard);
    EXPECT_FALSE(other.Heard());
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "closed again";
    ASSERT_EQ(::lstat(mark.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid()) << "the mark is the user's own";
    EXPECT_TRUE(lockedByAnother(mark));
    EXPECT_TRUE(InstancePlaces::ClientRuns(client_.folder()));
    EXPECT_EQ(startElsewhere(client_.folder(), "x").Result, Outcome::HandedOver)
        << "to the user's own client";
    EXPECT_FALSE(other.Heard());
}

// The user's client runs (it holds the folder's lock), and the socket at its place is another
// user's: the parameter is not handed to it, and the start says a client runs elsewhere.
TEST_F(KAVInstanceManagerTest, NoHandOverToAPeerOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const InstancePlaces p = places(client_.folder());
    const win32::UniqueFd lock = InstancePlaces::OpenLock(client_.folder());
    ASSERT_TRUE(lock);
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::chmod(p.Folder.c_str(), 0777), 0); // as a per-user folder left open
    const Intruder other(p.Folder, "", std::filesystem::path(p.SocketFile).filename());
    ASSERT_TRUE(other.Ready());
    ASSERT_EQ(::chmod(p.Folder.c_str(), 0700), 0);

    const KAVInstanceManager::Claim later = KAVInstanceManager::Start(client_.folder(), "secret", 300);
    EXPECT_EQ(later.Result, Outcome::OtherSession);
    EXPECT_FALSE(later.Guard);
    EXPECT_FALSE(other.Heard());
}

// A per-user folder another user made first (its name is known to all) takes no mark; the client
// runs on its lock file where it has a runtime folder for the socket, and without one says why.
TEST_F(KAVInstanceManagerTest, NoMarkInAUserFolderAnotherUserOwns) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder another user's needs root";
    TempDir temp;
    const MachineTempIn machine(temp);
    const FolderFlockRefused refused(EBADF);
    const std::string folder = machine.UserFolder();
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chown(folder.c_str(), OtherUser, OtherUser), 0);

    for (const bool runtime : {true, false}) {
        SCOPED_TRACE(runtime ? "a runtime folder" : "no runtime folder");
        if (!runtime)
            ::unsetenv("XDG_RUNTIME_DIR");
        KAVInstanceManager::Claim claim = KAVInstanceManager::Start(client_.folder(), "");
        EXPECT_EQ(claim.Result, runtime ? Outcome::FirstInstance : Outcome::Failed) << claim.Error;
        EXPECT_EQ(claim.Guard != nullptr, runtime);
        if (claim.Guard)
            EXPECT_TRUE(lockedByAnother(client_.file(InstancePlaces::LockFileName)));
        else
            EXPECT_THAT(claim.Error, AllOf(HasSubstr(folder + " is not a folder of this user"),
                                           HasSubstr("set XDG_RUNTIME_DIR")));
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, OtherUser);
        EXPECT_EQ(st.st_mode & 07777, 0777u) << "left as it is";
    }
}

// A folder the user cannot write locks all the same: the client starts on it (and says what it
// cannot save). One that cannot be made is a failure that says why.
TEST_F(KAVInstanceManagerTest, AFolderThatCannotBeWrittenIsLockedAllTheSame) {
    const std::string missing = client_.file("new") + "/kavio/";
    kavio::test::RefusedFiles readOnly(EROFS);
    auto guard = firstInstance(client_.folder());
    ASSERT_TRUE(guard);
    EXPECT_TRUE(InstancePlaces::ClientRuns(client_.folder()));

    const KAVInstanceManager::Claim none = KAVInstanceManager::Start(missing, "");
    EXPECT_EQ(none.Result, Outcome::Failed);
    EXPECT_EQ(none.FolderError, EROFS) << none.Error;
    EXPECT_FALSE(none.Guard);
}

TEST_F(KAVInstanceManagerTest, StaleSocketAndFreedLockAreTakenOver) {
    const InstancePlaces p = places(client_.folder());
    // A socket file left by an instance that died: nothing listens behind it.
    const int dead = unixSocket();
    const sockaddr_un addr = addressOf(p.SocketAddress());
    ASSERT_EQ(::bind(dead, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(dead);

    auto guard = firstInstance(client_.folder());
    ASSERT_TRUE(guard);
    EXPECT_EQ(startElsewhere(client_.folder(), "a").Result, Outcome::HandedOver);

    guard.reset();
    EXPECT_EQ(KAVInstanceManager::Running(), nullptr);
    EXPECT_NE(::access(p.SocketFile.c_str(), F_OK), 0) << "the socket file goes with the guard";
    auto next = firstInstance(client_.folder());
    ASSERT_TRUE(next);
    EXPECT_EQ(startElsewhere(client_.folder(), "b").Result, Outcome::HandedOver);
}

// What the backup program looks at to leave a running client's folder alone.
TEST_F(KAVInstanceManagerTest, OthersSeeThatAClientRunsWhileTheGuardLives) {
    TempDir other;
    EXPECT_FALSE(InstancePlaces::ClientRuns(client_.folder()));
    auto guard = firstInstance(client_.folder());
    ASSERT_TRUE(guard);
    EXPECT_TRUE(InstancePlaces::ClientRuns(client_.folder()));
    EXPECT_TRUE(InstancePlaces::ClientRuns(client_.path().string()));
    EXPECT_FALSE(InstancePlaces::ClientRuns(other.folder()));
    EXPECT_EQ(startElsewhere(client_.folder(), "").Result, Outcome::HandedOver) << "the look holds nothing";
    guard.reset();
    EXPECT_FALSE(InstancePlaces::ClientRuns(client_.folder()));
}

TEST_F(KAVInstanceManagerTest, GuardGivesBackEveryFileItOpened) {
    pump(10ms);
    const std::size_t before = openFiles();
    {
        auto guard = firstInstance(client_.folder());
        ASSERT_TRUE(guard);
        EXPECT_GT(openFiles(), before);
    }
    pump(10ms);
    EXPECT_EQ(openFiles(), before);
}

TEST_F(KAVInstanceManagerTest, ClientsOfDifferentFoldersNeverMeet) {
    TempDir other;
    auto a = firstInstance(client_.folder());
    auto b = firstInstance(other.folder());
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

TEST_F(KAVInstanceManagerTest, OversizedOrUnfinishedRequestsAreDropped) {
    auto guard = firstInstance(client_.folder());
    ASSERT_TRUE(guard);
    int raised = 0;
    guard->OnInstance = [&] { ++raised; };
    const sockaddr_un addr = addressOf(guard->Places().SocketAddress());

    // A header claiming far more than a parameter may hold: the connection is closed unanswered.
    const int big = unixSocket();
    ASSERT_EQ(::connect(big, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    const unsigned char header[4] = {0x00, 0x10, 0x00, 0x00};
    ASSERT_EQ(::send(big, header, 4, MSG_NOSIGNAL), 4);
    // A sender that stops half-way must not hold up the loop or a well-behaved later start.
    const int stuck = unixSocket();
    ASSERT_EQ(::connect(stuck, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    const unsigned char partial[6] = {0x00, 0x00, 0x00, 0x09, 'a', 'b'};
    ASSERT_EQ(::send(stuck, partial, 6, MSG_NOSIGNAL), 6);

    EXPECT_EQ(startElsewhere(client_.folder(), "ok").Result, Outcome::HandedOver);
    pump(50ms);
    EXPECT_EQ(raised, 1);

    char reply = 0;
    pollfd pfd{big, POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 1000), 1);
    EXPECT_LE(::recv(big, &reply, 1, MSG_DONTWAIT), 0) << "no answer, only the close";
    EXPECT_EQ(::recv(stuck, &reply, 1, MSG_DONTWAIT), -1) << "still waiting for the rest";
    ::close(big);
    ::close(stuck);
}

// Later starts that speak the request well or badly, all connected at once; each is answered
// or closed on its own, and only complete requests raise the event.
TEST_F(KAVInstanceManagerTest, EachConnectionIsAnsweredOrDroppedOnItsOwn) {
    // The time limit plays no part here: whatever is not closed long before it is a fault.
    auto guard = firstInstance(client_.folder(), 600000);
    ASSERT_TRUE(guard);
    int raised = 0;
    guard->OnInstance = [&] { ++raised; };

    constexpr std::size_t Longest = KAVInstanceManager::MaxParamBytes;
    const std::string whole = header(3) + "abc";
    struct Case {
        const char* name;
        std::vector<std::string> pieces; // one a round, the loop turning in between
        bool endsAfter;                  // the sender shuts its side after the last piece
        bool answered;
    };
    const std::vector<Case> cases = {
        {"whole request", {whole}, false, true},
        {"header and text in pieces",
         {whole.substr(0, 1), whole.substr(1, 2), whole.substr(3, 2), whole.substr(5)},
         false,
         true},
        {"longest parameter", {header(Longest) + std::string(Longest, 'x')}, false, true},
        {"sender ends after a whole request", {whole}, true, true},
        {"one byte too long", {header(Longest + 1) + "x"}, false, false},
        {"length far too long", {"\xff\xff\xff\xff"}, false, false},
        {"sender ends in the header", {std::string(2, '\0')}, true, false},
        {"sender ends mid-request", {header(5) + "ab"}, true, false},
    };

    std::vector<int> fds;
    for (std::size_t i = 0; i < cases.size(); ++i)
        fds.push_back(connectTo(guard->Places().SocketAddress()));
    for (std::size_t round = 0; round < 4; ++round) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (round < cases[i].pieces.size()) {
                const std::string& piece = cases[i].pieces[round];
                ASSERT_EQ(::send(fds[i], piece.data(), piece.size(), MSG_NOSIGNAL),
                          static_cast<ssize_t>(piece.size()));
            }
            if (round + 1 == cases[i].pieces.size() && cases[i].endsAfter)
                ::shutdown(fds[i], SHUT_WR);
        }
        pump(20ms);
    }

    int answered = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(replyUntilClosed(fds[i]), std::optional<std::string>(cases[i].answered ? "1" : ""));
        answered += cases[i].answered ? 1 : 0;
        ::close(fds[i]);
    }
    EXPECT_EQ(raised, answered);
}

TEST_F(KAVInstanceManagerTest, AnUnfinishedRequestIsDroppedInTime) {
    auto guard = firstInstance(client_.folder(), 200);
    ASSERT_TRUE(guard);
    int raised = 0;
    guard->OnInstance = [&] { ++raised; };
    // A sender that stops inside the header, and one that stops in the text.
    for (const std::string& sent : {std::string(2, '\0'), header(5) + "ab"}) {
        SCOPED_TRACE(sent.size());
        const int fd = connectTo(guard->Places().SocketAddress());
        ASSERT_EQ(::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(sent.size()));
        EXPECT_EQ(replyUntilClosed(fd), std::optional<std::string>(""));
        ::close(fd);
    }
    EXPECT_EQ(raised, 0);
}

TEST_F(KAVInstanceManagerTest, GuardClosesTheConnectionsItHolds) {
    pump(10ms);
    const std::size_t before = openFiles();
    auto guard = firstInstance(client_.folder());
    ASSERT_TRUE(guard);
    const int waiting = connectTo(guard->Places().SocketAddress());
    ASSERT_EQ(::send(waiting, "\0\0", 2, MSG_NOSIGNAL), 2);
    const std::size_t connected = openFiles();
    ASSERT_TRUE(pumpUntil([&] { return openFiles() > connected; })) << "the guard takes the connection";

    guard.reset();
    EXPECT_EQ(replyUntilClosed(waiting), std::optional<std::string>("")) << "closed unanswered";
    ::close(waiting);
    EXPECT_EQ(openFiles(), before);
}

} // namespace
