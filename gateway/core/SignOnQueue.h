#pragma once
// The host's messages to one transport while it signs on: until its contact list is in, a contact
// cannot be looked up, so a message waits for the end of the sign-on. Bounded in count; the time
// a message may wait is the send limit of the message outcomes, which tell the host.
#include "MessageElement.h"

#include <cstddef>
#include <deque>
#include <optional>

class CSignOnQueue {
public:
    // The most messages that wait at once; a further one is refused at the call.
    static constexpr size_t kMostWaiting = 32;

    bool full() const { return waiting.size() >= kMostWaiting; }
    size_t size() const { return waiting.size(); }
    // Adds the message behind those waiting; false, and nothing kept, when full.
    bool add(const CMessageElement& message);
    // The message that has waited longest, taken out; nothing when none waits.
    std::optional<CMessageElement> take();
    void clear() { waiting.clear(); }

private:
    std::deque<CMessageElement> waiting;
};
