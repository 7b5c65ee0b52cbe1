#pragma once
// Script control of the stand-in engine, for tests and demos: scripted results and out-values,
// hand-built lists, queued callbacks, injected events and world state, and the log of every
// engine call. The client never includes this header.
#include "dwyco.h"

#include <functional>
#include <string>
#include <vector>

namespace dwyco_script {

// ---- List values and hand-built lists -------------------------------------------------------

struct Value {
    int type = DWYCO_TYPE_NIL;
    std::string bytes;

    static Value text(std::string s) { return {DWYCO_TYPE_STRING, std::move(s)}; }
    // Any bytes (a uid, a picture); the length is the true length.
    static Value data(std::string b) { return {DWYCO_TYPE_STRING, std::move(b)}; }
    static Value number(long long n) { return {DWYCO_TYPE_INT, std::to_string(n)}; }
    static Value nil() { return {}; }
};

struct Column {
    std::string key;
    Value value;
};
using Row = std::vector<Column>;
using Rows = std::vector<Row>;

// Builds rows: row() starts a row, the other calls add a column to the current one.
class ListBuilder {
public:
    ListBuilder& row() {
        rows_.emplace_back();
        return *this;
    }
    ListBuilder& set(std::string key, Value v) {
        if (rows_.empty())
            rows_.emplace_back();
        rows_.back().push_back({std::move(key), std::move(v)});
        return *this;
    }
    ListBuilder& text(std::string key, std::string s) {
        return set(std::move(key), Value::text(std::move(s)));
    }
    ListBuilder& data(std::string key, std::string b) {
        return set(std::move(key), Value::data(std::move(b)));
    }
    ListBuilder& number(std::string key, long long n) { return set(std::move(key), Value::number(n)); }
    ListBuilder& nil(std::string key) { return set(std::move(key), Value::nil()); }
    // The row's single value (column "").
    ListBuilder& single(Value v) { return row().set("", std::move(v)); }
    const Rows& rows() const { return rows_; }

private:
    Rows rows_;
};

// A list handed to the test as the engine hands lists out; it must be released like them.
DWYCO_API DWYCO_LIST makeList(const Rows& rows);
// Lists never released and lists released twice (or never handed out), one line each; empty
// when every list was released exactly once.
DWYCO_API std::string listReport();
DWYCO_API int liveLists();

// ---- Scripted results -----------------------------------------------------------------------
// Results and out-values are named by the call ("dwyco_database_login") and, for out-values, by
// the parameter's name in dwyco.h ("ui_id_out", "list_out"). A scripted list replaces the
// engine's own list for that out-value (or return value: out name "return").

DWYCO_API void setResult(const std::string& call, long long value);   // every later call
DWYCO_API void queueResult(const std::string& call, long long value); // the next call, before setResult's
DWYCO_API void setOut(const std::string& call, const std::string& out, long long value);
DWYCO_API void setOutText(const std::string& call, const std::string& out, const std::string& text);
DWYCO_API void setOutList(const std::string& call, const std::string& out, const Rows& rows);
// The next such call fails with this reason (through its result or its callback).
DWYCO_API void failNext(const std::string& call, const std::string& reason);

// ---- Callbacks --------------------------------------------------------------------------------

enum class When { Now, NextService, OnMessage };
struct Trigger {
    When when = When::NextService;
    unsigned message = 0;
    static Trigger now() { return {When::Now, 0}; }
    static Trigger nextService() { return {When::NextService, 0}; }
    // Fires when dwyco_handle_msg is given this message number.
    static Trigger onMessage(unsigned message) { return {When::OnMessage, message}; }
};

// Any action, run as the engine runs callbacks.
DWYCO_API void queue(Trigger t, std::function<void()> action);
// Work waiting for a service step or a message.
DWYCO_API int pendingCallbacks();

// Events of the registered callbacks; each does nothing when no callback is registered by then.
DWYCO_API void emergency(int problem, int mustExit, const std::string& text, Trigger t = {});
DWYCO_API void loginResult(const std::string& text, int result, Trigger t = {});
DWYCO_API void motd(int id, const std::string& text, int flags, Trigger t = {});
DWYCO_API void debugMessage(int status, const std::string& text, Trigger t = {});
DWYCO_API void directoryDownloaded(const Rows& rows, Trigger t = {});
DWYCO_API void quickMessageOffer(int offerId, const std::string& name, int size, const std::string& uid,
                                 Trigger t = {});
DWYCO_API void palAuthRequest(const std::string& uid, int kind = 1, Trigger t = {});
// A call that waits for dwyco_call_accept or dwyco_call_reject (a caller rejected with the block
// flag during this run is turned away without a word).
DWYCO_API void incomingCall(int chanId, const std::string& name, const std::string& location,
                            const std::string& uid, Trigger t = {});
DWYCO_API void incomingCallGone(int chanId, Trigger t = {});
DWYCO_API void autoUpdateStatus(int status, const std::string& text, Trigger t = {});

// ---- World state ------------------------------------------------------------------------------
// Uids are the 10 bytes (hexText/uidFromHex convert).

struct Server {
    std::string name;
    std::string caption;
    std::string rating = "g"; // "a" adult, "g" general
    std::string address = "127.0.0.1:6700";
    std::string description;
};
DWYCO_API void addServer(const Server& s);

struct DirectoryUser {
    std::string uid;
    std::string name;
    std::string location;
    std::string comment;
    std::string host = "127.0.0.1:6780";
    int camera = 0;
    int audio = 0;
    int audioReceive = 0;
    bool moderator = false;
    int status = 1; // odd while online
    // Takes calls on its own with test-pattern video and echoes what is typed in chat.
    bool loopback = false;
    // Body of the quick message the user sends back for each one it gets; empty: none.
    std::string reply;
    // The password a caller must give; empty: none.
    std::string password;
};
DWYCO_API void addDirectoryUser(const DirectoryUser& u);

struct Room {
    std::string id; // 10 bytes
    std::string name;
    std::string comment = "dbl-click to enter";
    std::string password;
    // The users in the room (uids, 10 bytes): its directory while the account is inside, and
    // the ones that answer a conference call into it.
    std::vector<std::string> members;
    // The uid of the account that made the room, the only one that may delete it; empty for the
    // server's own rooms.
    std::string creator;
};
DWYCO_API void addRoom(const Room& r);

struct Profile {
    std::string rating = "g";
    std::string text;
    std::string extra;
    std::string picture; // bytes of the picture file, empty for none
};
DWYCO_API void setProfile(const std::string& uid, const Profile& p);
DWYCO_API void setUserStatus(const std::string& uid, int status);
// A pal authorisation message held for dwyco_handle_pal_auth: its sender and special kind.
DWYCO_API void palAuthMessage(const std::string& msgId, const std::string& uid, int kind);

struct Camera {
    std::string name;
    std::string version = "1.0";
};
// A capture driver; its number is its position among the cameras.
DWYCO_API void addCamera(const Camera& c);

// What the update server says: the status of a check (0 failed, 1 up to date, 2 available),
// its text, and the result the download ends with (0..3 as in dwyco.h).
struct Update {
    int status = 1;
    std::string text;
    int downloadResult = 1;
};
DWYCO_API void setUpdate(const Update& u);

// The world a person sees when the engine starts: servers, rooms, users with profiles and
// pictures, a test-pattern camera and a loopback user. reset() empties the world; this puts
// the default one back.
DWYCO_API void loadDefaultWorld();
// The loopback user of the default world.
DWYCO_API std::string loopbackUid();

// Time between two video frames; 0 gives a frame at every service step.
DWYCO_API void setFrameInterval(int ms);
// Moves the clock of the timed retries of refused account writes ahead by ms, as if that much
// time had passed since their last try.
DWYCO_API void skipWriteTime(int ms);

// ---- Messages and calls from other users ------------------------------------------------------

struct IncomingMessage {
    std::string uid;        // the sender, 10 bytes
    std::string name;       // recorded for a sender the world does not know
    std::string text;       // the body
    std::string attachment; // "", "picture" or "video"
    bool onServer = false;  // held on the server until fetched
    int specialKind = -1;   // -1 for an ordinary message
    bool direct = false;    // offered through the zap appearance callback unless auto-accepted
    bool noForward = false; // its creator closed it to forwarding
};
// Delivers a message as the engine would receive it; returns its message id.
DWYCO_API std::string receiveMessage(const IncomingMessage& m, Trigger t = {});

// ---- Call log ---------------------------------------------------------------------------------

struct Arg {
    std::string name;
    std::string
        value; // uids as hex, texts as given, numbers in decimal, callbacks and user arguments as ptr()
};
struct DWYCO_API Call {
    std::string name; // "dwyco_pal_add", or the callback's kind ("login_result") for a callback
    bool isCallback = false;
    std::vector<Arg> args;
    // The value of the named argument, empty when there is none.
    std::string arg(const std::string& argName) const;
    std::string text() const; // name(a=1, b=...)
};
DWYCO_API std::vector<Call> calls();
DWYCO_API std::vector<Call> calls(const std::string& name);
DWYCO_API void clearLog();

// How the log writes a pointer, a callback or a user argument: "0" for null, else "0x...".
DWYCO_API std::string ptr(const void* p);
template <class F>
std::string fn(F f) {
    return ptr(reinterpret_cast<const void*>(f));
}
DWYCO_API std::string hexText(const std::string& bytes);
DWYCO_API std::string uidFromHex(const std::string& hex);

// Clears everything: results, lists, callbacks, queue, world and log; ends a running engine
// (its files stay).
DWYCO_API void reset();
// The gateway library that external networks load (an absolute path); reset() sets none, so
// scripted runs reach no outside network unless they name one.
DWYCO_API void setGatewayLibrary(const std::string& path);
// How long a quick message handed to the gateway waits for its word before it counts as failed;
// reset() puts back the engine's own backstop.
DWYCO_API void setGatewaySendBackstop(int ms);
// Moves the clock of those backstops ahead by ms, as if that much time had passed.
DWYCO_API void skipGatewayTime(int ms);

} // namespace dwyco_script
