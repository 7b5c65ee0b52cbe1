#pragma once
// One conversation's switchboard connection: logs in (calling) or joins the contact's session
// (answering), announces us with a typing message, sends the host's texts and tells each one's
// outcome at the server's answer, and hands the contact's messages to the manager.
#include "MSNConnection.h"
#include "MSNUnacknowledgedTexts.h"
#include "MessageElement.h"
#include "ObservedTickTimer.h"
#include "SwitchboardInvitation.h"
#include "TickTimerObserver.h"
#include "TransportSettings.h"

#include <memory>

class CMSNMain;

class CMSNSwitchboardServer : public CMSNConnection, public CTickTimerObserver {
public:
    enum class Mode { Calling, Answering };

    static constexpr size_t kPayloadSize = 2000;

    CMSNSwitchboardServer(CTransportManager& manager, const CTransportSettings& settings, CMSNMain& owner,
                          Mode mode);
    ~CMSNSwitchboardServer() override;

    void setInvitation(const CContactElement& contact, const std::string& sessionId);
    void go();
    // Says good-bye while open ("BYE", then "OUT") and lets the sockets go.
    void retire();

    bool transmit(std::string_view verb, std::string_view parameters, bool withId = true);
    void sendUSR();
    void sendANS();
    void sendCAL(const std::string& contactId);
    void sendTyping();
    // Room for one more text beside those awaiting the server's answer; a text past them waits.
    bool hasRoom();
    // The message's text, a long one in several messages, each asking the server to acknowledge
    // it. Its outcome is told later, in its turn among the texts before it: written once the
    // server has acknowledged every part, failed at a refused part or when the session ends first
    // (a text that could not all be written ends it).
    void sendText(const CMessageElement& message);
    void TransmitAcceptFileReceiving(uint32_t transferId);
    void TransmitRejectFileReceiving(uint32_t transferId);

    Mode getMode() const { return mode; }
    bool isEnded() const { return ended; }
    bool isJoined() const { return joined; }
    bool isOwnKindPeer() const { return ownKindPeer; }
    const CSwitchboardInvitation& getInvitation() const { return invitation; }

    void ConnectionFailed(int code) override;
    void MeConnected() override;
    void meByteReceived(uint8_t byte) override;
    // The server has said nothing for too long: the session ends, unless a text awaits its
    // answer, which has a limit of its own.
    void TimerExpired() override;
    bool meHoldsPartialUnit() const override {
        return payloadRemaining > 0 || CMSNConnection::meHoldsPartialUnit();
    }

private:
    void dispatchCommand();
    void analyzeMSG();
    void processPayload();
    bool sendPayload(std::string_view ackType, const std::string& payload);
    // ACK, NAK or an error reply, word 1 naming the MSG it answers.
    void analyzeAnswer(bool acknowledged);
    // What the server has not acknowledged fails with the session.
    void failUnacknowledged();
    // Lets go of the texts whose outcome is known already (their send limit ran out).
    void forgetSettled();
    // The texts just written await the server's answer: at once, or, when written while received
    // bytes are handled, once the loop has handed on the rest of their block, whose own lines
    // would otherwise count as the answer.
    void awaitAnswer();
    void end();
    void goodbye();

    CTransportSettings settings;
    CMSNMain& owner;
    Mode mode;
    CSwitchboardInvitation invitation;
    std::unique_ptr<CMessageElement> incoming;
    std::string payload;
    uint32_t payloadRemaining = 0;
    bool ended = false;
    bool ownKindPeer = false;
    bool joined = false;
    std::unique_ptr<CObservedTickTimer> silence;
    CMSNUnacknowledgedTexts unacknowledged;
    bool receiving = false;
    bool answerAwaitPosted = false;
    // Expires with this object, so a task it posted finds it gone.
    std::shared_ptr<const char> life = std::make_shared<const char>();
};
