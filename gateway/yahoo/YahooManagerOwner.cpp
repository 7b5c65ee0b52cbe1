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
