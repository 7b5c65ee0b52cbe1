// External networks through the gateway library: the account of each network is kept in memory
// (its password too, never logged nor written); starting loads the gateway once and starts the
// network's transport on the server eim.ini names. What the gateway reports is acted on in the
// service step: contacts become pals with a user record naming their network, their messages
// unread quick messages, their presence the pals' online state; the status callback given to
// dwyco_eim_start hears how the network fares.
#include "EimServers.h"
#include "Exports.h"
#include "Uid.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <utility>

using namespace kavio::engine;

namespace {

// The own status a transport starts with.
constexpr int32_t kOwnStatusOnline = 1;
// The special quick messages that answer a pal-authorization request.
constexpr int kSpecialRefuse = 2;
constexpr int kSpecialGrant = 3;

// The gateway's notices.
enum Notice : int {
    kLoggedInElsewhere = 5,
    kLoginRefused = 6,
    kConnectionLost = 7,
    kConnectionGaveUp = 8,
    kSignOnUnanswered = 9,
    kNameNotFound = 10,
    kConnectionRefused = 11,
    kConnectionQuiet = 12,
    kConnectionClosed = 13,
    kSignedOn = 14,
};

// Why an attempt failed, by the notice that tells it before the loss; null for another notice.
const char* lossReason(int code) {
    switch (code) {
    case kSignOnUnanswered:
        return "the server does not answer";
    case kNameNotFound:
        return "the name was not found";
    case kConnectionRefused:
        return "the connection was refused";
    case kConnectionQuiet:
        return "the connection went quiet";
    case kConnectionClosed:
        return "the server closed the connection";
    default:
        return nullptr;
    }
}

bool validNetwork(int network) {
    return network >= DWYCO_EIM_ICQ && network <= DWYCO_EIM_YAHOO;
}

void report(int network, DwycoEimStatusCallback cb, const std::string& text, int status) {
    eng().queue.forService([network, cb, text, status] {
        if (!cb)
            return;
        Trace::callback("eim_status", reinterpret_cast<const void*>(cb))
            .num("network", network)
            .text("text", text.c_str())
            .num("status", status);
        cb(network, text.c_str(), status);
    });
}

int stateOf(const ExternalNetwork& n) {
    if (!n.running)
        return DWYCO_EIM_STATE_OFF;
    return n.connected ? DWYCO_EIM_STATE_ON : DWYCO_EIM_STATE_TRYING;
}

// Tells the network's callback what happened, with the state it left the network in.
void report(int network, const std::string& text) {
    if (auto it = eng().networks.find(network); it != eng().networks.end())
        report(network, it->second.cb, text, stateOf(it->second));
}

// The network went off by itself: the reason stays for dwyco_eim_state.
void reportEnd(int network, const std::string& why) {
    ExternalNetwork& n = eng().networks[network];
    n.ended = why;
    report(network, n.cb, why, stateOf(n));
}

// The gateway's pause before its next attempt after this many failed in a row.
std::chrono::milliseconds retryPause(int failures) {
    std::chrono::milliseconds pause{TRELINK_FIRST_RETRY_MS};
    for (int i = 1; i < failures && pause.count() < TRELINK_MOST_RETRY_MS; ++i)
        pause *= 2;
    return std::min(pause, std::chrono::milliseconds{TRELINK_MOST_RETRY_MS});
}

// What the network is doing, as dwyco_eim_state says it.
std::string activity(const ExternalNetwork& n) {
    const std::string where = n.server.host + ":" + std::to_string(n.server.port);
    switch (stateOf(n)) {
    case DWYCO_EIM_STATE_ON:
        return "connected to " + where;
    case DWYCO_EIM_STATE_TRYING: {
        // Why the last try failed stays said while the next one signs on.
        std::string text = (n.signingOn ? "signing on to " : "connecting to ") + where;
        if (!n.lossWhy.empty())
            text += "; " + n.lossWhy;
        const auto left = n.nextTry - std::chrono::steady_clock::now();
        if (!n.signingOn && n.failures > 0 && left > std::chrono::steady_clock::duration::zero()) {
            // Whole seconds, rounded up: "in 0 s" would be a try already under way.
            const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
            text += ", next try in " + std::to_string(seconds) + " s";
        }
        return text;
    }
    default:
        if (n.ended.empty())
            return "off";
        std::string why = n.ended;
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
        return "off (" + why + ")";
    }
}

// A screen name as the networks compare it: case and spaces aside.
std::string screenKey(const std::string& screenName) {
    std::string lower;
    for (char c : screenName)
        if (c != ' ')
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A pal of an external network gets a user id of its own: a marker byte, the network and
// eight bytes of the screen name's hash.
std::string externalUid(int network, const std::string& screenName) {
    unsigned long long h = 1469598103934665603ULL; // FNV-1a
    for (unsigned char c : screenKey(screenName))
        h = (h ^ c) * 1099511628211ULL;
    std::string uid{'\xE1', static_cast<char>(network)};
    for (int i = 0; i < 8; ++i)
        uid += static_cast<char>((h >> (8 * i)) & 0xFF);
    return uid;
}

const char* networkWord(int network) {
    switch (network) {
    case DWYCO_EIM_ICQ:
        return "ICQ";
    case DWYCO_EIM_AIM:
        return "AIM";
    case DWYCO_EIM_MSN:
        return "MSN";
    default:
        return "Yahoo";
    }
}

Fields contactRecord(int network, const std::string& screen, const std::string& name) {
    return {{"name", name},
            {"location", networkWord(network)},
            {"description", screen},
            {"network", std::to_string(network)}};
}

// Keeps a contact as a pal of its network; the name is only set when it is new or given. A nick
// that is only the screen name (all a Yahoo list or an add's answer carries) names nothing, so
// the name the user gave stays.
std::string addPal(int network, const std::string& screen, const std::string& nick) {
    const std::string uid = externalUid(network, screen);
    AccountState& a = *eng().account;
    const Fields* old = a.users.find(uid);
    const bool named = !nick.empty() && screenKey(nick) != screenKey(screen);
    std::string name = nick.empty() ? screen : nick;
    if (!named && old)
        if (auto it = old->find("name"); it != old->end())
            name = it->second;
    a.users.update(uid, contactRecord(network, screen, name));
    a.pals.add(uid);
    eng().refreshUsers = true;
    return uid;
}

// Keeps a contact who is no pal on record, so its messages have a sender with a name: the nick
// when one is given, which also replaces a name that was only the screen name.
std::string noteContact(int network, const std::string& screen, const std::string& nick = {}) {
    const std::string uid = externalUid(network, screen);
    const Fields* old = eng().account->users.find(uid);
    const auto name = old ? old->find("name") : Fields::const_iterator{};
    const bool unnamed = !old || name == old->end() || name->second == screen;
    if (!old || (unnamed && !nick.empty()))
        eng().account->users.update(uid, contactRecord(network, screen, nick.empty() ? screen : nick));
    return uid;
}

void setPresence(const std::string& uid, int status) {
    eng().presence[uid] = status;
    eng().refreshUsers = true;
}

void networkDown(int network, bool stillRunning) {
    ExternalNetwork& n = eng().networks[network];
    n.connected = false;
    n.signingOn = false;
    n.running = stillRunning;
    // Presence comes again with the list after a reconnect.
    for (auto& [uid, status] : eng().presence)
        if (uid.size() > 1 && uid[1] == static_cast<char>(network))
            status = 0;
    eng().refreshUsers = true;
}

// Ends the network's transport in the gateway, which then forgets the network's settings.
void stopTransport(int network) {
    if (eng().gateway.running())
        eng().gateway.lib.stopTransport(static_cast<uint32_t>(GatewayHost::transportOf(network)));
}

void sendOutcome(const GatewaySend& s, bool sent) {
    if (sent && s.onSent)
        s.onSent();
    if (sent && s.detailCb) {
        Trace::callback("message_send_detail", reinterpret_cast<const void*>(s.detailCb))
            .num("comp_id", s.compId)
            .text("text", "Message Sent")
            .num("percent", 100);
        s.detailCb(s.compId, "Message Sent", 100, s.detailArg);
    }
    if (s.statusCb) {
        const int code = sent ? 1 : 2;
        Trace::callback("message_send_status", reinterpret_cast<const void*>(s.statusCb))
            .num("comp_id", s.compId)
            .num("code", code);
        s.statusCb(s.compId, code, s.statusArg);
    }
}

// The gateway's word on a message handed on: the first still waiting to that contact of the
// network is the one it means.
void onMessageOutcome(int network, const std::string& contact, bool written) {
    auto& sends = eng().gateway.sends;
    const auto it = std::find_if(sends.begin(), sends.end(), [&](const GatewaySend& s) {
        return s.network == network && s.contact == contact;
    });
    if (it == sends.end())
        return;
    const GatewaySend s = *it;
    sends.erase(it);
    sendOutcome(s, written);
}

void onNotice(int network, int code) {
    switch (code) {
    // The network ends here, at once: a start, even right after, begins it afresh.
    case kLoggedInElsewhere:
        stopTransport(network);
        networkDown(network, false);
        reportEnd(network, "Logged in elsewhere");
        break;
    case kLoginRefused:
        stopTransport(network);
        networkDown(network, false);
        reportEnd(network, "Login refused");
        break;
    case kSignOnUnanswered:
    case kNameNotFound:
    case kConnectionRefused:
    case kConnectionQuiet:
    case kConnectionClosed:
        eng().networks[network].lossNoticed = lossReason(code);
        break;
    case kSignedOn: {
        // Only now is the network on: its list is in. The gateway's wait before a restart is back
        // to the first here too, so the count of failed tries starts again.
        ExternalNetwork& n = eng().networks[network];
        if (!n.running)
            break;
        n.connected = true;
        n.signingOn = false;
        n.failures = 0;
        n.lossWhy.clear();
        eng().refreshUsers = true;
        report(network, "Connected");
        break;
    }
    case kConnectionLost: {
        // A network that ended (its sign-on elsewhere told in the same breath) stays off.
        ExternalNetwork& n = eng().networks[network];
        n.lossWhy = std::exchange(n.lossNoticed, {});
        if (!n.running)
            break;
        networkDown(network, true);
        ++n.failures;
        n.nextTry = std::chrono::steady_clock::now() + retryPause(n.failures);
        std::string said = n.lossWhy.empty() ? "connection lost" : n.lossWhy;
        said[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(said[0])));
        report(network, said);
        break;
    }
    case kConnectionGaveUp:
        networkDown(network, false);
        reportEnd(network, "Connection lost, no reconnect attempt left");
        break;
    default:
        break;
    }
}

void act(const GatewayEvent& e) {
    using K = GatewayEvent::Kind;
    if (!eng().account)
        return;
    switch (e.kind) {
    case K::ContactAdded:
        setPresence(addPal(e.network, e.contact, e.text), e.value);
        break;
    case K::ContactRemoved: {
        const std::string uid = externalUid(e.network, e.contact);
        eng().account->pals.remove(uid);
        eng().presence.erase(uid);
        eng().refreshUsers = true;
        break;
    }
    case K::Status:
        setPresence(externalUid(e.network, e.contact), e.value);
        break;
    case K::Message: {
        const std::string uid = noteContact(e.network, e.contact);
        StoredMessage m;
        m.id = MessageStore::newId();
        m.creator = uid;
        m.text = e.text; // plain, as the contact wrote it
        eng().receive(std::move(m), false);
        break;
    }
    case K::AuthRequest: {
        const std::string uid = noteContact(e.network, e.contact, e.text);
        if (auto cb = eng().cb.palAuth) {
            Trace::callback("pal_auth", reinterpret_cast<const void*>(cb))
                .uid("uid", uid.data(), static_cast<int>(uid.size()))
                .num("kind", 1);
            cb(uid.data(), static_cast<int>(uid.size()), 1);
        }
        break;
    }
    case K::Connected: {
        // The server said hello; the try goes on until the sign-on is through (notice 14) or fails.
        ExternalNetwork& n = eng().networks[e.network];
        if (!n.running || n.connected)
            break;
        n.signingOn = true;
        report(e.network, "Signing on");
        break;
    }
    case K::Disconnected: {
        ExternalNetwork& n = eng().networks[e.network];
        // A notice has told why already, or the user stopped it.
        if (n.connected && n.running) {
            networkDown(e.network, true);
            report(e.network, "Connection lost");
        }
        break;
    }
    case K::Notice:
        onNotice(e.network, e.value);
        break;
    case K::MessageOutcome:
        onMessageOutcome(e.network, e.contact, e.value != 0);
        break;
    }
}

} // namespace

