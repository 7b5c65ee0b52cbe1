#pragma once
// Watches a connection for a server that has stopped, and keeps when bytes last came and went.
// Alive means bytes keep arriving: the connection ends once nothing has arrived for a minute while
// a unit of its protocol (a frame, a line, a packet) is begun, or while a request that the server
// answers (a keep-alive, the request behind a message) is awaited. A server that cuts a frame and
// keeps the socket open, or goes quiet between two units, would otherwise keep its transport
// connected and deaf for good; a slow link that still carries is never cut. A request is awaited
// only once its last byte has left: on a slow link what is queued ahead of it may take minutes to
// go, and no answer comes before. Any whole unit received counts as the answer, whatever it
// says; bytes that trickle in without ever finishing one do not keep the request awaited for
// good: no whole unit within the most after the request was written ends the connection too, as
// a message fails then.
// A link that stops carrying what we send is the kernel's link watch's to find.
// The timer runs while a unit is open, an answer is awaited, or written bytes are still leaving
// (then once a second, to see when they have gone).
#include "../include/trelink.h"
#include "AwaitedAnswer.h"
#include "LinkTraffic.h"
#include "TickTimer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

class CStallWatch : public CTickTimer {
public:
    // Nothing received for this long while a unit is open or an answer awaited ends the
    // connection: the shortest keep-alive pace, a minute.
    static constexpr uint32_t kStallLimitMs = 60000;
    // No whole unit this long after a request was written ends the connection, however the link
    // still moves: a message's most.
    static constexpr uint32_t kAnswerMostMs = TRELINK_SEND_MOST_MS;

    // Unanswered: nothing arrived for kStallLimitMs after a keep-alive had left; Unacknowledged:
    // the same after a message. AnswerOverdue: bytes kept arriving, but no whole unit within
    // kAnswerMostMs.
    enum class Stall { UnitUnfinished, Unanswered, Unacknowledged, AnswerOverdue };

    // onStall runs once nothing has arrived for kStallLimitMs while a unit is open or an answer
    // awaited, or once an answer is kAnswerMostMs overdue; it may free the watch. queued: the
    // bytes written and not yet gone (ours and the kernel's), read while some are leaving.
    CStallWatch(std::function<void(Stall)> onStall, std::function<size_t()> queued);
    ~CStallWatch() override;

    // After a received block: whether a unit was finished in it (which also answers a request),
    // and whether one is open at its end.
    void received(bool unitFinished, bool unitOpen);
    // The count of bytes just written to the socket.
    void sent(size_t count);
    // A request that the server answers has just been written, for what. One still unanswered
    // keeps its deadlines and names the stall.
    void awaitAnswer(AwaitedAnswer what);
    // Nothing is open, awaited or leaving any more (the connection ended).
    void stop();
    LinkTraffic traffic() const;

protected:
    void OnTimeout() override;

private:
    static constexpr uint32_t kTickMs = 1000;

    // No request is awaited any more.
    void forgetRequest();
    // While written bytes are leaving: notes how far they have gone.
    void noteLeaving();
    // When the connection ends unless bytes (or, for an awaited answer past its most, the answer)
    // arrive first, and why; none while nothing is open or awaited.
    struct Due {
        uint64_t at;
        Stall why;
    };
    std::optional<Due> due() const;
    // Arms the timer for the deadline, or the next look at the leaving bytes, or stops it.
    void rearm();

    std::function<void(Stall)> onStall;
    std::function<size_t()> queued;
    bool unitOpen = false;
    bool leaving = false;
    uint64_t lastArrival = 0;
    uint64_t lastLeft = 0;
    // Bytes written on this connection; the count at the end of the awaited request, when it was
    // written, and when its last byte had gone.
    uint64_t written = 0;
    std::optional<uint64_t> requestEnd;
    AwaitedAnswer awaited = AwaitedAnswer::KeepAlive;
    uint64_t askedAt = 0;
    std::optional<uint64_t> answerFrom;
};
