// The notification server's presence commands, the challenge, the switchboard requests and
// invitations, and the keep-alive.
#include "MSNConstants.h"
#include "MSNMain.h"
#include "MSNNotificationServer.h"
#include "MSNText.h"
#include "SocketEngine.h"
#include "TransportManager.h"

// Looks up the protocol state word for the manager's status number; a status with no state word is
// logged and nothing is sent, so the server never sees a CHG it could refuse. The line carries the
// state word and the client's capabilities.
void CMSNNotificationServer::changeStatus(int status) {
    const std::optional<std::string_view> state = msn::stateWordOf(status);
    if (!state) {
        log("CMSNNotificationServer::changeStatus(): no state for status " + std::to_string(status),
            TrelinkEvent::ErrorLog);
        return;
    }
    transmit("CHG", std::string(*state) + " " + std::string(msn::kCapabilities));
}

// The contact is built the same way as the list entries (id and nick cut to size, nick
// URL-decoded); only the status is then set, so the manager gets a single StatusChanged element.
void CMSNNotificationServer::raiseStatus(const std::string& id, const std::string& nick, int status) {
    CContactElement contact = contactFrom(id, nick);
    contact.setStatus(status);
    raise(contact, TrelinkEvent::StatusChanged);
}

// ILN answers our own CHG and carries a transaction id, so each word sits one place later than in
// NLN.
void CMSNNotificationServer::analyzeILN() {
    raiseStatus(word(3), word(4), msn::statusOfStateWord(word(2)));
}

void CMSNNotificationServer::analyzeNLN() {
    raiseStatus(word(2), word(3), msn::statusOfStateWord(word(1)));
}

// FLN names only the address, so the contact has an empty nick and status 0.
void CMSNNotificationServer::analyzeFLN() {
    raiseStatus(word(1), "", 0);
}

// The challenge answer follows the QRY line as a payload whose length the line declares as 32,
// after the CRLF.
void CMSNNotificationServer::analyzeCHL() {
    transmit("QRY", std::string(msn::kClientId) + " 32\r\n" + msn::challengeAnswer(word(2)));
}

// Returns 0 when there is no login yet or the line could not be sent; otherwise returns the
// transaction id of the request. The id is kept in switchboardRequests so that analyzeXFR or
// analyzeError can match the reply to the caller.
int CMSNNotificationServer::sendXFR() {
    if (!loggedIn)
        return 0;
    const int id = transactionId;
    if (!transmit("XFR", "SB"))
        return 0;
    switchboardRequests.insert(id);
    return id;
}

void CMSNNotificationServer::sendPNG() {
    // The server answers with QNG; a connection without an answer has gone quiet.
    if (transmit("PNG", "", false) && engine)
        engine->awaitAnswer(AwaitedAnswer::KeepAlive);
}

// An invitation carries the session id (word 1), the switchboard address (word 2), the cookie
// (word 4) and the caller (words 5 and 6). A bad address is only logged, and nothing goes back to
// the server.
void CMSNNotificationServer::analyzeRNG() {
    std::optional<CTransportSettings> sb = switchboardSettings(word(2), word(4));
    if (!sb) {
        log("CMSNNotificationServer::analyzeRNG(): bad switchboard address " + word(2),
            TrelinkEvent::ErrorLog);
        return;
    }
    const CContactElement caller = contactFrom(word(5), word(6));
    owner.OpenSwitchboardForAnswer(*sb, caller, word(1));
}
