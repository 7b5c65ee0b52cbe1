#pragma once
// One contact or group as a transport reports it; also the value of the contact stores.
#include "Descriptors.h"
#include "EventElement.h"

#include <string>
#include <string_view>
#include <utility>

class CContactElement : public CEventElement {
public:
    static constexpr int kNickLimit = 100;
    static constexpr int kContactIdLimit = 80;
    static constexpr int kGroupNameLimit = 50;
    static constexpr int kGroupIdLimit = 50;

    CContactElement();
    explicit CContactElement(int networkId);
    // Copies through the setters, so the length limits apply to the copy.
    CContactElement(const CContactElement& other);
    // Copies every field as it stands, limits or not.
    CContactElement& operator=(const CContactElement& other) = default;

    // Empties the texts and the direct-connection data; keeps network id, event type and kind.
    void Clear() override;

    // The text setters keep the first n bytes of a longer text.
    void setNick(std::string_view nick);
    void setContactId(std::string_view contactId);
    void setGroupName(std::string_view groupName);
    void setGroupId(std::string_view groupId);
    void setItemId(std::string itemId) { itemId_ = std::move(itemId); }
    void setExternalIp(std::string_view ip) { externalIp_.assign(ip); }
    void setDirectIp(std::string ip) { directIp_ = std::move(ip); }
    void setKind(int kind) { kind_ = kind; }
    void setStatus(int status) { status_ = status; }
    void setAuthorized(bool authorized) { authorized_ = authorized; }
    void setItemType(int itemType) { itemType_ = itemType; }
    void setDirectPort(int port) { directPort_ = port; }
    // The four raw bytes of the ICQ direct-connection cookie; a longer value leaves it as it was.
    void setDirectCookie(const TDesC8& cookie) { directCookie_.Copy(cookie); }
    void setDirectCookie(const uint8_t* bytes, int count) { directCookie_.Copy(bytes, count); }

    // Decodes the text's bytes as UTF-8 and stores the result as the group name, without the
    // limit of setGroupName. A text of more than 256 bytes, or one that decodes to 256 units,
    // gives an empty name.
    void setGroupNameFromUtf8(const std::string& text);

    const std::string& getNick() const { return nick_; }
    const std::string& getContactId() const { return contactId_; }
    const std::string& getGroupName() const { return groupName_; }
    const std::string& getGroupId() const { return groupId_; }
    const std::string& getItemId() const { return itemId_; }
    const std::string& getExternalIp() const { return externalIp_; }
    const std::string& getDirectIp() const { return directIp_; }
    int getKind() const { return kind_; }
    int getStatus() const { return status_; }
    bool isAuthorized() const { return authorized_; }
    int getItemType() const { return itemType_; }
    int getDirectPort() const { return directPort_; }
    TFixedBuf8<4> getDirectCookie() const { return directCookie_; }

private:
    std::string nick_;
    std::string contactId_;
    std::string groupName_;
    std::string groupId_;
    std::string itemId_;
    int kind_ = 0;
    int status_ = 0;
    bool authorized_ = false;
    int itemType_ = 0;
    std::string externalIp_;
    int directPort_ = -1;
    std::string directIp_;
    TFixedBuf8<4> directCookie_;
};
