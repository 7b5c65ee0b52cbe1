// The manager's operations on a signed-on connection: own status, messages, contact-list and
// authorization requests and searches. Each is dropped silently before the sign-on, but for
// messages, which the manager holds until then.
#include "AIMNetwork.h"

#include "AIMReader.h"
#include "AIMWriter.h"
#include "FrameCursor.h"
#include "HtmlEntities.h"
#include "OscarText.h"
#include "SocketEngine.h"
#include "TransportManager.h"
#include "UserInfoElement.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kInvisible = 6;
constexpr uint8_t kPrivacyInvisible = 3;
constexpr uint8_t kPrivacyVisible = 4;
// One fixed request id for every privacy-mode change, from either status method.
constexpr uint32_t kPrivacyRequestId = 0xE50009;
// "&amp;", the longest entity a character becomes.
constexpr int kLongestEntity = 5;
constexpr int kContactIdLimit = 50;

} // namespace

// ---- own status ----

void CAIMNetwork::changeStatus(int status) {
    if (!bosReady()) {
        return;
    }
    // AIM only sets the status and idle time; ICQ also switches the privacy mode, before the
    // status when going invisible and after it when leaving invisible.
    if (!isIcq()) {
        writer_->setStatus(status);
        writer_->sendIdleTime();
    } else if (status == kInvisible) {
        writer_->sendPrivacyMode(writer_->getVisibilityItemId(), kPrivacyInvisible, kPrivacyRequestId);
        writer_->setStatus(status);
    } else if (currentStatus == kInvisible || currentStatus == -1) {
        // currentStatus is -1 until a status is first set here or at sign-on, so a first ICQ
        // change also sends the visible mode, after the status.
        writer_->setStatus(status);
        writer_->sendPrivacyMode(writer_->getVisibilityItemId(), kPrivacyVisible, kPrivacyRequestId);
    } else {
        // Between two visible statuses the privacy mode is left as it is.
        writer_->setStatus(status);
    }
    currentStatus = status;
}

void CAIMNetwork::applyStatusAtSignOn(int status) {
    if (!bosReady()) {
        return;
    }
    // At sign-on ICQ always sends a privacy mode, visible unless the status is invisible, and both
    // networks send the idle time.
    if (!isIcq()) {
        writer_->setStatusWithDirectInfo(status);
    } else if (status == kInvisible) {
        writer_->sendPrivacyMode(writer_->getVisibilityItemId(), kPrivacyInvisible, kPrivacyRequestId);
        writer_->setStatusWithDirectInfo(status);
    } else {
        writer_->setStatusWithDirectInfo(status);
        writer_->sendPrivacyMode(writer_->getVisibilityItemId(), kPrivacyVisible, kPrivacyRequestId);
    }
    writer_->sendIdleTime();
    currentStatus = status;
}

// ---- messages ----

void CAIMNetwork::sendMessage(CMessageElement& message) {
    // Checked on signedOn_, not bosReady, so a message that comes between BOS readiness and the
    // end of the sign-on is failed here.
    if (!signedOn_) {
        // The manager holds messages until the sign-on; one that comes anyway is not lost silently.
        log("CAIMNetwork::sendMessage(): not signed on, message not sent", TrelinkEvent::ErrorLog);
        manager_.messageOutcome(message, false);
        return;
    }
    // A full queue leaves the message untold here; no outcome is sent.
    if (!messageProofs_.room()) {
        // Not written, so not delivered: it fails at the send limit, after those sent before it.
        log("CAIMNetwork::sendMessage(): " + std::to_string(messageProofs_.size()) +
                " messages await the server's word, message not sent",
            TrelinkEvent::ErrorLog);
        return;
    }
    if (!isIcq()) {
        // AIM carries HTML: the text's own "<", ">" and "&" must stay text. Escaped whole, so
        // the writer cuts between entities, never inside one.
        const std::string text = message.getText();
        // Sized for the worst case where each character becomes a five-byte entity: ten '&' need
        // 50 bytes.
        TDes8 escaped = sizedBuffer(kLongestEntity * static_cast<int>(text.size()));
        escaped.Zero();
        htmlEscape(escaped, TDes8(text, static_cast<int>(text.size())));
        // The host's own message element now carries the escaped text.
        message.setText(escaped.toString());
    }
    std::optional<std::vector<OscarSentPiece>> pieces = writer_->sendMessage(message);
    // Nothing was written, so nothing awaits proof and the message fails at once.
    if (!pieces) {
        manager_.messageOutcome(message, false);
        return;
    }
    // A server that gives no acknowledgement answers the request behind the message, which it
    // reads after it.
    const uint32_t behind = takeProofRequestId();
    writer_->sendIcbmParamsRequest(behind);
    // Recorded only after the request is written, so it can be settled by the pieces' cookies or
    // by the request id.
    messageProofs_.written(message, std::move(*pieces), behind);
    if (currentEngine_) {
        currentEngine_->awaitAnswer(AwaitedAnswer::Message);
    }
}

