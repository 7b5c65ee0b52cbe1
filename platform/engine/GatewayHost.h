#pragma once
// The engine's side of the instant-messaging gateway: the loaded library, what its callbacks
// reported since the last service step, and the quick messages whose outcome is still open.
// The callbacks only record; the engine acts on the records in its service step, outside the
// gateway's own calls, so acting may call the gateway again.
#include "GatewayLibrary.h"
#include "dwyco.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kavio::engine {

struct GatewayEvent {
    enum class Kind {
        ContactAdded,
        ContactRemoved,
        Message,
        Status,
        Connected,
        Disconnected,
        AuthRequest,
        Notice
    };
    Kind kind;
    int network; // the engine's numbering, 1 ICQ .. 4 Yahoo
    std::string contact;
    std::string text; // nick or message
    int value = 0;    // status or notice code
};

// A quick message handed to the gateway: sent unless the network reports a failed send soon.
struct GatewaySend {
    int network;
    int compId;
    DwycoMessageSendStatusCallback statusCb;
    void* statusArg;
    DwycoMessageSendDetailCallback detailCb;
    void* detailArg;
    int steps = 0;
    // Files the sent message; run only when the send counts as sent.
    std::function<void()> onSent;
};

class GatewayHost {
public:
    // Longest texts taken from a contact; longer ones are dropped (ids) or cut (nick, message).
    static constexpr size_t kMaxContact = 80;
    static constexpr size_t kMaxNick = 100;
    static constexpr size_t kMaxMessage = 8192;
    // A network that is on keeps trying until it is turned off or its login is refused. The
    // gateway spends its attempts over the network's whole run (a reconnect does not give them
    // back) and spaces them up to a minute apart, so the engine asks for as many as it can count.
    static constexpr int32_t kReconnectAttempts = std::numeric_limits<int32_t>::max();

    // The library's transport id of a network, and back; -1 for none.
    static int transportOf(int network);
    static int networkOf(uint32_t transport);

    // Loads and initialises the library once; a text saying why when it cannot.
    std::optional<std::string> start();
    // Stops every transport and unloads the library.
    void shutdown();
    bool running() const { return initialised_; }

    // Serves the library without waiting and hands over what its callbacks reported.
    std::vector<GatewayEvent> pump();
    // The library's descriptor that becomes readable when its sockets or timers are due; -1
    // while it is not running.
    int eventHandle() const;
    void record(GatewayEvent e) { events_.push_back(std::move(e)); }

    std::string path; // the library to load; empty: none
    GatewayLibrary lib;
    std::deque<GatewaySend> sends;

private:
    bool initialised_ = false;
    std::vector<GatewayEvent> events_;
};

} // namespace kavio::engine
