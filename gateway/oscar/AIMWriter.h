#pragma once
// The sending half of one ICQ or AIM connection. Each request builds one whole FLAP in a buffer
// sized for it and hands it to sendPacket, which numbers, writes and logs it.
#include "AIMRosterOperation.h"
#include "ContactArray.h"
#include "ContactElement.h"
#include "Descriptors.h"
#include "IM2IMFTMessageSink.h"
#include "LogElement.h"
#include "MessageElement.h"
#include "OscarCodec.h"
#include "OscarSentPiece.h"
#include "RandomSource.h"
#include "TransportSettings.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CContactMap;
class CFileTransferElement;
class CSocketEngine;
class CUserInfoElement;
class IEventSink;

class CAIMWriter : public CIM2IMFTMessageSink {
public:
    CAIMWriter(const CTransportSettings& settings, IEventSink& manager);
    ~CAIMWriter() override;
    CAIMWriter(const CAIMWriter&) = delete;
    CAIMWriter& operator=(const CAIMWriter&) = delete;

    // Not owned; replaced when the login server hands over to the BOS server.
    void setEngine(CSocketEngine* engine) { writerEngine = engine; }
    void setRandomSource(RandomSource random) { random_ = std::move(random); }
    void setCookie(const TDesC8& cookie);
    const TDesC8& getCookie() const { return cookie_; }
    // Whether the log writes what the writer logs; when it does not, no line is built and only
    // error lines are passed on.
    void setLogWritten(bool on) { logWritten_ = on; }

    // Advances the FLAP sequence (the frame was built with the number before), writes the frame
    // when there is an engine, and logs it; with dump the log line carries the frame's bytes.
    // True when the engine took the frame.
    bool sendPacket(const TDesC8& frame, bool dump);

    uint32_t getFlapSequence() const { return flapSequence; }
    // Only the BOS sign-on sets it back, to 0.
    void setFlapSequence(uint32_t sequence) { flapSequence = sequence; }

    // ---- requests of the connection core ----
    void sendClose();
    void sendKeepAlive();
    void sendCapabilities();
    void sendBuddyListAdd(const TDesC8& name);
    void sendPrivacyMode(uint32_t itemId, uint8_t mode, uint32_t requestId);
    void setDenyListMode();

    // ---- login and sign-on ----
    void sendAuthorizationPacket();
    void sendSignOnHello();
    void sendAuthKeyRequest();
    // The AIM login: the digest of the server's key and the password.
    void sendMD5Authorization(const TDesC8& key);
    void packetAuthBOS();
    void sendClientVerification();
    void sendFamilyVersions();
    void sendRateInfoRequest();
    void sendRateAck();
    // The own-info request (1/0E), answered by 1/0F (which may or may not carry requestId back).
    // True when written.
    static constexpr uint32_t kSelfInfoRequestId = 14;
    bool sendSelfInfoRequest(uint32_t requestId = kSelfInfoRequestId);
    void sendRosterRightsRequest();
    void sendRosterCheck();
    void sendLocationRightsRequest();
    void sendBuddyRightsRequest();
    // The ICBM parameters request (4/04), answered by 4/05 with its id; the sign-on's has id 0.
    // True when written.
    static constexpr uint32_t kIcbmParamsRequestId = 0;
    bool sendIcbmParamsRequest(uint32_t requestId = kIcbmParamsRequestId);
    void sendPrivacyRightsRequest();
    // The end of the sign-on, once the contact list is in.
    void sendIcbmParams();
    void sendClientReady();
    void sendRosterActivate();
    void sendIdleTime();

    // ---- own status ----
    // Status number to OSCAR status word.
    static uint16_t mapInternalStatus(int status);
    // Both send 1/1E; servers may answer with their own info (1/0F) or not at all.
    static constexpr uint32_t kStatusRequestId = 0x0000001E;
    void setStatus(int status);
    // The status with the direct-connection data that marks a client of our own kind.
    void setStatusWithDirectInfo(int status);

    // ---- messages ----
    // The message's text to its contact as channel-1 messages, a long text in several, each cut
    // between whole characters and asking for the server's acknowledgement (4/0C). The pieces in
    // order when every one was written to the connection; none (logged) when the text cannot be
    // sent or a piece was not written.
    std::optional<std::vector<OscarSentPiece>> sendMessage(const CMessageElement& message);
    // Whether a cookie still names a message awaited: a message's cookie is drawn again while it
    // does, so that an acknowledgement names one message only.
    using CookieTaken = std::function<bool(uint64_t cookie)>;
    void setCookieTaken(CookieTaken taken) { cookieTaken_ = std::move(taken); }
    // The ICQ acknowledgement of a received channel-2 or channel-4 message; nothing on AIM.
    void sendMessageAck(const CContactElement& contact, const TDesC8& text, const TDesC8& cookie,
                        uint16_t sequence);
    uint32_t getMessageCookie() const { return messageCookie_; }

    // ---- file transfer ----
    // A gateway file-transfer message as the text of a channel-1 message.
    void sendIM2IMFTMessage(const CContactElement& contact, const TDesC8& message) override;
    // Offers the element's file to its contact through the server (channel 2, a file request).
    void sendFileRequest(const CFileTransferElement& transfer);
    uint16_t getType2Sequence() const { return type2Sequence_; }

    // ---- ICQ meta requests ----
    void requestOfflineMessages();
    void deleteOfflineMessages();
    void searchByNick(const CContactElement& contact);
    void searchByEmail(const CUserInfoElement& user);

