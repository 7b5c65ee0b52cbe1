/*
 * First in, first out over a deque: add refuses at kMostWaiting, and take moves the oldest message
 * out to the caller.
 */
#include "SignOnQueue.h"

#include <utility>

bool CSignOnQueue::add(const CMessageElement& message) {
    if (full())
        return false;
    waiting.push_back(message);
    return true;
}

std::optional<CMessageElement> CSignOnQueue::take() {
    if (waiting.empty())
        return std::nullopt;
    CMessageElement first = std::move(waiting.front());
    waiting.pop_front();
    return first;
}
