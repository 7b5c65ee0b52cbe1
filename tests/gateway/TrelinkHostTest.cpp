// Loads the built libtrelink.so as a host does and drives it through its C exports only.
#include "trelink.h"

#include <dlfcn.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Opens the library at construction with RTLD_NOW, so any unresolved symbol fails the load at once
// rather than at the first call, and RTLD_LOCAL, so its symbols don't leak into later lookups;
// TRELINK_PATH comes from the build.
struct Library {
    void* handle = dlopen(TRELINK_PATH, RTLD_NOW | RTLD_LOCAL);
    // A failed dlopen leaves the handle null, so the destructor skips dlclose.
    ~Library() {
        if (handle)
            dlclose(handle);
    }
    // Casts the dlsym result to a pointer to the function type F; a name the library does not
    // define gives a null pointer.
    template <typename F>
    F* get(const char* name) const {
        // dlsym returns an object pointer, so reaching a function pointer needs the
        // reinterpret_cast.
        return reinterpret_cast<F*>(dlsym(handle, name));
    }
};

// The exports, bound by name.
struct Api {
    // Takes each pointer type from the header's own declaration, so a call through Api is checked
    // against trelink.h's signatures; members are set in declaration order, which the list
    // follows.
    explicit Api(const Library& lib)
        : init(lib.get<decltype(::dllInit)>("dllInit")), deinit(lib.get<decltype(::dllDeinit)>("dllDeinit")),
          start(lib.get<decltype(::startTransport)>("startTransport")),
          stop(lib.get<decltype(::stopTransport)>("stopTransport")),
          state(lib.get<decltype(::getTransportState)>("getTransportState")),
          started(lib.get<decltype(::isTransportStarted)>("isTransportStarted")),
          send(lib.get<decltype(::sendMessage)>("sendMessage")),
          status(lib.get<decltype(::changeStatus)>("changeStatus")),
          add(lib.get<decltype(::addUser)>("addUser")), remove(lib.get<decltype(::removeUser)>("removeUser")),
          answer(lib.get<decltype(::authorizationAnswer)>("authorizationAnswer")),
          nick(lib.get<decltype(::changeNick)>("changeNick")),
          ignore(lib.get<decltype(::addUserToIgnorList)>("addUserToIgnorList")),
          unignore(lib.get<decltype(::removeUserFromIgnorList)>("removeUserFromIgnorList")),
          keep(lib.get<decltype(::keepAlive)>("keepAlive")),
          handle(lib.get<decltype(::dllEventHandle)>("dllEventHandle")),
          pump(lib.get<decltype(::dllProcessEvents)>("dllProcessEvents")) {}

    // Raw function pointers into the loaded library; they stay valid only while lib keeps it open,
    // which the fixture's member order ensures.
    decltype(::dllInit)* init;
    decltype(::dllDeinit)* deinit;
    decltype(::startTransport)* start;
    decltype(::stopTransport)* stop;
    decltype(::getTransportState)* state;
    decltype(::isTransportStarted)* started;
    decltype(::sendMessage)* send;
    decltype(::changeStatus)* status;
    decltype(::addUser)* add;
    decltype(::removeUser)* remove;
    decltype(::authorizationAnswer)* answer;
    decltype(::changeNick)* nick;
    decltype(::addUserToIgnorList)* ignore;
    decltype(::removeUserFromIgnorList)* unignore;
    decltype(::keepAlive)* keep;
    decltype(::dllEventHandle)* handle;
    decltype(::dllProcessEvents)* pump;
};

// Global because the callback table holds plain function pointers, which only captureless lambdas
// convert to, so the callbacks cannot reach the fixture; SetUp points it at the fixture's vector
// and TearDown clears it.
std::vector<std::string>* calls = nullptr;

// Value-initialises the table so any callback not assigned below stays null; each assigned one
// only appends a fixed tag, letting tests check which callbacks fired and in what order.
HostCallbackTable recordingTable() {
    HostCallbackTable t{};
    t.contactAdded = [](uint32_t, const char*, int32_t, const char*, int32_t, int32_t) {
        calls->push_back("added");
    };
    t.contactRemoved = [](uint32_t, const char*, int32_t) { calls->push_back("removed"); };
    t.messageReceived = [](uint32_t, const char*, int32_t, const char*, int32_t) {
        calls->push_back("message");
    };
    t.statusChanged = [](uint32_t, const char*, int32_t, int32_t) { calls->push_back("status"); };
    t.transportConnected = [](uint32_t) { calls->push_back("connected"); };
    t.transportDisconnected = [](uint32_t) { calls->push_back("disconnected"); };
    t.authorizationRequest = [](uint32_t, const char*, int32_t) { calls->push_back("auth"); };
    t.nickChanged = [](uint32_t, const char*, int32_t, const char*, int32_t) { calls->push_back("nick"); };
    t.userAddedToIgnorList = [](uint32_t, const char*, int32_t) { calls->push_back("ignored"); };
    t.userRemovedFromIgnorList = [](uint32_t, const char*, int32_t) { calls->push_back("unignored"); };
    t.notice = [](uint32_t, int32_t) { calls->push_back("notice"); };
    return t;
}

