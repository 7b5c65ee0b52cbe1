#pragma once
// Watches a connection for a unit of its protocol (a frame, a line, a packet) that was begun and
// never finished: a server that cuts a frame and keeps the socket open, or sends a byte now and
// then, would otherwise keep its transport connected and deaf for good. Bytes that trickle in do
// not count as progress; only a finished unit does. The timer runs only while a unit is open.
#include "TickTimer.h"

#include <cstdint>
#include <functional>

class CStallWatch : public CTickTimer {
public:
    // A unit open this long ends the connection: the shortest keep-alive pace, a minute.
    static constexpr uint32_t kStallLimitMs = 60000;

    // onStall runs once a unit has been open kStallLimitMs; it may free the watch.
    explicit CStallWatch(std::function<void()> onStall);
    ~CStallWatch() override;

    // After a received block: whether a unit was finished in it, and whether one is open at its end.
    void received(bool unitFinished, bool unitOpen);
    // No unit is open any more (the connection ended).
    void stop();

protected:
    void OnTimeout() override;

private:
    static constexpr uint32_t kTickMs = 1000;

    std::function<void()> onStall;
    bool watching = false;
};
