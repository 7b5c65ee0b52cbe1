#include "SignOnQueue.h"

#include <memory>
#include <utility>

CSignOnQueue::CSignOnQueue(std::function<void(const CMessageElement&)> expired)
    : CTickTimer(kTickMs, Wake::WhenDue), expired(std::move(expired)) {}

CSignOnQueue::~CSignOnQueue() {
    Cancel();
}

bool CSignOnQueue::add(const CMessageElement& message) {
    if (full())
        return false;
    waiting.push_back({message, TickCount()});
    if (waiting.size() == 1)
        armForFirst();
    return true;
}

std::optional<CMessageElement> CSignOnQueue::take() {
    if (waiting.empty())
        return std::nullopt;
    CMessageElement first = std::move(waiting.front().message);
    waiting.pop_front();
    // A later message keeps the deadline armed for the first: it fires early and re-arms.
    if (waiting.empty())
        Reset();
    return first;
}

void CSignOnQueue::armForFirst() {
    if (waiting.empty()) {
        Reset();
        return;
    }
    const uint64_t waited = TickCount() - waiting.front().since;
    After(waited >= kLongestWaitMs ? 0 : static_cast<uint32_t>(kLongestWaitMs - waited));
}

void CSignOnQueue::OnTimeout() {
    // The callback may free the queue (through the host's calls).
    std::weak_ptr<const char> life = lifeToken();
    while (!waiting.empty() && TickCount() - waiting.front().since >= kLongestWaitMs) {
        CMessageElement late = std::move(waiting.front().message);
        waiting.pop_front();
        expired(late);
        if (life.expired())
            return;
    }
    armForFirst();
}
