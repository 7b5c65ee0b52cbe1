// Login and sign-on requests that the reader already routes to; their frames are built by the
// login unit. Until then each one only logs that it was asked for.
#include "AIMWriter.h"

void CAIMWriter::sendAuthorizationPacket() {
    notHandledYet("sendAuthorizationPacket");
}

void CAIMWriter::sendSignOnHello() {
    notHandledYet("sendSignOnHello");
}

void CAIMWriter::sendAuthKeyRequest() {
    notHandledYet("sendAuthKeyRequest");
}

void CAIMWriter::packetAuthBOS() {
    notHandledYet("packetAuthBOS");
}

void CAIMWriter::sendClientVerification() {
    notHandledYet("sendClientVerification");
}

void CAIMWriter::sendFamilyVersions() {
    notHandledYet("sendFamilyVersions");
}

void CAIMWriter::sendRateInfoRequest() {
    notHandledYet("sendRateInfoRequest");
}

void CAIMWriter::sendRateAck() {
    notHandledYet("sendRateAck");
}

void CAIMWriter::sendSelfInfoRequest() {
    notHandledYet("sendSelfInfoRequest");
}

void CAIMWriter::sendRosterRightsRequest() {
    notHandledYet("sendRosterRightsRequest");
}

void CAIMWriter::sendRosterCheck() {
    notHandledYet("sendRosterCheck");
}

void CAIMWriter::sendLocationRightsRequest() {
    notHandledYet("sendLocationRightsRequest");
}

void CAIMWriter::sendBuddyRightsRequest() {
    notHandledYet("sendBuddyRightsRequest");
}

void CAIMWriter::sendIcbmParamsRequest() {
    notHandledYet("sendIcbmParamsRequest");
}

void CAIMWriter::sendPrivacyRightsRequest() {
    notHandledYet("sendPrivacyRightsRequest");
}
