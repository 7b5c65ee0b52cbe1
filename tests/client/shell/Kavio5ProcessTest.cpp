// Real kavio5 processes meeting through the single-instance guard.
#include "AccountLock.h"
#include "KAVInstanceManager.h"
#include "OwnMountNamespace.h"
#include "TempDir.h"
#include "UniqueFd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using kavio::test::TempDir;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr auto Deadline = 30s; // generous: the sanitizer build starts slowly

// A client started without a runtime folder makes the machine's per-user folder in /tmp
// (kavio-<uid>): in this program, and every client it starts, /tmp is a tmpfs of its own with every
// entry of the machine's /tmp bound back in place (a build tree there among them) but that one, so
// the clients make theirs where nothing of the machine's, or of a kavio5 the user runs, is touched
// or left.
class OwnPerUserFolder : public ::testing::Environment {
public:
    void SetUp() override {
        if (!Make())
            std::fprintf(stderr, "no /tmp of this test's own: a client without a runtime folder uses the "
                                 "machine's per-user folder\n");
    }

private:
    static bool Make() {
        if (!kavio::test::OwnMountNamespace() ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        // Opened in this namespace, before the tmpfs hides it: a bind takes only this namespace's mounts.
        const win32::UniqueFd machine(::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!machine)
            return false;
        std::vector<std::string> names;
        std::error_code ec;
        const std::string machineTmp = "/proc/self/fd/" + std::to_string(machine.get());
        for (const auto& entry : std::filesystem::directory_iterator(machineTmp, ec))
            names.push_back(entry.path().filename().string());
        if (ec || ::mount("kavio-test-tmp", "/tmp", "tmpfs", 0, "mode=1777") != 0)
            return false;
        const std::string perUser = "kavio-" + std::to_string(::geteuid());
        for (const std::string& name : names) {
            if (name == perUser)
                continue;
            const std::string from = machineTmp + "/" + name;
            const std::string to = "/tmp/" + name;
            struct stat st {};
            if (::lstat(from.c_str(), &st) != 0)
                continue;
            if (S_ISLNK(st.st_mode)) {
                std::filesystem::copy_symlink(from, to, ec);
                continue;
            }
            // A mount point of the entry's own kind, the machine's entry bound onto it.
            const bool made = S_ISDIR(st.st_mode)
                                  ? ::mkdir(to.c_str(), 0700) == 0
                                  : ::close(::open(to.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)) == 0;
            if (made)
                ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr);
        }
        return true;
    }
};
[[maybe_unused]] auto* const ownPerUserFolder = ::testing::AddGlobalTestEnvironment(new OwnPerUserFolder);

std::filesystem::path programPath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kavio5";
}

// One kavio5 process; killed and reaped when the object goes, whatever the test did.
class Client {
public:
    Client(const std::map<std::string, std::string>& env, const std::vector<std::string>& args = {}) {
        std::map<std::string, std::string> all;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const auto eq = entry.find('=');
            if (eq != std::string::npos)
                all[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [name, value] : env)
            all[name] = value;
        std::vector<std::string> envStrings;
        for (const auto& [name, value] : all)
            envStrings.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& s : envStrings)
            envp.push_back(s.data());
        envp.push_back(nullptr);