namespace kavio::engine {

void serviceGateway() {
    Engine& e = eng();
    for (const GatewayEvent& ev : e.gateway.pump())
        act(ev);
    // A message the gateway has said nothing of by the backstop failed.
    auto& sends = e.gateway.sends;
    const auto now = e.gateway.now();
    std::vector<GatewaySend> late;
    for (auto it = sends.begin(); it != sends.end();)
        if (it->backstop <= now) {
            late.push_back(*it);
            it = sends.erase(it);
        } else {
            ++it;
        }
    for (const auto& s : late)
        sendOutcome(s, false);
}

std::optional<ExternalContact> externalContact(const std::string& uid) {
    if (!eng().account)
        return std::nullopt;
    const Fields* rec = eng().account->users.find(uid);
    if (!rec)
        return std::nullopt;
    auto net = rec->find("network");
    auto screen = rec->find("description");
    if (net == rec->end() || screen == rec->end())
        return std::nullopt;
    const int network = std::atoi(net->second.c_str()) & 0x7F;
    if (!validNetwork(network) || externalUid(network, screen->second) != uid)
        return std::nullopt;
    return ExternalContact{network, screen->second};
}

int externalStatus(const std::string& uid) {
    auto c = externalContact(uid);
    if (!c)
        return -1;
    auto net = eng().networks.find(c->network);
    if (net == eng().networks.end() || !net->second.connected)
        return 0;
    auto p = eng().presence.find(uid);
    return p != eng().presence.end() && p->second > 0 ? 1 : 0;
}

void sendExternal(const ExternalContact& to, const std::string& text, int special, int compId,
                  DwycoMessageSendStatusCallback statusCb, void* statusArg,
                  DwycoMessageSendDetailCallback detailCb, void* detailArg, std::function<void()> onSent) {
    GatewayHost& g = eng().gateway;
    GatewaySend s{to.network,       to.screen, compId,    statusCb,
                  statusArg,        detailCb,  detailArg, g.now() + g.sendBackstop,
                  std::move(onSent)};
    const int transport = GatewayHost::transportOf(to.network);
    uint32_t code = 0;
    if (!g.running() || !eng().networks[to.network].running) {
        code = 7;
    } else if (special == kSpecialGrant || special == kSpecialRefuse) {
        code = g.lib.authorizationAnswer(static_cast<uint32_t>(transport), to.screen.c_str(),
                                         static_cast<int32_t>(to.screen.size()),
                                         special == kSpecialGrant ? 1 : 0);
    } else if (special >= 0 || text.empty()) {
        code = 10; // nothing the network can carry
    } else {
        code = g.lib.sendMessage(static_cast<uint32_t>(transport), text.c_str(),
                                 static_cast<int32_t>(text.size()), to.screen.c_str(),
                                 static_cast<int32_t>(to.screen.size()));
    }
    Trace("gateway_send").num("network", to.network).num("special", special).num("result", code);
    // An authorization answer has no outcome to wait for: taken is sent.
    if (code != 0 || special >= 0) {
        sendOutcome(s, code == 0);
        return;
    }
    // A message waits for the gateway's word that it was written.
    g.sends.push_back(std::move(s));
}

} // namespace kavio::engine

