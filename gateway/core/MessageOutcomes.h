#pragma once
// The host's messages the library took and has not yet told the outcome of. Each is told once,
// written or failed, on a later turn of the loop: never inside the transport code that wrote it
// or found its connection lost, which a host callback could pull away. One contact's are told in
// the order they were taken: an outcome known early waits until every message of the same
// network and contact (as the host named it) taken before it has been told, since the host gives
// each outcome to the oldest message it still waits on for that contact. A message fails once
// nothing has arrived on its network for the send limit since the later of its taking and the
// last byte leaving there, while none is leaving; on a slow link that still carries it waits,
// though never past the most. A transport that still holds one asks open() before it writes it.
// The timer is armed only while a message is open.
#include "../include/trelink.h"
#include "LinkTraffic.h"
#include "MessageElement.h"
#include "TickTimer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

class CMessageOutcomes : public CTickTimer {
public:
    static constexpr uint32_t kSendLimitMs = TRELINK_SEND_LIMIT_MS;
    static constexpr uint32_t kSendMostMs = TRELINK_SEND_MOST_MS;

    // Tells the host one outcome; it may call the library again, and free this object.
    using Tell = std::function<void(int networkId, const std::string& contactId, bool written)>;
    // The traffic on a network's connection now; none known when not given.
    using TrafficOf = std::function<LinkTraffic(int networkId)>;
    explicit CMessageOutcomes(Tell tell, TrafficOf trafficOf = {});
    ~CMessageOutcomes() override;

    // Gives the message its ticket and starts its time; contactId is the contact as the host named
    // it, which its outcome names.
    void take(CMessageElement& message, const std::string& contactId);
    // The message was taken and is neither written nor failed yet: it may still be written.
    bool open(const CMessageElement& message) const;
    // The outcome of an open message; nothing for one that is not (settled already, or not the
    // host's). It is told once those taken before it for the same contact have been.
    void settle(const CMessageElement& message, bool written);
    // Every open message of the network fails: its transport ended.
    void failAll(int networkId);
    // Forgets every message, told or not: nobody is told any more.
    void clear();

protected:
    void OnTimeout() override;

private:
    static constexpr uint32_t kTickMs = 1000;

    struct Open {
        uint64_t ticket;
        int networkId;
        std::string contactId;
        uint64_t since;
        // Settled: held until the contact's earlier messages have been told.
        std::optional<bool> written;
    };
    struct Outcome {
        int networkId;
        std::string contactId;
        bool written;
    };

    // Moves every settled message that no earlier open one of its contact holds back to the
    // outcomes to tell, in the order taken, and tells them on the next turn.
    void release();
    // When the message fails unless its network's traffic moves on.
    uint64_t dueOf(const Open& message, uint64_t now) const;
    // Arms the soonest deadline of the open messages, or nothing when none is open.
    void arm();
    void tellOnNextTurn();
    void tellDue();

    Tell tell;
    TrafficOf trafficOf;
    // In the order taken: open ones, and settled ones held behind them.
    std::deque<Open> opened;
    std::deque<Outcome> due;
    uint64_t lastTicket = 0;
    bool tellingPosted = false;
};