    // ---- groups of the server-stored list ----
    // The listed group with that id text, or null.
    CContactElement* findGroup(const std::string& groupId);
    // Keeps a copy unless the group id is listed already.
    void addGroupToList(const CContactElement& group);
    CContactArray getGroups() const { return groupList_; }
    // A free id for a new buddy: none of the transport's stored contacts has it as item id.
    // 0 when every id is taken.
    uint16_t newBuddyItemId(const CContactMap& contacts) const;
    // A free id for a new group: no listed group of this transport has it as group id.
    uint16_t newGroupItemId() const;

    // ---- contact-list changes and authorization ----
    // The manager's contacts of this transport; an empty list until one is given.
    using ContactSource = std::function<const CContactMap&()>;
    void setContactSource(ContactSource source) { contacts_ = std::move(source); }
    // Starts the change now when none is pending, else queues it behind the pending one and those
    // queued before it.
    void requestOperation(uint32_t operation, const CContactElement& contact);
    // Ends the pending change (if any) and starts the next queued one that starts.
    void endOperation();
    size_t queuedOperations() const { return queue_.size(); }

    void sendEditStart();
    void sendEditEnd();
    // An add-user change: the buddy item without the awaiting-authorization mark.
    void addUser(const CContactElement& contact);
    // Reuses the pending add (the re-add after "authorization required"), else starts one with a
    // fresh item id. An ICQ contact without a nick is refused before anything is sent.
    void sendAddBuddy(const CContactElement& contact, bool awaitingAuthorization);
    void sendRemoveBuddy(const CContactElement& contact);
    void sendRenameBuddy(const CContactElement& contact);
    // The group of the contact with the item ids of its members; false (nothing sent) when the
    // group is not listed or the request does not fit a frame.
    bool sendGroupUpdate(const CContactElement& contact);
    void sendAddGroup(const CContactElement& group);
    // The root group listing the ids of every listed group.
    void sendMasterGroupUpdate();
    void sendVisibleListAdd();
    void sendInvisibleListAdd();
    // Asks the contact to let us add them.
    void sendFutureAuthRequest(const CContactElement& contact);
    // The answer to a contact's request: its event type 13 grants, any other refuses.
    void sendAuthorizationReply(const CContactElement& answer);

    // ---- state kept for the contact-list and message requests ----
    const CTransportSettings& getSettings() const { return settings_; }
    // The request id counter of the message requests; they raise it before each use.
    uint32_t getRequestId() const { return requestId_; }
    void setRequestId(uint32_t id) { requestId_ = id; }
    uint16_t getMessageSequence() const { return messageSequence_; }
    void setMessageSequence(uint16_t sequence) { messageSequence_ = sequence; }
    uint32_t getVisibilityItemId() const { return visibilityItemId; }
    void setVisibilityItemId(uint32_t id) { visibilityItemId = id; }
    CAIMRosterOperation* getPendingOperation() const { return pendingOperation.get(); }
    void setPendingOperation(std::unique_ptr<CAIMRosterOperation> operation) {
        pendingOperation = std::move(operation);
    }
    CContactArray& getGroupList() { return groupList_; }

    // A log entry (event 1, or 7 for an error) through the writer's log element.
    void log(std::string_view text, TrelinkEvent eventType = TrelinkEvent::Log);

private:
    // Sets the frame's length to the header plus payloadLength and writes the FLAP header with
    // the current sequence number. False when the frame does not fit its buffer: the request is
    // then not sent.
    bool startFrame(TDes8& frame, int channel, int payloadLength);
    // The same with the SNAC header after the FLAP header; returns false as above.
    bool startSnacFrame(TDes8& frame, int payloadLength, uint16_t family, uint16_t subtype,
                        uint32_t requestId);
    // True when written.
    bool sendEmptySnac(uint16_t family, uint16_t subtype, uint32_t requestId);
    // An offline-message request or delete (record type) for the account's ICQ number.
    void sendOfflineRecord(uint32_t requestId, uint16_t recordType);
    void sendSearch(uint16_t sequence, uint16_t subtype, uint16_t tlvType, const TDesC8& text);
    void beginOperation(uint32_t operation, const CContactElement& contact);
    // One item of the server-stored list: name, group id, item id, type and its TLV block.
    bool sendListItem(uint16_t subtype, uint32_t requestId, const TDesC8& name, uint16_t groupId,
                      uint16_t itemId, uint16_t itemType, const TDesC8& block);
    // A failure event through the writer's message element, with no text of its own.
    void raiseFailure(TrelinkEvent eventType);
    // A channel-1 message carrying text in the character set to the contact id, asking for the
    // server's acknowledgement when acknowledged; the piece when written.
    std::optional<OscarSentPiece> sendChannel1Text(const TDesC8& contactId, const TDesC8& text,
                                                   uint16_t charset, bool acknowledged);

    CSocketEngine* writerEngine = nullptr;
    CookieTaken cookieTaken_;
    CTransportSettings settings_;
    uint32_t flapSequence = 0;
    IEventSink& manager_;
    CContactElement contact_;
    CMessageElement message_;
    CLogElement log_;
    bool logWritten_ = true;
    TFixedBuf8<300> cookie_;
    uint32_t requestId_ = 0;
    uint16_t messageSequence_ = 0xFFFF;
    std::unique_ptr<CAIMRosterOperation> pendingOperation;
    std::deque<CAIMRosterOperation> queue_;
    ContactSource contacts_;
    CContactArray groupList_;
    uint32_t visibilityItemId = 0;
    uint32_t messageCookie_ = 0;
    RandomSource random_ = systemRandom;
    uint16_t type2Sequence_ = 0;
    // The channel-2 acknowledgement: its fixed fields (SNAC header included), the longest contact
    // id and the longest text the reader takes.
    static constexpr int kAckFixedPayload = 85;
    TFixedBuf8<kFlapHeaderSize + kAckFixedPayload + CContactElement::kContactIdLimit + 1500> ackFrame_;
};
