#pragma once
// The engine's side of the instant-messaging gateway: the loaded library, what its callbacks
// reported since the last service step, and the quick messages whose outcome is still open.
// The callbacks only record; the engine acts on the records in its service step, outside the
// gateway's own calls, so acting may call the gateway again.
#include "GatewayLibrary.h"
#include "dwyco.h"

#include <chrono>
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
        Notice,
        MessageOutcome
    };
    Kind kind;
    int network; // the engine's numbering, 1 ICQ .. 4 Yahoo
    std::string contact;
    std::string text; // nick or message
    int value = 0;    // status, notice code, or 1 for a message written and 0 for one that failed
};

// A quick message handed to the gateway: sent once the gateway tells that it was written to the
// network's connection, failed when it tells otherwise or tells nothing by the backstop.
struct GatewaySend {
    int network;
    std::string contact; // as handed to the gateway, which names it so in the outcome
    int compId;
    DwycoMessageSendStatusCallback statusCb;
    void* statusArg;
    DwycoMessageSendDetailCallback detailCb;
    void* detailArg;
    std::chrono::steady_clock::time_point backstop; // by GatewayHost::now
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
    // How long a handed-on message waits for the gateway's word: the gateway tells within its
    // longest send time (one contact's in the order sent, each still by its own most); the few
    // seconds more only cover the service step that hears it late.
    static constexpr std::chrono::milliseconds kSendBackstop{TRELINK_SEND_MOST_MS + 5000};
    static_assert(kSendBackstop.count() > TRELINK_SEND_MOST_MS);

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
    // In the order they were handed on; the gateway tells the outcomes of one contact's in order.
    std::deque<GatewaySend> sends;
    std::chrono::milliseconds sendBackstop = kSendBackstop; // scripted runs may shorten it

    // The clock of the backstops: the steady clock, moved ahead by what a script skipped.
    std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now() + ahead_; }
    void skipAhead(std::chrono::steady_clock::duration d) { ahead_ += d; }

private:
    std::chrono::steady_clock::duration ahead_{};
    bool initialised_ = false;
    std::vector<GatewayEvent> events_;
};

} // namespace kavio::engine
