#include "ContactElement.h"

#include "TextHelpers.h"
#include "Utf8.h"

#include <utility>

CContactElement::CContactElement() : CContactElement(0) {}

CContactElement::CContactElement(int networkId) : CEventElement(networkId) {}

CContactElement::CContactElement(const CContactElement& other)
    : CEventElement(other.getNetworkId(), other.getEventType()) {
    setNick(other.nick_);
    setContactId(other.contactId_);
    setGroupName(other.groupName_);
    setGroupId(other.groupId_);
    setItemId(other.itemId_);
    setKind(other.kind_);
    setStatus(other.status_);
    setAuthorized(other.authorized_);
    setItemType(other.itemType_);
    setExternalIp(other.externalIp_);
    setDirectIp(other.directIp_);
    setDirectPort(other.directPort_);
    setDirectCookie(other.directCookie_);
}

void CContactElement::Clear() {
    nick_.clear();
    contactId_.clear();
    groupName_.clear();
    groupId_.clear();
    itemId_.clear();
    externalIp_.clear();
    directIp_.clear();
    directCookie_.Zero();
    status_ = 0;
    authorized_ = false;
    directPort_ = -1;
    itemType_ = 0;
}

namespace {

// Every contact of every list and notice passes here: a text within the limit is copied into the
// field's own storage as it is.
void keepLeft(std::string& field, std::string_view text, int limit) {
    if (text.size() <= static_cast<size_t>(limit)) {
        field.assign(text);
    } else {
        field = stringLeft(std::string(text), limit);
    }
}

} // namespace

void CContactElement::setNick(std::string_view nick) {
    keepLeft(nick_, nick, kNickLimit);
}

void CContactElement::setContactId(std::string_view contactId) {
    keepLeft(contactId_, contactId, kContactIdLimit);
}

void CContactElement::setGroupName(std::string_view groupName) {
    keepLeft(groupName_, groupName, kGroupNameLimit);
}

void CContactElement::setGroupId(std::string_view groupId) {
    keepLeft(groupId_, groupId, kGroupIdLimit);
}

void CContactElement::setGroupNameFromUtf8(const std::string& text) {
    // A text longer than the buffer leaves it empty; a decoded text that fills the 16-bit buffer
    // converts to an empty string.
    TFixedBuf8<256> bytes(stringToDes8(text));
    TFixedBuf16<256> decoded;
    utf8ToUnicode(decoded, bytes);
    groupName_ = decoded.toString();
}
