// The script control of the engine (dwyco_script.h).
#include "Exports.h"
#include "Uid.h"
#include "WorldTable.h"

#include <cstdio>

namespace dwyco_script {

using kavio::engine::eng;
using kavio::engine::Trace;

namespace {
// Turns a callback function pointer into a plain pointer so that Trace can log it as text beside
// the callback's name.
template <class F>
const void* fnPtr(F f) {
    return reinterpret_cast<const void*>(f);
}
} // namespace

DWYCO_LIST makeList(const Rows& rows) {
    // The rows are handed out through the same engine call that directoryDownloaded uses, labelled
    // "script" where that one uses its callback name.
    return eng().handOut(rows, "script");
}

std::string listReport() {
    return eng().lists.report();
}

int liveLists() {
    return eng().lists.live();
}

// A set result is returned on every call of that name once no queued result for it is left.
void setResult(const std::string& call, long long value) {
    eng().script.setResult(call, value);
}

void queueResult(const std::string& call, long long value) {
    // Queued results are used up one per call, oldest first, and each one wins over a result set
    // with setResult.
    eng().script.queueResult(call, value);
}

void setOut(const std::string& call, const std::string& out, long long value) {
    eng().script.setOut(call, out, value);
}

void setOutText(const std::string& call, const std::string& out, const std::string& text) {
    eng().script.setOutText(call, out, text);
}

void setOutList(const std::string& call, const std::string& out, const Rows& rows) {
    eng().script.setOutList(call, out, rows);
}

// Each reason queued here makes one later call of that name fail, in the order they were queued.
void failNext(const std::string& call, const std::string& reason) {
    eng().script.failNext(call, reason);
}

void queue(Trigger t, std::function<void()> action) {
    eng().post(t, std::move(action));
}

int pendingCallbacks() {
    return eng().queue.count();
}

void emergency(int problem, int mustExit, const std::string& text, Trigger t) {
    // The arguments are captured by value, so the text stays valid until the posted action runs,
    // whatever happens to the caller's string.
    eng().post(t, [problem, mustExit, text] { eng().emergency(problem, mustExit, text); });
}

void loginResult(const std::string& text, int result, Trigger t) {
    // Each posted callback looks up the host's callback when the action runs, not when it is
    // posted. A callback registered in between is still fired, and with none registered the action
    // does nothing.
    eng().post(t, [text, result] {
        if (auto cb = eng().cb.loginResult) {
            Trace::callback("login_result", fnPtr(cb)).text("text", text.c_str()).num("result", result);
            cb(text.c_str(), result);
        }
    });
}

void motd(int id, const std::string& text, int flags, Trigger t) {
    eng().post(t, [id, text, flags] {
        if (auto cb = eng().cb.motd) {
            Trace::callback("motd", fnPtr(cb)).num("id", id).text("text", text.c_str()).num("flags", flags);
            cb(id, text.c_str(), flags);
        }
    });
}

void debugMessage(int status, const std::string& text, Trigger t) {
    eng().post(t, [status, text] {
        if (auto cb = eng().cb.debugMessage) {
            Trace::callback("debug_message", fnPtr(cb)).num("status", status).text("text", text.c_str());
            cb(status, text.c_str());
        }
    });
}

void directoryDownloaded(const Rows& rows, Trigger t) {
    // The list is made only when a callback is registered, so no list is handed out when nobody
    // takes it.
    eng().post(t, [rows] {
        if (auto cb = eng().cb.directoryDownloaded) {
            DWYCO_LIST list = eng().handOut(rows, "directory_downloaded");
            Trace::callback("directory_downloaded", fnPtr(cb)).ptr("list", static_cast<const void*>(list));
            cb(list);
        }
    });
}

void quickMessageOffer(int offerId, const std::string& name, int size, const std::string& uid, Trigger t) {
    eng().post(t, [offerId, name, size, uid] {
        if (auto cb = eng().cb.zapAppearance) {
            Trace::callback("zap_appearance", fnPtr(cb))
                .num("offer_id", offerId)
                .text("name", name.c_str())
                .num("size", size)
                .uid("uid", uid.data(), static_cast<int>(uid.size()));
            // The uid goes out as its raw bytes and their count, not as hex text.
            cb(offerId, name.c_str(), size, uid.data(), static_cast<int>(uid.size()));
        }
    });
}

void palAuthRequest(const std::string& uid, int kind, Trigger t) {
    eng().post(t, [uid, kind] {
        if (auto cb = eng().cb.palAuth) {
            Trace::callback("pal_auth", fnPtr(cb))
                .uid("uid", uid.data(), static_cast<int>(uid.size()))
                .num("kind", kind);
            cb(uid.data(), static_cast<int>(uid.size()), kind);
        }
    });
}

void incomingCall(int chanId, const std::string& name, const std::string& location, const std::string& uid,
                  Trigger t) {
    eng().post(t, [chanId, name, location, uid] {
        // The channel table decides whether the call appears at all. When it refuses the call, the
        // host's callback is not run.
        if (!eng().channels.incoming(chanId, name, location, uid))
            return;
        if (auto cb = eng().cb.callAppearance) {
            Trace::callback("call_appearance", fnPtr(cb))
                .num("chan_id", chanId)
                .text("name", name.c_str())
                .text("location", location.c_str())
                .uid("uid", uid.data(), static_cast<int>(uid.size()));
            cb(chanId, name.c_str(), location.c_str(), uid.data(), static_cast<int>(uid.size()));
        }
    });
}

void incomingCallGone(int chanId, Trigger t) {
    eng().post(t, [chanId] {
        // The channel table is told the call is gone even when no callback is registered.
        eng().channels.incomingGone(chanId);
        if (auto cb = eng().cb.callAppearanceDeath) {
            Trace::callback("call_appearance_death", fnPtr(cb)).num("chan_id", chanId);
            cb(chanId);
        }
    });
}

void autoUpdateStatus(int status, const std::string& text, Trigger t) {
    eng().post(t, [status, text] {
        if (auto cb = eng().cb.autoUpdateStatus) {
            Trace::callback("autoupdate_status", fnPtr(cb)).num("status", status).text("text", text.c_str());
            cb(status, text.c_str());
        }
    });
}

void addServer(const Server& s) {
    // Unlike addDirectoryUser and setUserStatus, adding a server or a room does not set
    // refreshUsers.
    eng().world.servers.push_back(s);
}

void addDirectoryUser(const DirectoryUser& u) {
    eng().world.users.push_back(u);
    // A user the engine learns of is news for the host's user lists.
    eng().refreshUsers = true;
}

void addRoom(const Room& r) {
    eng().world.rooms.push_back(r);
}

void setProfile(const std::string& uid, const Profile& p) {
    eng().world.profiles[uid] = p;
    // Each time a uid's profile is set, any pictureColours entry for that uid is dropped.
    eng().world.pictureColours.erase(uid);
}

void setUserStatus(const std::string& uid, int status) {
    eng().world.statuses[uid] = status;
    eng().refreshUsers = true;
}

void palAuthMessage(const std::string& msgId, const std::string& uid, int kind) {
    eng().world.palAuthMessages[msgId] = {uid, kind};
}

void addCamera(const Camera& c) {
    eng().world.cameras.push_back(c);
}

void setUpdate(const Update& u) {
    eng().world.update = u;
}

void loadDefaultWorld() {
    eng().world.loadDefault();
}

// Returns the uid of the first user marked loopback in the order the users were added, or an empty
// string when there is none.
std::string loopbackUid() {
    for (const auto& u : eng().world.users)
        if (u.loopback)
            return u.uid;
    return {};
}

void setFrameInterval(int ms) {
    // A negative interval is clamped to zero. For example, -5 gives 0, and Streams::step then
    // delivers frames on every step it is called for.
    eng().streams.interval = std::chrono::milliseconds(ms < 0 ? 0 : ms);
}

void skipWriteTime(int ms) {
    eng().writes.skipAhead(std::chrono::milliseconds(ms < 0 ? 0 : ms));
}

std::string receiveMessage(const IncomingMessage& in, Trigger t) {
    kavio::engine::StoredMessage m;
    // The id is made before the message is posted, so the script gets it back at once, before the
    // engine has received the message.
    m.id = kavio::engine::MessageStore::newId();
    m.creator = in.uid;
    m.text = in.text;
    m.onServer = in.onServer;
    m.special = in.specialKind;
    m.noForward = in.noForward;
    // Only "picture" and "video" give the message an attachment. Any other value leaves it without
    // one.
    if (in.attachment == "picture") {
        m.attachment = m.id + ".jpg";
        m.attachmentBytes = kavio::engine::WorldTable::picture("808080");
    } else if (in.attachment == "video") {
        m.attachment = m.id + ".dyc";
        m.attachmentBytes = kavio::engine::formatFields({{"media", "video"}, {"frames", "5"}});
    }
    // The message is copied into the action, so the engine receives it in the state it had when it
    // was posted.
    eng().post(t, [m, direct = in.direct, name = in.name] { eng().receive(m, direct, name); });
    return m.id;
}

// Returns the value of the first argument with that name. A missing argument and an empty value
// both give an empty string.
std::string Call::arg(const std::string& argName) const {
    for (const auto& a : args)
        if (a.name == argName)
            return a.value;
    return {};
}

std::string Call::text() const {
    // For example, a call named f with arguments a=1 and b=2 gives "f(a=1, b=2)".
    std::string out = name + "(";
    for (size_t i = 0; i < args.size(); ++i)
        out += (i ? ", " : "") + args[i].name + "=" + args[i].value;
    return out + ")";
}

std::vector<Call> calls() {
    const auto& e = eng().log.entries();
    // Gives a copy of the whole log in the order it was recorded, so later engine calls do not
    // change the returned vector.
    return {e.begin(), e.end()};
}

std::vector<Call> calls(const std::string& name) {
    // Only exact name matches are kept, in log order.
    std::vector<Call> out;
    for (const auto& c : eng().log.entries())
        if (c.name == name)
            out.push_back(c);
    return out;
}

void clearLog() {
    eng().log.clear();
}

std::string ptr(const void* p) {
    // A null pointer is written as "0", not in the platform's "%p" form, so logs show null the
    // same way everywhere.
    if (!p)
        return "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

std::string hexText(const std::string& bytes) {
    return kavio::engine::toHex(bytes);
}

std::string uidFromHex(const std::string& hex) {
    // Text that is not whole hex digit pairs gives an empty string. The length is not checked
    // against the uid length.
    return kavio::engine::fromHex(hex).value_or(std::string());
}

void reset() {
    eng().reset();
}

void setGatewayLibrary(const std::string& path) {
    eng().gateway.path = path;
}

void setGatewaySendBackstop(int ms) {
    // Negative times are clamped to zero here and in skipGatewayTime.
    eng().gateway.sendBackstop = std::chrono::milliseconds(ms < 0 ? 0 : ms);
}

void skipGatewayTime(int ms) {
    eng().gateway.skipAhead(std::chrono::milliseconds(ms < 0 ? 0 : ms));
}

} // namespace dwyco_script
