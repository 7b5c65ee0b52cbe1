// The server's acknowledgements of contact-list changes, which move the pending change on step by
// step, and the authorization requests and added-you notices of other users.
#include "AIMReader.h"
#include "AIMWriter.h"
#include "ByteReader.h"
#include "EventSink.h"
#include "OscarCodec.h"
#include "OscarText.h"

#include <string>

namespace {

constexpr uint16_t kResultOk = 0x0000;
constexpr uint16_t kResultAuthorizationRequired = 0x000E;
// The SNAC flag that announces a length-counted block before the data.
constexpr uint16_t kSnacFlagLeadingBlock = 0x8000;
constexpr int kRequesterNameLimit = 50;
// The answer byte of an authorization reply that grants the request.
constexpr uint8_t kAuthorizationGranted = 1;

constexpr char kStepLog[] = " CAIMReader::analyze0x13_0x0E()=#";

std::string stepLog(const char* step) {
    return std::string(kStepLog) + step + ")";
}

} // namespace

void CAIMReader::raiseContact(const CContactElement& contact, TrelinkEvent eventType) {
    CContactElement copy(contact);
    copy.setStatus(0);
    copy.setEventType(eventType);
    raise(copy);
}

void CAIMReader::raiseFailure(TrelinkEvent eventType) {
    message_.Clear();
    message_.setNetworkId(settings_.getNetworkId());
    message_.setEventType(eventType);
    raise(message_);
}

void CAIMReader::analyze0x13_0x0E() {
    CAIMRosterOperation* operation = streamWriter ? streamWriter->getPendingOperation() : nullptr;
    const TDesC8& snac = packet_.payload();
    if (!operation || snac.Length() < kSnacHeaderSize + 2) {
        return;
    }
    const uint16_t result = getU16(snac.Length() - 2, snac);
    switch (operation->getOperation()) {
    case CAIMRosterOperation::kAddUser:
        addUserStep(*operation, result);
        break;
    case CAIMRosterOperation::kRemoveUser:
        removeUserStep(*operation, result);
        break;
    case CAIMRosterOperation::kChangeNick:
        changeNickStep(*operation, result);
        break;
    case CAIMRosterOperation::kAddGroup:
        addGroupStep(*operation, result);
        break;
    default:
        break;
    }
}

void CAIMReader::failChange(TrelinkEvent failure, const std::string& errorLog) {
    streamWriter->sendEditEnd();
    raiseFailure(failure);
    if (!errorLog.empty()) {
        log(errorLog, TrelinkEvent::ErrorLog);
    }
    // Last: the next queued change may start here.
    streamWriter->endOperation();
}

bool CAIMReader::updateGroupOf(const CContactElement& contact, TrelinkEvent failure, const char* step) {
    if (streamWriter->sendGroupUpdate(contact)) {
        return true;
    }
    failChange(failure, stepLog(step) + " group update not sent");
    return false;
}

void CAIMReader::addUserStep(CAIMRosterOperation& operation, uint16_t result) {
    // A copy: raising events may reach a host that queues the next change.
    CContactElement contact(operation.getContact());
    switch (operation.getStep()) {
    case 1:
        if (result == kResultOk) {
            if (!isIcq()) {
                TDes8 id(contact.getContactId(), static_cast<int>(contact.getContactId().size()));
                contact.setContactId(normalizeScreenName(id).toString());
            }
            raiseContact(contact, TrelinkEvent::AddMeToContactList);
            // The manager now lists the new buddy, so the group update carries it.
            if (updateGroupOf(contact, TrelinkEvent::AddContactStepRefused2, "STEP_ADD_USER_1")) {
                operation.setStep(2);
            }
        } else if (result == kResultAuthorizationRequired) {
            raiseContact(contact, TrelinkEvent::AddMeToContactList);
            streamWriter->sendEditEnd();
            streamWriter->sendFutureAuthRequest(contact);
            streamWriter->sendAddBuddy(contact, true);
            operation.setStep(3);
        } else {
            failChange(TrelinkEvent::AddContactStepRefused, stepLog("STEP_ADD_USER_1"));
        }
        break;
    case 2:
        // The group update's own result is not examined: the buddy is stored either way.
        streamWriter->sendEditEnd();
        streamWriter->sendBuddyListAdd(
            TDes8(contact.getContactId(), static_cast<int>(contact.getContactId().size())));
        streamWriter->endOperation();
        break;
    case 3:
        if (result == kResultOk) {
            if (updateGroupOf(contact, TrelinkEvent::AddContactStepRefused2, "STEP_ADD_USER_3")) {
                operation.setStep(4);
            }
        } else {
            // Withdraws the contact reported added at step 1.
            raiseContact(contact, TrelinkEvent::RemoveMeFromContactList);
            failChange(TrelinkEvent::AddContactStepRefused3, stepLog("STEP_ADD_USER_3"));
        }
        break;
    case 4:
        if (result == kResultOk) {
            streamWriter->sendEditEnd();
            streamWriter->endOperation();
        } else {
            raiseContact(contact, TrelinkEvent::RemoveMeFromContactList);
            failChange(TrelinkEvent::AddContactStepRefused2, stepLog("STEP_ADD_USER_4"));
        }
        break;
    default:
        break;
    }
}

