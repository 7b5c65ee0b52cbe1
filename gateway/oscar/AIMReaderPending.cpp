// Handlers that the dispatch already routes to and whose units come later (contact-list
// changes and authorization). Until then each one only logs that its frame arrived.
#include "AIMReader.h"

void CAIMReader::analyze0x13_0x0E() {
    notHandledYet("analyze0x13_0x0E");
}

void CAIMReader::authorizationRequestReceived() {
    notHandledYet("authorizationRequestReceived");
}

void CAIMReader::userAddYou() {
    notHandledYet("userAddYou");
}
