// The manager's timer: restarts lost transports, stops ended ones and paces the keep-alives.
#include "TransportManager.h"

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
    for (int id : kOrder)
        superviseNetwork(id);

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

void CTransportManager::superviseNetwork(int id) {
    Entry* entry = entryOf(id);
    if (!entry || !entry->network)
        return;
    const int state = entry->network->getState();
    if (state == 1) {
        if (entry->settings && entry->settings->getAttempts() != 0) {
            stopTransport(id, true);
            if (eventContact) {
                eventContact->setNetworkId(id);
                eventContact->setEventType(TrelinkEvent::ConnectionFailed);
                meEventReceived(*eventContact);
            }
            // The host may have stopped the transport meanwhile (state 2): then it stays stopped.
            if (transportState[static_cast<size_t>(id)] == 2) {
                entry->settings.reset();
                return;
            }
            if (!entry->settings || entry->network)
                return;
            entry->settings->setAttempts(entry->settings->getAttempts() - 1);
            const CTransportSettings kept(*entry->settings);
            startTransport(&kept);
        } else {
            stopTransport(id, false);
            if (eventContact) {
                eventContact->setNetworkId(id);
                eventContact->setEventType(TrelinkEvent::ConnectionFailedTalert);
                meEventReceived(*eventContact);
            }
        }
    } else if (state == 2 || state == 3) {
        stopTransport(id, false);
    }
}

void CTransportManager::networkDisconnected() {
    if (timer)
        timer->Cancel();
    bool armed = false;
    for (int id : kOrder) {
        Entry* entry = entryOf(id);
        if (!entry || !entry->network || !entry->settings)
            continue;
        const std::string name = noticeName(id);
        switch (entry->network->getState()) {
        case 1:
            log(name + ": DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT");
            reportContactsOffline(id);
            if (timer)
                timer->After(kCheckInterval);
            armed = true;
            break;
        case 2:
            log(name + ": DISCONNECTION_STATUS_DISCONNECT");
            reportContactsOffline(id);
            if (timer)
                timer->After(kNoticeInterval);
            armed = true;
            if (eventContact) {
                eventContact->setNetworkId(id);
                eventContact->setEventType(TrelinkEvent::ConnectionFailed);
                meEventReceived(*eventContact);
            }
            break;
        case 3: {
            log((id == 3 ? std::string("YAHOO") : name) + ": DISCONNECTION_STATUS_AUTHORIZATION_FAILED");
            if (timer)
                timer->After(kNoticeInterval);
            armed = true;
            auto refused = std::make_unique<CContactElement>(id);
            refused->setEventType(TrelinkEvent::AuthorizationFailed);
            meEventReceived(*refused);
            break;
        }
        default:
            break;
        }
    }
    // A notice that found no reason must not leave the supervision without a deadline.
    if (!armed && timer)
        timer->After(kCheckInterval);
}
