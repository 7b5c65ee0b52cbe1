/*
 * Connects the engine to a loaded instant-messaging gateway library. A static callback table turns
 * each library callback into a GatewayEvent recorded on the engine's gateway. Reports for unknown
 * transports or with unreadable contact ids are dropped. start opens and initialises the library
 * once with that table, pump serves it without waiting and hands over the events gathered since
 * the previous pump, and shutdown deinitialises, unloads and discards pending events and sends.
 * Transport ids and the engine's network numbers are mapped both ways, with -1 for values either
 * side does not know.
 */
#include "GatewayHost.h"

#include "Engine.h"

#include <utility>

namespace kavio::engine {

namespace {

constexpr int32_t kInterfaceVersion = 1;
constexpr int32_t kNoLog = 0;
// With the named authorization request, so the user is told who asks, and each message's outcome.
constexpr int32_t kCallbackCount = 13;
// Keep-alives on: a connection that goes quiet is found at the gateway's pace.
constexpr int32_t kKeepAlivesOn = 1;

// The library's transport ids.
enum Transport : int { kIcq = 0, kMsn = 1, kAim = 2, kYahoo = 3 };

// A text from the library, or nothing when its length is not plausible.
std::optional<std::string> take(const char* p, int32_t n, size_t max, bool cut) {
    // A null pointer or a length of zero or less gives nothing, so an empty text also counts as
    // absent.
    if (!p || n <= 0)
        return std::nullopt;
    auto len = static_cast<size_t>(n);
    // Too long: ids (cut false) are refused, while nicks and messages are cut. Example: a
    // 8200-byte message is cut to 8192, then moved back while p[len] is a UTF-8 continuation byte.
    // p[len] lies within the n bytes because n exceeds max.
    if (len > max) {
        if (!cut)
            return std::nullopt;
        len = max;
        // Never end inside a UTF-8 sequence.
        while (len > 0 && (static_cast<unsigned char>(p[len]) & 0xC0) == 0x80)
            --len;
    }
    return std::string(p, len);
}

void put(GatewayEvent::Kind kind, uint32_t transport, const char* c, int32_t cl, std::string text = {},
         int value = 0) {
    // An event from a transport without an engine network is dropped.
    const int network = GatewayHost::networkOf(transport);
    if (network < 0)
        return;
    std::string contact;
    // Connected, Disconnected and Notice carry no contact. Every other kind needs a readable id or
    // the event is dropped.
    if (kind != GatewayEvent::Kind::Connected && kind != GatewayEvent::Kind::Disconnected &&
        kind != GatewayEvent::Kind::Notice) {
        auto id = take(c, cl, GatewayHost::kMaxContact, false);
        if (!id)
            return;
        contact = std::move(*id);
    }
    Engine::instance().gateway.record({kind, network, std::move(contact), std::move(text), value});
}

HostCallbackTable table() {
    using K = GatewayEvent::Kind;
    HostCallbackTable t{};
    t.contactAdded = [](uint32_t id, const char* c, int32_t cl, const char* n, int32_t nl, int32_t s) {
        // A nick that cannot be taken becomes empty, and the event is still recorded.
        put(K::ContactAdded, id, c, cl, take(n, nl, GatewayHost::kMaxNick, true).value_or(""), s);
    };
    t.contactRemoved = [](uint32_t id, const char* c, int32_t cl) { put(K::ContactRemoved, id, c, cl); };
    t.messageReceived = [](uint32_t id, const char* c, int32_t cl, const char* m, int32_t ml) {
        // A message whose text cannot be taken is dropped entirely.
        if (auto text = take(m, ml, GatewayHost::kMaxMessage, true))
            put(K::Message, id, c, cl, std::move(*text));
    };
    t.statusChanged = [](uint32_t id, const char* c, int32_t cl, int32_t s) {
        put(K::Status, id, c, cl, {}, s);
    };
    t.transportConnected = [](uint32_t id) { put(K::Connected, id, nullptr, 0); };
    t.transportDisconnected = [](uint32_t id) { put(K::Disconnected, id, nullptr, 0); };
    t.authorizationRequest = [](uint32_t id, const char* c, int32_t cl) { put(K::AuthRequest, id, c, cl); };
    t.authorizationRequestNamed = [](uint32_t id, const char* c, int32_t cl, const char* n, int32_t nl) {
        put(K::AuthRequest, id, c, cl, take(n, nl, GatewayHost::kMaxNick, true).value_or(""));
    };
    // Nicks stay the ones the list gave; ignore lists are not used by the engine.
    t.nickChanged = [](uint32_t, const char*, int32_t, const char*, int32_t) {};
    t.userAddedToIgnorList = [](uint32_t, const char*, int32_t) {};
    t.userRemovedFromIgnorList = [](uint32_t, const char*, int32_t) {};
    t.notice = [](uint32_t id, int32_t code) { put(K::Notice, id, nullptr, 0, {}, code); };
    t.messageOutcome = [](uint32_t id, const char* c, int32_t cl, int32_t written) {
        // Any nonzero count means written (1), zero means failed (0), as GatewayEvent::value
        // expects.
        put(K::MessageOutcome, id, c, cl, {}, written != 0 ? 1 : 0);
    };
    return t;
}

// The library keeps a pointer to the table while it is initialised.
const HostCallbackTable kTable = table();

} // namespace

int GatewayHost::transportOf(int network) {
    switch (network) {
    case DWYCO_EIM_ICQ:
        return kIcq;
    case DWYCO_EIM_AIM:
        return kAim;
    case DWYCO_EIM_MSN:
        return kMsn;
    case DWYCO_EIM_YAHOO:
        return kYahoo;
    default:
        return -1;
    }
}

int GatewayHost::networkOf(uint32_t transport) {
    switch (transport) {
    case kIcq:
        return DWYCO_EIM_ICQ;
    case kAim:
        return DWYCO_EIM_AIM;
    case kMsn:
        return DWYCO_EIM_MSN;
    case kYahoo:
        return DWYCO_EIM_YAHOO;
    default:
        return -1;
    }
}

std::optional<std::string> GatewayHost::start() {
    // An already running library counts as success, so repeated calls are harmless.
    if (initialised_)
        return std::nullopt;
    if (path.empty())
        return "No gateway library is set";
    if (auto why = lib.open(path))
        return why;
    // On a nonzero init code the library is closed again, leaving the host not running so a later
    // start can retry.
    if (const uint32_t code = lib.init(kInterfaceVersion, kNoLog, &kTable, kCallbackCount)) {
        lib.close();
        return "The gateway library refused to start (code " + std::to_string(code) + ")";
    }
    lib.keepAlive(kKeepAlivesOn);
    initialised_ = true;
    return std::nullopt;
}

void GatewayHost::shutdown() {
    // deinit is called only after a successful init, while close and the clearing always run.
    if (initialised_)
        lib.deinit();
    initialised_ = false;
    lib.close();
    events_.clear();
    sends.clear();
}

int GatewayHost::eventHandle() const {
    return initialised_ ? lib.eventHandle() : -1;
}

std::vector<GatewayEvent> GatewayHost::pump() {
    if (initialised_)
        lib.processEvents(0);
    // Swaps the gathered events out, leaving events_ empty for the next step.
    return std::exchange(events_, {});
}

} // namespace kavio::engine
