// The manager's timer: restarts lost transports, stops ended ones and paces the keep-alives.
#include "TransportManager.h"

#include "OrbiListener.h"

#include <algorithm>
#include <memory>

namespace {

// Supervision looks at the networks in this order.
constexpr int kOrder[] = {1, 3, 0, 2};

const char* noticeName(int networkId) {
    switch (networkId) {
    case 0:
        return "ICQ";
    case 1:
        return "MSN";
    case 2:
        return "AOL";
    default:
        return "Yahoo";
    }
}

} // namespace

void CTransportManager::TimerExpired() {
    // The pace below counts expiries, so every expiry goes back to the regular deadline (a notice
    // may have shortened it). A notice raised from here on still sets the next one.
    if (timer)
        timer->After(kCheckInterval);
    for (int id : kOrder) {
        watchSignOn(id);
        superviseNetwork(id);
    }
    armForRetries();

    if (!advanceSeconds())
        return;
    log("CTransportManager::TimerExpired()");
    if (keepAliveSwitch == 0)
        return;
    ++keepAliveRound;
    for (int id : {0, 2, 1, 3}) {
        const bool everyRound = isNetwork(id, TrelinkNetwork::Icq) || isNetwork(id, TrelinkNetwork::Aim);
        if (!everyRound && keepAliveRound % 3 != 0)
            continue;
        Entry* entry = entryOf(id);
        if (entry && entry->network && entry->settings)
            entry->network->sendKeepAlive();
    }
}

void CTransportManager::raiseConnectionEvent(int networkId, TrelinkEvent type) {
    if (!eventContact)
        return;
    eventContact->setNetworkId(networkId);
    eventContact->setEventType(type);
    meEventReceived(*eventContact);
}

void CTransportManager::armForRetries() {
    if (!timer)
        return;
    const uint64_t at = now();
    for (const Entry& entry : entries) {
        if (entry.network && entry.settings && stateOf(entry) == kLostTryAgain && entry.retryAt > at)
            timer->NoLaterThan(static_cast<uint32_t>(entry.retryAt - at));
    }
}

int CTransportManager::stateOf(const Entry& entry) {
    return entry.signOnOverdue ? kLostTryAgain : entry.network->getState();
}

void CTransportManager::watchSignOn(int id) {
    Entry* entry = entryOf(id);
    if (!entry || !entry->network || !entry->signOn || stateOf(*entry) != 0)
        return;
    // The connected event alone is not through: a server that says hello and then nothing would
    // leave the network on with nothing arriving. Once the last step has been answered, a server
    // that stops is the stall watch's and the keep-alives'.
    if (signOnJustThrough(id)) {
        signedOn(id);
        return;
    }
    // Kept across the try's connections: one that takes over starts with no traffic of its own.
    const uint64_t at = now();
    Entry::SignOnTry& signOn = *entry->signOn;
    signOn.moved = std::max(signOn.moved, lastMoved(entry->network->traffic(), at));
    if (at < waitEndsAt(signOn.began, signOn.moved, kSignOnLimit, kSignOnMost))
        return;
    const bool quiet = at >= signOn.moved + kSignOnLimit;
    entry->signOn.reset();
    log(logName(id) +
        (quiet ? " Transport: not signed on, nothing came for a minute; the server does not answer"
               : " Transport: not signed on within five minutes; the server does not answer"));
    // Cut off at once, so that a late answer cannot carry this attempt on beside its restart.
    entry->network->retire();
    entry->signOnOverdue = true;
    if (listener) {
        DispatchScope scope(*this);
        CEventElement unanswered(id);
        listener->meSignOnUnanswered(unanswered);
    }
    // Then as any loss: the host hears of it, and the restart waits out the back-off. The host may
    // have stopped the transport on hearing the first notice.
    if (entry->signOnOverdue)
        networkDisconnected();
}

bool CTransportManager::signOnJustThrough(int id) {
    const Entry* entry = entryOf(id);
    return entry && entry->network && entry->signOn && stateOf(*entry) == 0 &&
           transportState[static_cast<size_t>(id)] == 1 && entry->network->signOnComplete();
}

