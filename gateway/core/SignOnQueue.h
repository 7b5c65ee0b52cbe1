#pragma once
// The host's messages to one transport while it signs on: until its contact list is in, a contact
// cannot be looked up, so a message waits for the end of the sign-on. Bounded in count and in
// time, so a sign-on that never ends holds nothing for good. The timer is armed only while a
// message waits.
#include "MessageElement.h"
#include "TickTimer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class CSignOnQueue : public CTickTimer {
public:
    // The most messages that wait at once; a further one is refused at the call.
    static constexpr size_t kMostWaiting = 32;
    // A message that has waited this long fails.
    static constexpr uint32_t kLongestWaitMs = 60000;

    // expired runs for each message that waited kLongestWaitMs, after it was taken out; it may
    // use the queue again.
    explicit CSignOnQueue(std::function<void(const CMessageElement&)> expired);
    ~CSignOnQueue() override;

    bool full() const { return waiting.size() >= kMostWaiting; }
    bool empty() const { return waiting.empty(); }
    size_t size() const { return waiting.size(); }
    // Adds the message behind those waiting; false, and nothing kept, when full.
    bool add(const CMessageElement& message);
    // The message that has waited longest, taken out; nothing when none waits.
    std::optional<CMessageElement> take();

protected:
    void OnTimeout() override;

private:
    static constexpr uint32_t kTickMs = 1000;

    struct Waiting {
        CMessageElement message;
        uint64_t since;
    };
    // Arms the deadline of the message that has waited longest, or nothing when none waits.
    void armForFirst();

    std::function<void(const CMessageElement&)> expired;
    std::deque<Waiting> waiting;
};
