#include "MessageOutcomes.h"

#include <algorithm>
#include <memory>
#include <utility>

CMessageOutcomes::CMessageOutcomes(Tell tell) : CTickTimer(kTickMs, Wake::WhenDue), tell(std::move(tell)) {}

CMessageOutcomes::~CMessageOutcomes() {
    Cancel();
}

void CMessageOutcomes::take(CMessageElement& message, const std::string& contactId) {
    message.setTicket(++lastTicket);
    opened.push_back({lastTicket, message.getNetworkId(), contactId, TickCount()});
    if (opened.size() == 1)
        armForFirst();
}

bool CMessageOutcomes::open(const CMessageElement& message) const {
    return std::any_of(opened.begin(), opened.end(),
                       [&](const Open& o) { return o.ticket == message.getTicket(); });
}

void CMessageOutcomes::settle(const CMessageElement& message, bool written) {
    const auto it = std::find_if(opened.begin(), opened.end(),
                                 [&](const Open& o) { return o.ticket == message.getTicket(); });
    if (message.getTicket() != 0 && it != opened.end())
        resolve(it, written);
}

void CMessageOutcomes::resolve(std::deque<Open>::iterator message, bool written) {
    due.push_back({message->networkId, std::move(message->contactId), written});
    const bool first = message == opened.begin();
    opened.erase(message);
    if (first)
        armForFirst();
    tellOnNextTurn();
}

void CMessageOutcomes::failAll(int networkId) {
    for (auto it = opened.begin(); it != opened.end();) {
        if (it->networkId == networkId) {
            due.push_back({it->networkId, std::move(it->contactId), false});
            it = opened.erase(it);
        } else {
            ++it;
        }
    }
    armForFirst();
    if (!due.empty())
        tellOnNextTurn();
}

void CMessageOutcomes::clear() {
    opened.clear();
    due.clear();
    Reset();
}

void CMessageOutcomes::armForFirst() {
    if (opened.empty()) {
        Reset();
        return;
    }
    const uint64_t waited = TickCount() - opened.front().since;
    After(waited >= kSendLimitMs ? 0 : static_cast<uint32_t>(kSendLimitMs - waited));
}

void CMessageOutcomes::OnTimeout() {
    while (!opened.empty() && TickCount() - opened.front().since >= kSendLimitMs) {
        due.push_back({opened.front().networkId, std::move(opened.front().contactId), false});
        opened.pop_front();
    }
    armForFirst();
    tellDue();
}

void CMessageOutcomes::tellOnNextTurn() {
    win32::EventLoop* loop = win32::EventLoop::current();
    if (tellingPosted || !loop)
        return;
    tellingPosted = true;
    std::weak_ptr<const char> life = lifeToken();
    loop->post([this, life] {
        if (life.expired())
            return;
        tellingPosted = false;
        tellDue();
    });
}

void CMessageOutcomes::tellDue() {
    // The host may free this object, or settle further messages, from inside a call.
    std::weak_ptr<const char> life = lifeToken();
    while (!due.empty()) {
        const Outcome outcome = std::move(due.front());
        due.pop_front();
        tell(outcome.networkId, outcome.contactId, outcome.written);
        if (life.expired())
            return;
    }
}