void CTransportManager::signedOn(int id) {
    Entry* entry = entryOf(id);
    entry->signOn.reset();
    entry->retryDelay = kFirstRetryDelay;
    if (listener) {
        DispatchScope scope(*this);
        CEventElement through(id);
        listener->meSignedOn(through);
    }
}

void CTransportManager::superviseNetwork(int id) {
    Entry* entry = entryOf(id);
    if (!entry || !entry->network)
        return;
    const int state = stateOf(*entry);
    if (state == 1) {
        if (entry->settings && entry->settings->getAttempts() != 0) {
            // The restarts come further apart each time, so the attempts cover a longer outage.
            if (now() < entry->retryAt)
                return;
            // A loss that came without a notice is told now; a notice told it at once.
            const bool told = entry->noticedState == 1;
            if (!told)
                reportContactsOffline(id);
            if (!entry->network)
                return; // the host stopped it on hearing that
            stopTransport(id, true);
            if (!told)
                raiseConnectionEvent(id, TrelinkEvent::ConnectionFailed);
            // The host may have stopped the transport meanwhile (state 2): then it stays stopped.
            if (transportState[static_cast<size_t>(id)] == 2) {
                entry->settings.reset();
                return;
            }
            if (!entry->settings || entry->network)
                return;
            entry->settings->setAttempts(entry->settings->getAttempts() - 1);
            entry->retryDelay = std::min(entry->retryDelay * 2, kMostRetryDelay);
            const CTransportSettings kept(*entry->settings);
            startTransport(&kept);
        } else {
            stopTransport(id, false);
            raiseConnectionEvent(id, TrelinkEvent::ConnectionFailedTalert);
        }
    } else if (state == 2 || state == 3) {
        stopTransport(id, false);
    }
}

bool CTransportManager::tellLinkFailure(int id) {
    Entry* entry = entryOf(id);
    CNetworkInterface* network = entry->network.get();
    const LinkFailure why = network->linkFailure();
    if (why == LinkFailure::Other || !listener)
        return true;
    {
        DispatchScope scope(*this);
        CEventElement failed(id);
        listener->meLinkFailed(failed, why);
    }
    return entry->network.get() == network;
}

void CTransportManager::networkDisconnected() {
    for (int id : kOrder) {
        Entry* entry = entryOf(id);
        if (!entry || !entry->network || !entry->settings)
            continue;
        const int state = stateOf(*entry);
        // A notice that reports again what was reported changes nothing, nor does it put the
        // supervision off.
        if (state == entry->noticedState)
            continue;
        entry->noticedState = state;
        const std::string name = noticeName(id);
        switch (state) {
        case 1:
            log(name + ": DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT");
            reportContactsOffline(id);
            entry->retryAt = now() + entry->retryDelay;
            if (timer)
                timer->NoLaterThan(entry->retryDelay);
            // Why, when the socket said so, before the loss; the host may stop the transport on
            // hearing it, and then hears of no loss.
            if (!tellLinkFailure(id))
                continue;
            raiseConnectionEvent(id, TrelinkEvent::ConnectionFailed);
            break;
        case 2:
            log(name + ": DISCONNECTION_STATUS_DISCONNECT");
            reportContactsOffline(id);
            if (timer)
                timer->NoLaterThan(kNoticeInterval);
            raiseConnectionEvent(id, TrelinkEvent::ConnectionFailed);
            break;
        case 3: {
            log((id == 3 ? std::string("YAHOO") : name) + ": DISCONNECTION_STATUS_AUTHORIZATION_FAILED");
            if (timer)
                timer->NoLaterThan(kNoticeInterval);
            auto refused = std::make_unique<CContactElement>(id);
            refused->setEventType(TrelinkEvent::AuthorizationFailed);
            meEventReceived(*refused);
            break;
        }
        default:
            break;
        }
        if (state != 0)
            failWaiting(id);
    }
}