extern "C" {

void dwyco_eim_set_acct_info(int network, const char* name, const char* password) {
    // The password never goes to the log.
    Trace("dwyco_eim_set_acct_info")
        .num("network", network)
        .text("name", name)
        .text("password", password && *password ? "(set)" : "");
    if (!validNetwork(network))
        return;
    ExternalNetwork& n = eng().networks[network];
    n.name = name ? name : "";
    n.password = password ? password : "";
}

int dwyco_eim_start(int network, DwycoEimStatusCallback cb) {
    Trace t("dwyco_eim_start");
    t.num("network", network).fn("cb", cb);
    if (!validNetwork(network) || !eng().account)
        return static_cast<int>(t.result(0));
    ExternalNetwork& n = eng().networks[network];
    n.cb = cb;
    if (n.running)
        return static_cast<int>(t.result(1));
    if (n.name.empty() || n.password.empty() || t.failure()) {
        reportEnd(network, "Login failed");
        return static_cast<int>(t.result(1));
    }
    const auto server = EimServers::of(eng().account->folder, network);
    if (!server) {
        reportEnd(network, std::string("The ") + networkWord(network) + " server in " +
                               EimServers::kFileName + " is not valid");
        return static_cast<int>(t.result(1));
    }
    if (auto why = eng().gateway.start()) {
        reportEnd(network, *why);
        return static_cast<int>(t.result(1));
    }
    const uint32_t code = eng().gateway.lib.startTransport(
        static_cast<uint32_t>(GatewayHost::transportOf(network)), n.name.c_str(),
        static_cast<int32_t>(n.name.size()), n.password.c_str(), static_cast<int32_t>(n.password.size()),
        server->host.c_str(), static_cast<int32_t>(server->host.size()), server->port, kOwnStatusOnline,
        GatewayHost::kReconnectAttempts);
    if (code != 0) {
        reportEnd(network, "The gateway refused to start the network (code " + std::to_string(code) + ")");
        return static_cast<int>(t.result(1));
    }
    n.running = true;
    n.connected = false;
    n.signingOn = false;
    n.server = *server;
    n.failures = 0;
    n.ended.clear();
    n.lossWhy.clear();
    n.lossNoticed.clear();
    report(network, "Connecting");
    return static_cast<int>(t.result(1));
}

int dwyco_eim_stop(int network) {
    Trace t("dwyco_eim_stop");
    t.num("network", network);
    auto it = eng().networks.find(network);
    if (it == eng().networks.end() || !it->second.running)
        return static_cast<int>(t.result(0));
    stopTransport(network);
    networkDown(network, false);
    it->second.ended.clear();
    report(network, "Stopped");
    return static_cast<int>(t.result(1));
}

int dwyco_eim_state(int network, const char** what_out) {
    Trace t("dwyco_eim_state");
    t.num("network", network).ptr("what_out", what_out);
    static const ExternalNetwork kNeverStarted;
    const auto it = eng().networks.find(network);
    const ExternalNetwork& n = it != eng().networks.end() ? it->second : kNeverStarted;
    eng().lastEimActivity = t.outText("what_out").value_or(activity(n));
    if (what_out)
        *what_out = eng().lastEimActivity.c_str();
    return static_cast<int>(t.result(stateOf(n)));
}

void dwyco_eim_pal_add(int network, const char* screen_name, int len_screen_name, const char* nick,
                       int len_nick) {
    Trace("dwyco_eim_pal_add")
        .num("network", network)
        .bytes("screen_name", screen_name, len_screen_name)
        .num("len_screen_name", len_screen_name)
        .bytes("nick", nick, len_nick)
        .num("len_nick", len_nick);
    if (!validNetwork(network) || !eng().account || !screen_name || len_screen_name <= 0 ||
        static_cast<size_t>(len_screen_name) > GatewayHost::kMaxContact)
        return;
    const std::string screen(screen_name, static_cast<size_t>(len_screen_name));
    std::string name;
    if (nick && len_nick > 0)
        name.assign(nick, std::min(static_cast<size_t>(len_nick), GatewayHost::kMaxNick));
    addPal(network, screen, name);
    if (eng().gateway.running() && eng().networks[network].running)
        eng().gateway.lib.addUser(static_cast<uint32_t>(GatewayHost::transportOf(network)), screen.c_str(),
                                  static_cast<int32_t>(screen.size()), name.c_str(),
                                  static_cast<int32_t>(name.size()));
}

} // extern "C"
