#include "MessageOutcomes.h"

#include <algorithm>
#include <memory>
#include <utility>

CMessageOutcomes::CMessageOutcomes(Tell tell, TrafficOf trafficOf)
    : CTickTimer(kTickMs, Wake::WhenDue), tell(std::move(tell)), trafficOf(std::move(trafficOf)) {}

CMessageOutcomes::~CMessageOutcomes() {
    Cancel();
}

void CMessageOutcomes::take(CMessageElement& message, const std::string& contactId) {
    message.setTicket(++lastTicket);
    opened.push_back({lastTicket, message.getNetworkId(), contactId, TickCount()});
    arm();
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
    opened.erase(message);
    arm();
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
    arm();
    if (!due.empty())
        tellOnNextTurn();
}

void CMessageOutcomes::clear() {
    opened.clear();
    due.clear();
    Reset();
}

uint64_t CMessageOutcomes::dueOf(const Open& message, uint64_t now) const {
    const LinkTraffic traffic = trafficOf ? trafficOf(message.networkId) : LinkTraffic{};
    // Its network's traffic counts from its taking on: what went before says nothing of it.
    const uint64_t latest =
        traffic.leaving ? now : std::max({message.since, traffic.lastLeft, traffic.lastArrival});
    return std::min(latest + kSendLimitMs, message.since + kSendMostMs);
}

void CMessageOutcomes::arm() {
    if (opened.empty()) {
        Reset();
        return;
    }
    const uint64_t now = TickCount();
    uint64_t soonest = UINT64_MAX;
    for (const Open& message : opened)
        soonest = std::min(soonest, dueOf(message, now));
    After(soonest > now ? static_cast<uint32_t>(soonest - now) : 0);
}

void CMessageOutcomes::OnTimeout() {
    // Oldest first, so one contact's are told in the order they were sent: on one network a
    // later message is never due before an earlier one.
    const uint64_t now = TickCount();
    for (auto it = opened.begin(); it != opened.end();) {
        if (dueOf(*it, now) <= now) {
            due.push_back({it->networkId, std::move(it->contactId), false});
            it = opened.erase(it);
        } else {
            ++it;
        }
    }
    arm();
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
