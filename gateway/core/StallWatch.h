#pragma once
// Watches a connection for a server that has stopped: a unit of its protocol (a frame, a line, a
// packet) that was begun and never finished, or a request that the server answers (a keep-alive)
// after which no whole unit came. A server that cuts a frame and keeps the socket open, sends a
// byte now and then, or goes quiet between two units would otherwise keep its transport connected
// and deaf for good. Bytes that trickle in do not count as progress; only a finished unit does.
// The timer runs only while a unit is open or an answer is awaited.
#include "TickTimer.h"

#include <cstdint>
#include <functional>
#include <optional>

class CStallWatch : public CTickTimer {
public:
    // A unit open this long, or an answer awaited this long, ends the connection: the shortest
    // keep-alive pace, a minute.
    static constexpr uint32_t kStallLimitMs = 60000;

    enum class Stall { UnitUnfinished, Unanswered };

    // onStall runs once a unit has been open, or an answer awaited, kStallLimitMs; it may free the
    // watch.
    explicit CStallWatch(std::function<void(Stall)> onStall);
    ~CStallWatch() override;

    // After a received block: whether a unit was finished in it (which also answers a request),
    // and whether one is open at its end.
    void received(bool unitFinished, bool unitOpen);
    // A request that the server answers has gone out. One still unanswered keeps its deadline.
    void awaitAnswer();
    // Nothing is open or awaited any more (the connection ended).
    void stop();

protected:
    void OnTimeout() override;

private:
    static constexpr uint32_t kTickMs = 1000;

    // Arms the timer for the sooner deadline, or stops it when there is none.
    void rearm();

    std::function<void(Stall)> onStall;
    // Tick counts by which the open unit must be finished and an answer must have come.
    std::optional<uint64_t> unitBy;
    std::optional<uint64_t> answerBy;
};
