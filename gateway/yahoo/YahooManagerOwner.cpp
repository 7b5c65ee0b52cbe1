/*
 * Forwards each event, disconnection, sign-on completion and message outcome from the Yahoo
 * transport, unchanged, to the transport manager it wraps.
 */
#include "YahooManagerOwner.h"

#include "TransportManager.h"

void CYahooManagerOwner::meEventReceived(CEventElement& element) {
    manager_.meEventReceived(element);
}

void CYahooManagerOwner::networkDisconnected() {
    manager_.networkDisconnected();
}

void CYahooManagerOwner::signOnCompleted(int networkId) {
    manager_.signOnCompleted(networkId);
}

void CYahooManagerOwner::messageOutcome(const CMessageElement& message, bool written) {
    manager_.messageOutcome(message, written);
}
