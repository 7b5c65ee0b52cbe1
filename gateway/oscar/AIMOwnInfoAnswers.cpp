#include "AIMOwnInfoAnswers.h"

#include <algorithm>
#include <iterator>

bool CAIMOwnInfoAnswers::roomForMessage() {
    dropTold();
    return awaited_.size() < kMessageLimit;
}

std::optional<CMessageElement> CAIMOwnInfoAnswers::asked(uint32_t requestId) {
    dropTold();
    std::optional<CMessageElement> givenUp;
    if (awaited_.size() >= kLimit) {
        givenUp = std::move(awaited_.front().message);
        awaited_.pop_front();
    }
    awaited_.push_back({requestId, std::nullopt});
    return givenUp;
}

void CAIMOwnInfoAnswers::proves(uint32_t requestId, const CMessageElement& message) {
    if (!awaited_.empty() && awaited_.back().requestId == requestId)
        awaited_.back().message = message;
}

std::vector<CMessageElement> CAIMOwnInfoAnswers::answered(uint32_t requestId) {
    std::vector<CMessageElement> proven;
    if ((requestId & kServerOwnBit) != 0 || awaited_.empty())
        return proven;
    auto answeredOne = std::find_if(awaited_.begin(), awaited_.end(),
                                    [&](const Awaited& a) { return a.requestId == requestId; });
    if (answeredOne == awaited_.end())
        answeredOne = awaited_.begin();
    const auto end = std::next(answeredOne);
    for (auto it = awaited_.begin(); it != end; ++it) {
        if (it->message && stillOpen_(*it->message))
            proven.push_back(std::move(*it->message));
    }
    awaited_.erase(awaited_.begin(), end);
    return proven;
}

size_t CAIMOwnInfoAnswers::messages() const {
    return static_cast<size_t>(std::count_if(awaited_.begin(), awaited_.end(),
                                             [](const Awaited& a) { return a.message.has_value(); }));
}

void CAIMOwnInfoAnswers::dropTold() {
    for (Awaited& a : awaited_) {
        if (a.message && !stillOpen_(*a.message))
            a.message.reset();
    }
}