uint32_t CAIMNetwork::takeProofRequestId() {
    const uint32_t requestId = nextProofRequestId_;
    // Ids wrap inside their own range: after 0x7EFFFFFF comes 0x7E000000, so all 16,777,216 ids
    // are used before one repeats.
    nextProofRequestId_ = requestId == kLastProofRequestId ? kFirstProofRequestId : requestId + 1;
    return requestId;
}

void CAIMNetwork::messageAcknowledged(uint64_t cookie) {
    // An unknown cookie, or a message with pieces still awaited, tells the manager nothing.
    if (std::optional<CMessageElement> proven = messageProofs_.acknowledged(cookie)) {
        manager_.messageOutcome(*proven, true);
    }
}

void CAIMNetwork::icbmParamsAnswered(uint32_t requestId) {
    // Each proven message is reported as a success, in write order; nothing is reported if the id
    // names no entry.
    for (const CMessageElement& proven : messageProofs_.answered(requestId)) {
        manager_.messageOutcome(proven, true);
    }
}

void CAIMNetwork::messageRefused(uint32_t requestId, uint16_t code) {
    // Only a message still open is logged and failed; a refusal naming a settled one is dropped.
    if (std::optional<CMessageElement> refused = messageProofs_.refused(requestId)) {
        log("CAIMNetwork: the server refused a message to " + refused->getContact().getContactId() +
                " (error " + std::to_string(code) + ")",
            TrelinkEvent::ErrorLog);
        manager_.messageOutcome(*refused, false);
    }
}

// ---- contact list ----

void CAIMNetwork::addUser(CContactElement& contact) {
    if (!bosReady()) {
        return;
    }
    // The id is normalized and lowercased into the contact_ scratch element, so the duplicate
    // check finds a stored lowercase id whatever case the host typed.
    const std::string given = contact.getContactId();
    TDes8 name(given, static_cast<int>(given.size()));
    TFixedBuf8<kContactIdLimit> id;
    id.Append(normalizeScreenName(name));
    id.LowerCase();
    contact_->setContactId(id.toString());
    // The lookup uses the transport's network id, while the event reports the contact's own.
    if (manager_.findContact(contact_->getContactId(), settings_->getNetworkId())) {
        message_->setNetworkId(contact.getNetworkId());
        message_->setEventType(TrelinkEvent::AddContactExists);
        manager_.meEventReceived(*message_);
        return;
    }
    // A copy carries the normalized id, leaving the host's contact as given.
    CContactElement added(contact);
    added.setContactId(contact_->getContactId());
    writer_->requestOperation(CAIMRosterOperation::kAddUser, added);
}

void CAIMNetwork::removeUser(CContactElement& contact) {
    if (bosReady()) {
        writer_->requestOperation(CAIMRosterOperation::kRemoveUser, contact);
    }
}

void CAIMNetwork::changeNick(CContactElement& contact) {
    if (bosReady()) {
        writer_->requestOperation(CAIMRosterOperation::kChangeNick, contact);
    }
}

void CAIMNetwork::addGroup(CContactElement& contact) {
    if (bosReady()) {
        writer_->requestOperation(CAIMRosterOperation::kAddGroup, contact);
    }
}

void CAIMNetwork::getGroups(CContactArray& groups) {
    // Needs only a writer, so it answers before the sign-on; without a go, groups is left
    // untouched.
    if (writer_) {
        groups = writer_->getGroups();
    }
}

// ---- authorization ----

void CAIMNetwork::authorizationAnswer(CContactElement& contact) {
    if (bosReady()) {
        writer_->sendAuthorizationReply(contact);
    }
}

void CAIMNetwork::sendAuthorizationRequest(CContactElement& contact) {
    if (bosReady()) {
        writer_->sendFutureAuthRequest(contact);
    }
}

// ---- searches ----

void CAIMNetwork::searchByNick(CContactElement& contact) {
    if (bosReady()) {
        writer_->searchByNick(contact);
    }
}

void CAIMNetwork::searchByEmail(CUserInfoElement& user) {
    if (bosReady()) {
        writer_->searchByEmail(user);
    }
}
