// Handlers that the dispatch already routes to and whose units come later (login reply,
// contact list, presence, messages, authorization, ICQ meta). Until then each one only logs
// that its frame arrived.
#include "AIMReader.h"

void CAIMReader::analyzeAuthResult() {
    notHandledYet("analyzeAuthResult");
}

void CAIMReader::analyze0x17_0x07() {
    notHandledYet("analyze0x17_0x07");
}

void CAIMReader::completeSignOn() {
    notHandledYet("completeSignOn");
}

void CAIMReader::analyzeReceivedOnLineStatus() {
    notHandledYet("analyzeReceivedOnLineStatus");
}

void CAIMReader::analyzeReceivedOffLineStatus() {
    notHandledYet("analyzeReceivedOffLineStatus");
}

void CAIMReader::analyzeReceivedMessage() {
    notHandledYet("analyzeReceivedMessage");
}

void CAIMReader::analyzeReceivedRoster_D() {
    notHandledYet("analyzeReceivedRoster_D");
}

void CAIMReader::analyze0x13_0x0E() {
    notHandledYet("analyze0x13_0x0E");
}

void CAIMReader::authorizationRequestReceived() {
    notHandledYet("authorizationRequestReceived");
}

void CAIMReader::userAddYou() {
    notHandledYet("userAddYou");
}

void CAIMReader::analyze0x15() {
    notHandledYet("analyze0x15");
}
