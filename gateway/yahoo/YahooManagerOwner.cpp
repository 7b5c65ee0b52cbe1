#include "YahooManagerOwner.h"

#include "TransportManager.h"

void CYahooManagerOwner::meEventReceived(CEventElement& element) {
    manager_.meEventReceived(element);
}

void CYahooManagerOwner::networkDisconnected() {
    manager_.networkDisconnected();
}

void CYahooManagerOwner::addSecret(const std::string& secret) {
    manager_.addSecret(secret);
}
