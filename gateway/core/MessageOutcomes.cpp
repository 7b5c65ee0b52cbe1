/*
 * Tracks each host message from its taking until its outcome is told. take queues an Open entry
 * with a new ticket. settle, failAll and the timer mark entries written or failed, and release
 * moves to due each one that no earlier open message of the same contact holds back. Outcomes
 * reach the host through tell, from a posted loop task or from the timer, with a weak life token
 * checked after every call. arm re-arms the timer after each change to the open set.
 */
#include "MessageOutcomes.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

CMessageOutcomes::CMessageOutcomes(Tell tell, TrafficOf trafficOf)
    : CTickTimer(kTickMs, Wake::WhenDue), tell(std::move(tell)), trafficOf(std::move(trafficOf)) {}

CMessageOutcomes::~CMessageOutcomes() {
    Cancel();
}

void CMessageOutcomes::take(CMessageElement& message, const std::string& contactId) {
    // Pre-increment makes the first ticket 1, so ticket 0 never names a taken message.
    message.setTicket(++lastTicket);
    opened.push_back({lastTicket, message.getNetworkId(), contactId, TickCount(), std::nullopt});
    arm();
}

bool CMessageOutcomes::open(const CMessageElement& message) const {
    return std::any_of(opened.begin(), opened.end(),
                       [&](const Open& o) { return o.ticket == message.getTicket() && !o.written; });
}

void CMessageOutcomes::settle(const CMessageElement& message, bool written) {
    const auto it = std::find_if(opened.begin(), opened.end(), [&](const Open& o) {
        return o.ticket == message.getTicket() && !o.written;
    });
    // Ticket 0 is a library message and is ignored, and so is a second settle of one already
    // settled.
    if (message.getTicket() == 0 || it == opened.end())
        return;
    it->written = written;
    release();
}

void CMessageOutcomes::failAll(int networkId) {
    // Marks only unsettled entries failed; those already settled keep their outcome.
    for (Open& message : opened) {
        if (message.networkId == networkId && !message.written)
            message.written = false;
    }
    release();
}

void CMessageOutcomes::clear() {
    opened.clear();
    due.clear();
    Reset();
}

void CMessageOutcomes::release() {
    // The contacts with a message still open, as far as the walk has come.
    std::set<std::pair<int, std::string>> waiting;
    const size_t before = due.size();
    // For example, with A1 open, A2 written and B1 failed in that order: A1 puts A into waiting,
    // A2 stays behind it, and B1 moves to due.
    for (auto it = opened.begin(); it != opened.end();) {
        std::pair<int, std::string> contact{it->networkId, it->contactId};
        if (!it->written) {
            waiting.insert(std::move(contact));
            ++it;
        } else if (waiting.count(contact) != 0) {
            ++it;
        } else {
            // contactId can be moved from because the entry is erased next.
            due.push_back({it->networkId, std::move(it->contactId), *it->written});
            it = opened.erase(it);
        }
    }
    arm();
    // A post is needed only when an outcome has newly become due.
    if (due.size() > before)
        tellOnNextTurn();
}

uint64_t CMessageOutcomes::dueOf(const Open& message, uint64_t now) const {
    const LinkTraffic traffic = trafficOf ? trafficOf(message.networkId) : LinkTraffic{};
    // Its network's traffic counts from its taking on: what went before says nothing of it.
    return waitEndsAt(message.since, lastMoved(traffic, now), kSendLimitMs, kSendMostMs);
}

void CMessageOutcomes::arm() {
    const uint64_t now = TickCount();
    std::optional<uint64_t> soonest;
    for (const Open& message : opened) {
        if (!message.written)
            soonest = std::min(soonest.value_or(UINT64_MAX), dueOf(message, now));
    }
    if (!soonest) {
        Reset();
        return;
    }
    // A deadline already past fires at once.
    After(*soonest > now ? static_cast<uint32_t>(*soonest - now) : 0);
}

void CMessageOutcomes::OnTimeout() {
    const uint64_t now = TickCount();
    for (Open& message : opened) {
        // Overdue messages fail here; release then orders them behind any earlier open ones.
        if (!message.written && dueOf(message, now) <= now)
            message.written = false;
    }
    release();
    // The timer runs on a loop turn of its own, so outcomes are told directly rather than posted.
    tellDue();
}

void CMessageOutcomes::tellOnNextTurn() {
    win32::EventLoop* loop = win32::EventLoop::current();
    // Only one post at a time; the task clears the flag itself. With no loop, nothing is posted
    // and outcomes stay in due.
    if (tellingPosted || !loop)
        return;
    tellingPosted = true;
    std::weak_ptr<const char> life = lifeToken();
    loop->post([this, life] {
        // The object may already be freed when the task runs.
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
        // Each outcome leaves the queue before tell runs, so a nested settle or tellDue finds the
        // rest of the queue consistent.
        const Outcome outcome = std::move(due.front());
        due.pop_front();
        tell(outcome.networkId, outcome.contactId, outcome.written);
        if (life.expired())
            return;
    }
}