        std::string program = programPath().string();
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : argStrings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
    }
    ~Client() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int st = 0;
            ::waitpid(pid_, &st, 0);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int sig) { ::kill(pid_, sig); }

    // The exit status (128 + signal when killed) once the process ended.
    std::optional<int> status() {
        if (!status_ && pid_ > 0) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_)
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        return status_;
    }
    bool running() { return !status(); }

    std::optional<int> waitForExit(std::chrono::milliseconds within = Deadline) {
        const auto end = Clock::now() + within;
        while (!status() && Clock::now() < end)
            std::this_thread::sleep_for(20ms);
        return status();
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Both clients of a test use the same runtime folder; each client folder is its own.
class Kavio5ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(programPath())) << programPath() << " is not built";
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

    std::map<std::string, std::string> envFor(const std::string& home) const {
        return {{"QT_QPA_PLATFORM", "offscreen"},
                {"KAVIO_HOME", home},
                {"KAVIO_REGISTRY_DIR", registry_.path().string()},
                {"XDG_RUNTIME_DIR", runtime_.path().string()}};
    }

    InstancePlaces placesOf(const std::string& home) const {
        std::string error;
        return InstancePlaces::For(home, error);
    }

    // Waits until the client of home holds its lock and answers a later start, which means its
    // loop runs. The look itself is a later start that hands an empty parameter over.
    bool serving(const std::string& home, Client& client) {
        const auto end = Clock::now() + Deadline;
        while (Clock::now() < end && client.running()) {
            if (InstancePlaces::ClientRuns(home)) {
                KAVInstanceManager::Claim look = KAVInstanceManager::Start(home, "", 1000);
                if (look.Result == KAVInstanceManager::Outcome::HandedOver)
                    return true;
                if (look.Guard)
                    return false; // the client went away under us
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    TempDir runtime_;
    TempDir registry_;
    TempDir home_;
    std::string oldRuntime_;
    bool hadRuntime_ = false;
};

TEST_F(Kavio5ProcessTest, SecondStartHandsItsParameterOverAndEnds) {
    Client first(envFor(home_.folder()));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(serving(home_.folder(), first));

    Client second(envFor(home_.folder()), {"/call somebody"});
    EXPECT_EQ(second.waitForExit(), 0);
    Client third(envFor(home_.folder()));
    EXPECT_EQ(third.waitForExit(), 0) << "a start without a parameter hands an empty one";
    EXPECT_TRUE(first.running());
}

TEST_F(Kavio5ProcessTest, InstanceKilledHardIsTakenOver) {
    Client first(envFor(home_.folder()));
    ASSERT_TRUE(serving(home_.folder(), first));
    first.signal(SIGKILL);
    ASSERT_EQ(first.waitForExit(), 128 + SIGKILL);
    ASSERT_TRUE(std::filesystem::exists(placesOf(home_.folder()).SocketFile)) << "left behind by the kill";

    Client next(envFor(home_.folder()));
    ASSERT_TRUE(serving(home_.folder(), next)) << "the new start runs as the first instance";
    Client later(envFor(home_.folder()));
    EXPECT_EQ(later.waitForExit(), 0);
    EXPECT_TRUE(next.running());
}

TEST_F(Kavio5ProcessTest, ClientsOfDifferentFoldersRunSideBySide) {
    TempDir otherHome;
    Client a(envFor(home_.folder()));
    Client b(envFor(otherHome.folder()));
    EXPECT_TRUE(serving(home_.folder(), a));
    EXPECT_TRUE(serving(otherHome.folder(), b));
    EXPECT_TRUE(a.running());
    EXPECT_TRUE(b.running());
}

// From ssh, su, cron or another desktop the runtime folder is another one, or there is none:
// the running client is still found, by a second kavio5 and by the backup program alike.
TEST_F(Kavio5ProcessTest, AClientOfAnotherSessionIsFoundFromAnySession) {
    Client first(envFor(home_.folder()));
    ASSERT_TRUE(serving(home_.folder(), first));
    TempDir otherRuntime;
    for (const std::string& runtime : {otherRuntime.path().string(), std::string()}) {
        SCOPED_TRACE(runtime.empty() ? "no runtime folder" : "another runtime folder");
        std::map<std::string, std::string> env = envFor(home_.folder());
        env["XDG_RUNTIME_DIR"] = runtime;
        Client second(env);
        EXPECT_EQ(second.waitForExit(), 1) << "not run beside the first";

        if (runtime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const AccountLock Backup = AccountLock::Take(home_.folder(), AccountLock::RunningClient::Refused);
        EXPECT_EQ(Backup.state(), AccountLock::State::ClientRuns) << Backup.Error();
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    EXPECT_TRUE(first.running());
}

// Whatever is done to the files in the client folder under a running client: a second start
// from another session and the backup program's look before a restore still find it.
TEST_F(Kavio5ProcessTest, TheRunningClientIsFoundWhenALockFileIsRemovedOrReplaced) {
    const std::string lockFile = home_.file(InstancePlaces::OldLockName);
    kavio::test::writeFile(lockFile, "");
    Client first(envFor(home_.folder()));
    ASSERT_TRUE(serving(home_.folder(), first));
    TempDir otherRuntime;
    std::map<std::string, std::string> otherSession = envFor(home_.folder());
    otherSession["XDG_RUNTIME_DIR"] = otherRuntime.path().string();
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by an empty file" : "removed");
        std::filesystem::remove(lockFile);
        if (replaced)
            kavio::test::writeFile(lockFile, "");
        Client second(otherSession);
        EXPECT_EQ(second.waitForExit(), 1) << "not run beside the first";
        ::setenv("XDG_RUNTIME_DIR", otherRuntime.path().c_str(), 1);
        const AccountLock Restore = AccountLock::Take(home_.folder(), AccountLock::RunningClient::Refused);
        EXPECT_EQ(Restore.state(), AccountLock::State::ClientRuns) << Restore.Error();
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    EXPECT_TRUE(first.running());
}

TEST_F(Kavio5ProcessTest, StopSignalClosesNormallyAndWritesTheIni) {
    const std::string home = home_.file("fresh") + "/"; // not there yet
    Client client(envFor(home));
    ASSERT_TRUE(serving(home, client));
    client.signal(SIGTERM);
    ASSERT_EQ(client.waitForExit(), 0);

    struct stat st {};
    ASSERT_EQ(::stat((home + "kavio.ini").c_str(), &st), 0) << "kavio.ini written at exit";
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(placesOf(home).SocketFile));
    // A first start on an empty home: the folder and all in it are the user's alone.
    std::vector<std::string> wider;
    auto check = [&](const std::filesystem::path& p, unsigned want) {
        struct stat s {};
        if (::lstat(p.c_str(), &s) == 0 && (s.st_mode & 0777) != want)
            wider.push_back(p.string());
    };
    check(home, 0700);
    for (auto& e : std::filesystem::recursive_directory_iterator(home))
        check(e.path(), e.is_directory() ? 0700 : 0600);
    EXPECT_THAT(wider, ::testing::IsEmpty());

    Client again(envFor(home));
    ASSERT_TRUE(serving(home, again)) << "a closed client leaves nothing that stops the next one";
    again.signal(SIGINT);
    EXPECT_EQ(again.waitForExit(), 0);
}

} // namespace