void CAIMReader::removeUserStep(CAIMRosterOperation& operation, uint16_t result) {
    const CContactElement contact(operation.getContact());
    switch (operation.getStep()) {
    case 1:
        if (result == kResultOk) {
            // The manager drops the buddy, so the group update no longer lists it.
            raiseContact(contact, TrelinkEvent::RemoveMeFromContactList);
            if (updateGroupOf(contact, TrelinkEvent::RemoveContactStepRefused2, "STEP_REMOVE_USER_1")) {
                operation.setStep(2);
            }
        } else {
            failChange(TrelinkEvent::RemoveContactStepRefused, stepLog("STEP_REMOVE_USER_1"));
        }
        break;
    case 2:
        if (result == kResultOk) {
            streamWriter->sendEditEnd();
            streamWriter->endOperation();
        } else {
            failChange(TrelinkEvent::RemoveContactStepRefused2, stepLog("STEP_REMOVE_USER_2"));
        }
        break;
    default:
        break;
    }
}

void CAIMReader::changeNickStep(CAIMRosterOperation& operation, uint16_t result) {
    if (operation.getStep() != 1) {
        return;
    }
    const CContactElement contact(operation.getContact());
    if (result == kResultOk) {
        raiseContact(contact, TrelinkEvent::NickChanged);
    } else {
        raiseFailure(TrelinkEvent::NickChangeRefused);
        log(stepLog("STEP_CHAGE_NICK_1"), TrelinkEvent::ErrorLog);
    }
    streamWriter->endOperation();
}

void CAIMReader::addGroupStep(CAIMRosterOperation& operation, uint16_t result) {
    const CContactElement group(operation.getContact());
    switch (operation.getStep()) {
    case 1:
        if (result == kResultOk) {
            streamWriter->addGroupToList(group);
            operation.setStep(2);
            streamWriter->sendMasterGroupUpdate();
            streamWriter->sendEditEnd();
        } else {
            failChange(TrelinkEvent::AddGroupStep, "");
        }
        break;
    case 2:
        if (result == kResultOk) {
            raiseContact(group, TrelinkEvent::GroupAdded);
        } else {
            raiseFailure(TrelinkEvent::AddGroupStep2);
        }
        streamWriter->endOperation();
        break;
    default:
        break;
    }
}

namespace {

// The counted screen name at in, in its normal form; empty when it is missing, longer than the
// limit or past the SNAC.
TFixedBuf8<100> requesterNameAt(CByteReader& in) {
    const int length = in.u8();
    TFixedBuf8<kRequesterNameLimit> name;
    if (in.ok() && length <= kRequesterNameLimit) {
        in.bytes(length, name);
    }
    return normalizeScreenName(name);
}

} // namespace

CByteReader CAIMReader::requesterStart(const TDesC8& snac) const {
    CByteReader plain(snac, kSnacHeaderSize);
    CByteReader afterBlock(snac, kSnacHeaderSize);
    afterBlock.skip(afterBlock.u16());
    if ((getU16(4, snac) & kSnacFlagLeadingBlock) != 0) {
        return afterBlock;
    }
    // Without the flag a block may still lead the data: the layout whose name passes as a contact
    // id is the one. When both or neither do, a first byte of 0 can only be the high byte of the
    // block's length (a screen name is never empty).
    CByteReader plainName = plain;
    CByteReader blockName = afterBlock;
    const bool plainFits = isAcceptableContactId(requesterNameAt(plainName), isIcq());
    const bool blockFits = afterBlock.ok() && isAcceptableContactId(requesterNameAt(blockName), isIcq());
    if (plainFits != blockFits) {
        return plainFits ? plain : afterBlock;
    }
    return getU8(kSnacHeaderSize, snac) == 0 ? afterBlock : plain;
}

bool CAIMReader::readRequester(CByteReader& in, const char* method) {
    const TFixedBuf8<100> id = requesterNameAt(in);
    if (id.Length() == 0) {
        log(std::string(" CAIMReader::") + method + "()= uin not found  ", TrelinkEvent::ErrorLog);
        return false;
    }
    if (!isAcceptableContactId(id, isIcq())) {
        log(std::string(" CAIMReader::") + method + "()= contact id \"" + loggableText(id, true) +
                "\" dropped  ",
            TrelinkEvent::ErrorLog);
        return false;
    }
    contact_.setContactId(id.toString());
    return true;
}

void CAIMReader::reportRequester(TrelinkEvent eventType, const char* method) {
    contact_.Clear();
    contact_.setEventType(eventType);
    const TDesC8& snac = packet_.payload();
    CByteReader in = requesterStart(snac);
    if (readRequester(in, method)) {
        raise(contact_);
    }
}

void CAIMReader::authorizationRequestReceived() {
    reportRequester(TrelinkEvent::AuthorizationRequestReceived, "authorizationRequestReceived");
}

void CAIMReader::userAddYou() {
    reportRequester(TrelinkEvent::UserAddYou, "userAddYou");
}

void CAIMReader::authorizationAnswerReceived() {
    // The contact who answered our request, then whether it was granted.
    contact_.Clear();
    const TDesC8& snac = packet_.payload();
    CByteReader in = requesterStart(snac);
    if (!readRequester(in, "authorizationAnswerReceived")) {
        return;
    }
    const uint8_t granted = in.u8();
    if (!in.ok()) {
        log(" CAIMReader::authorizationAnswerReceived()= answer not found  ", TrelinkEvent::ErrorLog);
        return;
    }
    contact_.setEventType(granted == kAuthorizationGranted ? TrelinkEvent::AuthorizationGranted
                                                           : TrelinkEvent::AuthorizationRefused);
    raise(contact_);
}