// Members build in order: lib opens the library, api binds its exports, then the table is filled.
class TrelinkHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // dlerror's text is shown when the library failed to open.
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        calls = &recorded;
    }
    void TearDown() override {
        // Runs after every test, including ones that never called init or already called deinit;
        // BeforeInit shows deinit without init returns 0.
        api.deinit();
        calls = nullptr;
    }

    Library lib;
    Api api{lib};
    std::vector<std::string> recorded;
    HostCallbackTable table = recordingTable();
};

// Lists the library's defined dynamic symbols with nm and compares them as a set, so any extra
// export fails as well as a missing one.
TEST(TrelinkSymbols, ExactlyTheSeventeenExports) {
    FILE* pipe = popen((std::string(NM_PATH) + " -D --defined-only " TRELINK_PATH).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::string s(line);
        // Strips the line ending; the name is the last space-separated field, so a line such as
        // "0000000000012340 T dllInit" yields "dllInit".
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        names.insert(s.substr(s.rfind(' ') + 1));
    }
    pclose(pipe);
    const std::set<std::string> expected{"dllInit",
                                         "dllDeinit",
                                         "startTransport",
                                         "stopTransport",
                                         "getTransportState",
                                         "isTransportStarted",
                                         "sendMessage",
                                         "changeStatus",
                                         "addUser",
                                         "removeUser",
                                         "authorizationAnswer",
                                         "changeNick",
                                         "addUserToIgnorList",
                                         "removeUserFromIgnorList",
                                         "keepAlive",
                                         "dllEventHandle",
                                         "dllProcessEvents"};
    EXPECT_EQ(names, expected);
}

// One check: a label shown on failure, the export call, and the exact code it must return.
struct Row {
    const char* what;
    std::function<uint32_t(const Api&)> call;
    uint32_t result;
};

// EXPECT rather than ASSERT, so every row runs and each mismatch is reported with its label.
void runTable(const Api& api, const std::vector<Row>& rows) {
    for (const Row& row : rows)
        EXPECT_EQ(row.call(api), row.result) << row.what;
}

// Rows share one library state and run in order; each init row changes one argument from the
// accepted call (1, 0, table, 11) used elsewhere, and since every init here is refused, all later
// calls still get the not-initialised answers.
TEST_F(TrelinkHostTest, BeforeInit) {
    runTable(
        api,
        {
            {"deinit without init", [](const Api& a) { return a.deinit(); }, 0},
            {"version", [&](const Api& a) { return a.init(2, 0, &table, 11); }, 1},
            {"log mode", [&](const Api& a) { return a.init(1, 4, &table, 11); }, 2},
            {"count", [&](const Api& a) { return a.init(1, 0, &table, 10); }, 3},
            {"null table", [](const Api& a) { return a.init(1, 0, nullptr, 11); }, 12},
            {"start null", [](const Api& a) { return a.start(0, nullptr, 0, "p", 1, "h", 1, 1, 0, 0); }, 12},
            {"start bad id", [](const Api& a) { return a.start(4, "l", 1, "p", 1, "h", 1, 1, 0, 0); }, 10},
            {"start", [](const Api& a) { return a.start(0, "l", 1, "p", 1, "h", 1, 1, 0, 0); }, 7},
            {"stop", [](const Api& a) { return a.stop(0); }, 7},
            {"state", [](const Api& a) { return a.state(0); }, 7},
            {"started", [](const Api& a) { return a.started(0); }, 0},
            {"send", [](const Api& a) { return a.send(0, "t", 1, "c", 1); }, 7},
            {"status", [](const Api& a) { return a.status(0, 0); }, 7},
            {"add", [](const Api& a) { return a.add(9, "c", 1, "n", 1); }, 7},
            {"keepAlive", [](const Api& a) { return a.keep(1); }, 7},
            {"pump", [](const Api& a) { return a.pump(0); }, 7},
        });
    // Before init there is no handle to poll, so -1.
    EXPECT_EQ(api.handle(), -1);
}

