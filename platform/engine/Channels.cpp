/*
 * Keeps every call channel in a map by id, and runs each stage of a call as a later service step
 * on the engine's queue. connect copies the request, matches the peer in the engine's world and
 * fixes the outcome at once; queued steps then report status and either destroy the channel or
 * establish it. Incoming calls wait until accept or reject. establish fires the host callbacks in
 * a fixed order and checks the channel again after each one, and destroy drops the entry at once
 * while its callbacks run later. publicChatId_ belongs either to the room chat or to an
 * established conference channel.
 */
#include "Channels.h"

#include "Engine.h"
#include "Trace.h"
#include "Uid.h"

#include <vector>

namespace kavio::engine {

namespace {

Engine& eng() {
    return Engine::instance();
}

template <class F>
const void* fnPtr(F f) {
    return reinterpret_cast<const void*>(f);
}

// The host part of "address:port".
std::string hostOnly(const std::string& address) {
    return address.substr(0, address.find(':'));
}

const dwyco_script::DirectoryUser* peerOf(const CallRequest& r) {
    const World& w = eng().world;
    // Only a full-length uid other than the unknown marker is looked up by uid; otherwise the host
    // decides.
    if (r.uid.size() == static_cast<size_t>(kUidLength) && r.uid != std::string(kUidLength, '\0'))
        return w.findUser(r.uid);
    // A direct call names an address only.
    for (const auto& u : w.users)
        if (!r.host.empty() && hostOnly(u.host) == hostOnly(r.host))
            return &u;
    return nullptr;
}

// Nothing is shown when no public chat display is registered; otherwise the line is traced, then
// passed on.
void publicLine(const std::string& name, const std::string& text) {
    if (auto cb = eng().cb.publicChatDisplay) {
        Trace::callback("public_chat_display", fnPtr(cb))
            .text("name", name.c_str())
            .text("text", text.c_str());
        cb(name.c_str(), text.c_str());
    }
}

} // namespace

void Channels::status(int chanId, const std::string& text, int percent) {
    auto it = channels_.find(chanId);
    // Reports go only to channels that still exist and have a status callback; otherwise they are
    // silently dropped.
    if (it == channels_.end() || !it->second.statusCb)
        return;
    const auto cb = it->second.statusCb;
    void* arg = it->second.statusArg;
    Trace::callback("call_status", fnPtr(cb))
        .num("chan_id", chanId)
        .text("text", text.c_str())
        .num("percent", percent)
        .ptr("arg", arg);
    cb(chanId, text.c_str(), percent, arg);
}

int Channels::connect(const CallRequest& r) {
    Channel c;
    c.id = nextId_++;
    // A uid of any other length becomes the unknown marker; a matched peer's uid replaces either
    // one below.
    c.uid = r.uid.size() == static_cast<size_t>(kUidLength) ? r.uid : std::string(kUidLength, '\0');
    c.conference = r.publicChat;
    c.privateChat = r.privateChat;
    c.video = r.video;
    c.destroyCb = r.destroyCb;
    c.destroyArg = r.destroyArg;
    c.establishedCb = r.establishedCb;
    c.establishedArg = r.establishedArg;
    c.statusCb = r.statusCb;
    c.statusArg = r.statusArg;
    const auto* peer = peerOf(r);
    if (peer) {
        c.uid = peer->uid;
        c.name = peer->name;
        c.location = peer->location;
        c.echo = peer->loopback;
    }
    const int id = c.id;
    // The channel is stored before any step is queued, so the first service step can find it by
    // id.
    channels_[id] = c;

    enum class Outcome { Fail, WrongPassword, Ring, Answer };
    // The outcome is fixed now, from the world as it is at the call: no matched peer, or a peer
    // whose status has the lowest bit clear, fails.
    Outcome outcome = Outcome::Fail;
    if (peer && (eng().world.statusOf(peer->uid) & 1)) {
        // A user in the room takes the room's conference calls.
        const bool answers = peer->loopback || (r.publicChat && eng().world.inCurrentRoom(peer->uid));
        // A peer with a password refuses any other password, even one that would answer; a peer
        // without one accepts any.
        if (!peer->password.empty() && peer->password != r.password)
            outcome = Outcome::WrongPassword;
        else
            outcome = answers ? Outcome::Answer : Outcome::Ring;
    }
    auto& q = eng().queue;
    // Each nested step runs one service step after the one before: Connecting at 0%, then the
    // result, then establish for an answer. Every step first checks that the channel still exists,
    // since it may be destroyed in between. q is captured by reference, so the engine's queue must
    // outlive these actions.
    q.forService([this, id, outcome, &q] {
        if (!find(id))
            return;
        status(id, "Connecting...", 0);
        q.forService([this, id, outcome, &q] {
            if (!find(id))
                return;
            switch (outcome) {
            case Outcome::Fail:
                status(id, "Unable to connect: the user is not online", 100);
                destroy(id);
                break;
            case Outcome::WrongPassword:
                status(id, "incorrect password", 100);
                destroy(id);
                break;
            // A ringing call stays unestablished until someone destroys it.
            case Outcome::Ring:
                // Nobody answers; the caller hangs up.
                status(id, "Ringing...", 50);
                break;
            case Outcome::Answer:
                status(id, "Ringing...", 50);
                q.forService([this, id] { establish(id); });
                break;
            }
        });
    });
    return id;
}

void Channels::establish(int chanId) {
    auto it = channels_.find(chanId);
    // Returning for a channel that is gone or already established makes a queued establish run
    // once at most.
    if (it == channels_.end() || it->second.established)
        return;
    Channel& c = it->second;
    c.established = true;
    c.uiId = eng().newUiId();
    const Channel snapshot = c; // callbacks may end the channel
    const int ui = snapshot.uiId;
    // From here on, every step checks find(chanId) again, so a callback that destroyed the channel
    // stops the ones after it, while snapshot keeps the values they pass.
    Registered& reg = eng().cb;
    if (auto cb = snapshot.establishedCb) {
        Trace::callback("call_established", fnPtr(cb))
            .num("chan_id", chanId)
            .ptr("arg", snapshot.establishedArg)
            .uid("uid", snapshot.uid.data(), kUidLength);
        cb(chanId, snapshot.establishedArg, snapshot.uid.data(), kUidLength);
    }
    if (snapshot.video && find(chanId)) {
        if (auto cb = reg.videoDisplayInit) {
            Trace::callback("video_display_init", fnPtr(cb)).num("chan_id", chanId).num("ui_id", ui);
            cb(chanId, ui);
        }
        if (find(chanId))
            eng().streams.start(ui, -1);
    }
    if (snapshot.privateChat && find(chanId)) {
        const std::string text = "private w/ " + snapshot.name;
        if (auto cb = reg.privateChatInit) {
            Trace::callback("private_chat_init", fnPtr(cb))
                .num("chan_id", chanId)
                .num("ui_id", ui)
                .text("text", text.c_str());
            cb(chanId, ui, text.c_str());
        }
    }
    // Only the first conference channel to establish takes the public chat, and only when no chat,
    // neither the room's nor a channel's, is open.
    if (snapshot.conference && publicChatId_ < 0 && find(chanId)) {
        publicChatId_ = ui;
        if (auto cb = reg.publicChatInit) {
            Trace::callback("public_chat_init", fnPtr(cb)).num("ui_id", ui);
            cb(ui);
        }
    }
    // call_acceptance fires for every established channel, placed or incoming.
    if (find(chanId)) {
        if (auto cb = reg.callAcceptance) {
            Trace::callback("call_acceptance", fnPtr(cb))
                .num("chan_id", chanId)
                .text("name", snapshot.name.c_str())
                .text("location", snapshot.location.c_str())
                .uid("uid", snapshot.uid.data(), kUidLength);
            cb(chanId, snapshot.name.c_str(), snapshot.location.c_str(), snapshot.uid.data(), kUidLength);
        }
    }
    if (snapshot.conference && find(chanId))
        publicLine("<<SYS>>", " " + snapshot.name + " connected to you");
}

bool Channels::incoming(int chanId, const std::string& name, const std::string& location,
                        const std::string& uid) {
    // A blocked uid is refused before any channel exists.
    if (blocked_.count(uid))
        return false;
    Channel c;
    c.id = chanId;
    c.uid = uid;
    c.name = name;
    c.location = location;
    c.incoming = true;
    // Incoming channels always carry video and private chat; the id comes from the caller and
    // overwrites any channel with that id.
    c.video = true;
    c.privateChat = true;
    if (const auto* u = eng().world.findUser(uid))
        c.echo = u->loopback;
    channels_[chanId] = c;
    // Moving nextId_ past the caller's id keeps connect from handing out an id already used.
    if (chanId >= nextId_)
        nextId_ = chanId + 1;
    return true;
}

void Channels::incomingGone(int chanId) {
    auto it = channels_.find(chanId);
    // Only a call not yet established is dropped when its caller goes, and no callback is fired.
    if (it != channels_.end() && !it->second.established)
        channels_.erase(it);
}

bool Channels::accept(int chanId) {
    auto it = channels_.find(chanId);
    if (it == channels_.end() || !it->second.incoming || it->second.established)
        return false;
    // Cleared at once, so a second accept, or a reject, before the service step returns false.
    it->second.incoming = false; // answered
    eng().queue.forService([this, chanId] { establish(chanId); });
    return true;
}

bool Channels::reject(int chanId, bool block) {
    auto it = channels_.find(chanId);
    if (it == channels_.end() || !it->second.incoming || it->second.established)
        return false;
    if (block)
        blocked_.insert(it->second.uid);
    // Erased directly: no destroy callback or disconnect line is queued for a rejected call.
    channels_.erase(it);
    return true;
}

bool Channels::destroy(int chanId) {
    auto it = channels_.find(chanId);
    if (it == channels_.end())
        return false;
    // The copy outlives the erase; find fails from here on, while the stream stops now and the
    // callbacks run later.
    const Channel c = it->second;
    channels_.erase(it);
    if (c.uiId >= 0)
        eng().streams.stop(c.uiId);
    // When the closed channel held the public chat and the room does not own it, the first
    // established conference channel in id order takes it over; with none, it stays at -1.
    if (c.uiId == publicChatId_ && !roomChat_) {
        publicChatId_ = -1;
        // The public chat goes on with another room channel when there is one.
        for (const auto& [id, other] : channels_)
            if (other.conference && other.established) {
                publicChatId_ = other.uiId;
                break;
            }
    }
    // The channel is captured by value because its map entry is already gone.
    eng().queue.forService([c] {
        if (c.conference && c.established)
            publicLine("<<SYS>>", " " + c.name + " disconnected from you");
        if (auto cb = c.destroyCb) {
            Trace::callback("channel_destroy", fnPtr(cb)).num("chan_id", c.id).ptr("arg", c.destroyArg);
            cb(c.id, c.destroyArg);
        }
    });
    return true;
}

bool Channels::destroyByUi(int uiId) {
    const Channel* c = byUi(uiId);
    return c && destroy(c->id);
}

void Channels::hangupAll() {
    // Ids are gathered first because destroy erases from the map that is being walked.
    std::vector<int> ids;
    for (const auto& [id, c] : channels_)
        ids.push_back(id);
    for (int id : ids)
        destroy(id);
}

bool Channels::setDestroyCallback(int chanId, DwycoChannelDestroyCallback cb, void* arg) {
    auto it = channels_.find(chanId);
    if (it == channels_.end())
        return false;
    it->second.destroyCb = cb;
    it->second.destroyArg = arg;
    return true;
}

Channel* Channels::byUi(int uiId) {
    for (auto& [id, c] : channels_)
        if (c.uiId == uiId && uiId >= 0)
            return &c;
    return nullptr;
}

const Channel* Channels::find(int chanId) const {
    auto it = channels_.find(chanId);
    return it == channels_.end() ? nullptr : &it->second;
}

bool Channels::keyboard(int uiId, int com, int arg1, int arg2, const char* str, int len) {
    const Channel* c = byUi(uiId);
    // Only established private-chat channels take keys; a peer without echo takes them with true,
    // and nothing comes back.
    if (!c || !c->established || !c->privateChat)
        return false;
    if (!c->echo)
        return true;
    // The peer types back exactly what it got.
    const std::string letter(1, static_cast<char>(com));
    // A null str or a len of zero or less sends empty text.
    const std::string text = str && len > 0 ? std::string(str, static_cast<size_t>(len)) : std::string();
    eng().queue.forService([uiId, letter, arg1, arg2, text] {
        if (auto cb = eng().cb.privateChatDisplay) {
            Trace::callback("private_chat_display", fnPtr(cb))
                .num("ui_id", uiId)
                .text("com", letter.c_str())
                .num("arg1", arg1)
                .num("arg2", arg2)
                .bytes("str", text.data(), static_cast<int>(text.size()))
                .num("len", static_cast<int>(text.size()));
            cb(uiId, letter.c_str(), arg1, arg2, text.c_str(), static_cast<int>(text.size()));
        }
    });
    return true;
}

void Channels::setRecipient(const std::string& uid, bool on) {
    if (on)
        recipients_.insert(uid);
    else
        recipients_.erase(uid);
}

bool Channels::chatLine(int id, const std::string& line) {
    // A negative id is refused, so -1 never matches even while no public chat is open.
    if (id < 0 || id != publicChatId_)
        return false;
    std::string me = "me";
    if (eng().account && !eng().account->account.get("handle").empty())
        me = eng().account->account.get("handle");
    std::vector<std::string> answers;
    // Echoing conference peers answer with the same line; in selective mode only those whose uid
    // is a recipient do.
    for (const auto& [chan, c] : channels_)
        if (c.conference && c.established && c.echo && (!selective_ || recipients_.count(c.uid)))
            answers.push_back(c.name);
    // The own line is shown first, then each answer in channel id order, all at a later service
    // step.
    eng().queue.forService([me, line, answers] {
        publicLine(me, line);
        for (const auto& name : answers)
            publicLine(name, line);
    });
    return true;
}

void Channels::openRoomChat(bool fresh) {
    // fresh drops only an id the room owns, so a new id and a new public_chat_init follow. An open
    // channel chat is taken over by the room without a new init.
    if (fresh && roomChat_)
        publicChatId_ = -1;
    const bool open = publicChatId_ >= 0;
    roomChat_ = true;
    if (open)
        return;
    publicChatId_ = eng().newUiId();
    if (auto cb = eng().cb.publicChatInit) {
        Trace::callback("public_chat_init", fnPtr(cb)).num("ui_id", publicChatId_);
        cb(publicChatId_);
    }
}

void Channels::closeRoomChat() {
    if (!roomChat_)
        return;
    // The chat passes to the first established conference channel, else it closes to -1; no
    // callback tells the host.
    roomChat_ = false;
    publicChatId_ = -1;
    for (const auto& [id, c] : channels_)
        if (c.conference && c.established) {
            publicChatId_ = c.uiId;
            break;
        }
}

void Channels::clear() {
    // Channels are dropped without any destroy callback, ids restart at 1 and every blocked caller
    // is allowed again.
    channels_.clear();
    nextId_ = 1;
    publicChatId_ = -1;
    roomChat_ = false;
    selective_ = false;
    recipients_.clear();
    blocked_.clear();
}

} // namespace kavio::engine
