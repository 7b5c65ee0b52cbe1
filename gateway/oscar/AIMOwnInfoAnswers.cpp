/*
 * Keeps the own-info answers still awaited, oldest first, and finds which messages each answer
 * proves. asked appends an entry, first letting told messages go and, at kLimit, giving up the
 * oldest entry; proves attaches a ticket to the entry just appended; answered removes every entry
 * up to the matched one and returns the tickets still open. settled_ counts leading entries known
 * to hold no open message, so dropTold resumes where it stopped, and each removal from the front
 * lowers it. givenUp_ counts answers still owed to given-up entries.
 */
#include "AIMOwnInfoAnswers.h"

#include <algorithm>
#include <iterator>

std::optional<CMessageElement> CAIMOwnInfoAnswers::asked(uint32_t requestId) {
    dropTold();
    std::optional<CMessageElement> givenUp;
    // The returned optional is empty when the oldest entry holds no message or dropTold already
    // let it go.
    if (awaited_.size() >= kLimit) {
        givenUp = std::move(awaited_.front().message);
        awaited_.pop_front();
        ++givenUp_;
        settled_ -= settled_ > 0 ? 1 : 0;
    }
    awaited_.push_back({requestId, std::nullopt});
    return givenUp;
}

void CAIMOwnInfoAnswers::proves(uint32_t requestId, const CMessageElement& message) {
    // Only the newest entry can take a message, and only when its id matches.
    if (!awaited_.empty() && awaited_.back().requestId == requestId) {
        // The entry keeps a cleared copy, not the message as given.
        CMessageElement ticket(message);
        ticket.Clear();
        awaited_.back().message = std::move(ticket);
    }
}

std::vector<CMessageElement> CAIMOwnInfoAnswers::answered(uint32_t requestId) {
    std::vector<CMessageElement> proven;
    if ((requestId & kServerOwnBit) != 0)
        return proven;
    auto answeredOne = std::find_if(awaited_.begin(), awaited_.end(),
                                    [&](const Awaited& a) { return a.requestId == requestId; });
    // With ids [5, 7] awaited and an answer with id 0: if givenUp_ is 2 it drops to 1 and nothing
    // is proven; if 0, entry 5 is answered.
    if (answeredOne == awaited_.end()) {
        if (givenUp_ > 0) {
            --givenUp_;
            return proven;
        }
        if (awaited_.empty())
            return proven;
        answeredOne = awaited_.begin();
    }
    // Any answer reaching an entry means no answer to a given-up one is still coming.
    givenUp_ = 0;
    const auto end = std::next(answeredOne);
    for (auto it = awaited_.begin(); it != end; ++it) {
        if (it->message && stillOpen_(*it->message))
            proven.push_back(std::move(*it->message));
    }
    const auto answeredCount = static_cast<size_t>(std::distance(awaited_.begin(), end));
    // min keeps settled_ from wrapping: settled_ 1 with 3 entries removed gives 0.
    settled_ -= std::min(settled_, answeredCount);
    awaited_.erase(awaited_.begin(), end);
    return proven;
}

size_t CAIMOwnInfoAnswers::messages() const {
    return static_cast<size_t>(std::count_if(awaited_.begin(), awaited_.end(),
                                             [](const Awaited& a) { return a.message.has_value(); }));
}

void CAIMOwnInfoAnswers::dropTold() {
    // Messages fail oldest first (at the send limit), so the told ones are found from the front;
    // the entries before settled_ hold none still open.
    while (settled_ < awaited_.size()) {
        Awaited& a = awaited_[settled_];
        if (a.message) {
            if (stillOpen_(*a.message))
                return;
            a.message.reset();
        }
        ++settled_;
    }
}