// Rows depend on their order: state(1) reads 3 after the refused MSN start, the stop then moves it
// to 2, and later rows on id 1 see it stopped.
TEST_F(TrelinkHostTest, WithoutTransports) {
    ASSERT_EQ(api.init(1, 0, &table, 11), 0u);
    runTable(
        api,
        {
            {"second init", [&](const Api& a) { return a.init(1, 3, &table, 11); }, 0},
            {"state never started", [](const Api& a) { return a.state(3); }, 3},
            {"login too long", [](const Api& a) { return a.start(0, "login", 4, "p", 1, "h", 1, 1, 0, 0); },
             13},
            {"empty password", [](const Api& a) { return a.start(0, "l", 1, "", 0, "h", 1, 1, 0, 0); }, 10},
            {"status 8", [](const Api& a) { return a.start(0, "l", 1, "p", 1, "h", 1, 1, 8, 0); }, 10},
            {"port -1", [](const Api& a) { return a.start(0, "l", 1, "p", 1, "h", 1, -1, 0, 0); }, 10},
            {"no MSN, stated length past the text",
             [](const Api& a) { return a.start(1, "l", 100, "p", 1, "h", 1, 1, 0, 0); }, 9},
            {"no state left", [](const Api& a) { return a.state(1); }, 3},
            {"stop", [](const Api& a) { return a.stop(1); }, 0},
            {"state after stop", [](const Api& a) { return a.state(1); }, 2},
            {"stop bad id", [](const Api& a) { return a.stop(4); }, 10},
            {"send not started", [](const Api& a) { return a.send(1, "t", 1, "c", 1); }, 7},
            {"send too long", [](const Api& a) { return a.send(1, "text", 1, "c", 1); }, 13},
            {"send empty", [](const Api& a) { return a.send(1, "", 0, "c", 1); }, 10},
            {"send null", [](const Api& a) { return a.send(1, nullptr, 0, "c", 1); }, 12},
            {"status AIM 2", [](const Api& a) { return a.status(2, 2); }, 10},
            {"status MSN 4", [](const Api& a) { return a.status(1, 4); }, 0},
            {"status id 4", [](const Api& a) { return a.status(4, 0); }, 10},
            {"add bad id", [](const Api& a) { return a.add(4, "c", 1, "n", 1); }, 10},
            {"add empty", [](const Api& a) { return a.add(0, "", 0, "n", 1); }, 10},
            {"add not started", [](const Api& a) { return a.add(0, "c", 1, "", 0); }, 7},
            {"remove null", [](const Api& a) { return a.remove(0, nullptr, 0); }, 12},
            {"remove not started", [](const Api& a) { return a.remove(0, "c", 1); }, 7},
            {"answer too long", [](const Api& a) { return a.answer(0, "cc", 1, 1); }, 13},
            {"nick empty", [](const Api& a) { return a.nick(0, "c", 1, "", 0); }, 10},
            {"nick not started", [](const Api& a) { return a.nick(2, "c", 1, "n", 1); }, 7},
            {"ignore not started", [](const Api& a) { return a.ignore(1, "c", 1); }, 7},
            {"unignore bad id", [](const Api& a) { return a.unignore(7, "c", 1); }, 10},
            {"keepAlive", [](const Api& a) { return a.keep(1); }, 0},
        });
    // None of these calls may reach the host through a callback.
    EXPECT_TRUE(recorded.empty());
}

// Each of ids 0, 2 and 3 must start once, report started, refuse a second start with 8, stop with
// 0 and then report state 3.
TEST_F(TrelinkHostTest, CarriesIcqAimAndYahoo) {
    ASSERT_EQ(api.init(1, 0, &table, 11), 0u);
    for (uint32_t id : {0u, 2u, 3u}) {
        // Nothing listens there; the transport is stopped before the pump could tell.
        EXPECT_EQ(api.start(id, "123456", 6, "p", 1, "127.0.0.1", 9, 1, 1, 0), 0u) << id;
        EXPECT_EQ(api.started(id), 1u) << id;
        EXPECT_EQ(api.start(id, "123456", 6, "p", 1, "127.0.0.1", 9, 1, 1, 0), 8u) << id;
        EXPECT_EQ(api.stop(id), 0u) << id;
        EXPECT_EQ(api.state(id), 3u) << id;
    }
}

// The descriptor from the handle export must become readable once init has run, and pumping must
// return 0 on every round whether or not it was.
TEST_F(TrelinkHostTest, PumpsThroughItsHandle) {
    ASSERT_EQ(api.init(1, 0, &table, 11), 0u);
    const int fd = api.handle();
    ASSERT_GE(fd, 0);
    // The manager's timer makes the handle readable within a few ticks; pump until it did.
    bool readable = false;
    // At most 100 polls of 50 ms each, so the test waits about five seconds before failing.
    for (int i = 0; i < 100 && !readable; ++i) {
        pollfd p{fd, POLLIN, 0};
        readable = poll(&p, 1, 50) == 1;
        EXPECT_EQ(api.pump(0), 0u);
    }
    EXPECT_TRUE(readable);
}

// After deinit the library answers as before init (state 7, as in BeforeInit); a second init with
// a new table is accepted, an unstarted id reads 3 as in WithoutTransports, and a handle is
// available again.
TEST_F(TrelinkHostTest, InitAgainAfterDeinit) {
    ASSERT_EQ(api.init(1, 0, &table, 11), 0u);
    EXPECT_EQ(api.deinit(), 0u);
    EXPECT_EQ(api.state(0), 7u);
    HostCallbackTable other = recordingTable();
    EXPECT_EQ(api.init(1, 0, &other, 11), 0u);
    EXPECT_EQ(api.state(0), 3u);
    EXPECT_GE(api.handle(), 0);
}

} // namespace
