#pragma once
// The receiving half of one ICQ or AIM connection: the socket observer of its engine. It rebuilds
// FLAP frames from the bytes of the login server and then of the BOS server, logs each one, and
// routes it by channel and by SNAC family and subtype; it turns socket failures into reports to
// its transport object.
#include "AIMPacket.h"
#include "AIMRosterOperation.h"
#include "ContactElement.h"
#include "LogElement.h"
#include "MessageElement.h"
#include "SocketObserver.h"
#include "TransportSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CAIMWriter;
class CByteReader;
class CIM2IMFTServer;
class IAIMNetworkLink;
class CSocketEngine;
class IEventSink;

class CAIMReader : public CSocketObserver {
public:
    // Socket failure codes of the engine.
    static constexpr int kConnectionReset = 1;
    // The longest FLAP payload servers send: their longest frames, the contact-list replies,
    // stay under it.
    static constexpr int kFlapPayloadLimit = 8192;

    // Makes the engine of the BOS connection; CSocketEngine::create unless a test gives another.
    using EngineFactory = std::function<std::unique_ptr<CSocketEngine>(CSocketObserver&)>;

    CAIMReader(const CTransportSettings& settings, CSocketEngine* engine, IEventSink& manager,
               IAIMNetworkLink* network);
    ~CAIMReader() override;
    CAIMReader(const CAIMReader&) = delete;
    CAIMReader& operator=(const CAIMReader&) = delete;

    // References, not owned.
    void setEngine(CSocketEngine* engine) { engine_ = engine; }
    void setStreamWriter(CAIMWriter* writer) { streamWriter = writer; }
    void setFileTransferServer(CIM2IMFTServer* server) { fileTransferServer_ = server; }
    void setEngineFactory(EngineFactory factory) { engineFactory_ = std::move(factory); }
    // A frame with a longer payload is a protocol error that ends the connection;
    // kFlapPayloadLimit unless a test sets another.
    void setFrameLimit(int bytes) { packet_.setPayloadLimit(bytes); }
    // Whether the log writes what the reader logs (lines, and the hex dumps of incoming messages).
    // When it does not, the reader builds no line and passes none on; error lines still go.
    void setLogWritten(bool on) { logWritten_ = on; }
    // The engine of the BOS connection once the login server handed over, else null.
    CSocketEngine* getBosEngine() const { return bosEngine_.get(); }
    // The transport lets the connection go: frees the BOS engine and forgets the other one, so
    // no socket notification reaches the reader any more. Safe inside the engine's own calls.
    void dropEngines();
    // The transport stops: from now on the reader reports nothing but log lines, skips the rest
    // of the frame in analysis and ignores further bytes. Safe inside the reader's own calls.
    void retire();
    bool isRetired() const { return retired_; }

    bool isBosReady() const { return bosReady; }
    bool isRosterComplete() const { return rosterComplete; }

    // ---- socket observer ----
    void ConnectionFailed(int code) override;
    void MeConnected() override;
    void meByteReceived(uint8_t byte) override;
    // Up to the end of the first frame the bytes complete, which is then analysed.
    int meBytesReceived(const uint8_t* bytes, int length) override;
    bool meHoldsPartialUnit() const override { return packet_.isBegun(); }

    // Routes the collected frame.
    void analyzeReceivedPacket();

    // OSCAR status word (its low 16 bits) to the transport's status number.
    static int mapServerStatus(uint32_t word);

    // The roster item at offset of snac into element; the bytes it takes, or -1 when it does not
    // fit the SNAC.
    int parseRosterItem(int offset, CContactElement& element, const TDesC8& snac);

private:
    bool isHello() const;
    void reportOversizedFrame();
    // Analyses or reports the collected frame once it is complete, then waits for the next.
    void frameDone();
    bool isIcq() const { return settings_.getNetworkId() == 0; }
    void logFrame();
    void routeSnac();
    void reportDisconnection();
    void log(std::string text, TrelinkEvent eventType = TrelinkEvent::Log);
    // A fixed line, made a text only when the log writes it. (inline: most frames pass one or two
    // that the log does not write)
    void log(const char* text, TrelinkEvent eventType = TrelinkEvent::Log) {
        if (logWritten_ || eventType != TrelinkEvent::Log) {
            logText(text, eventType);
        }
    }
    void logText(const char* text, TrelinkEvent eventType);
    // The ways to the manager; once retired only log lines pass and nothing is stored.
    void raise(CEventElement& element);
    CContactElement* storedContact(int networkId, const std::string& contactId);
    void noteOrbiUser(const CContactElement& contact);

    // Sign-on answers to the server's SNACs of family 1.
    void serverReady();
    void familyListReceived();
    void rateInfoReceived();
    void requestRatesOnce();
    // A contact-list reply, then the end of the sign-on once the list is complete.
    void rosterReplyReceived();

    // Handlers of the login, contact-list, presence, message and meta units.
    void analyzeAuthResult();
    void analyze0x17_0x07();
    void completeSignOn();
    void analyzeReceivedOnLineStatus();
    void analyzeReceivedOffLineStatus();
    void analyzeReceivedMessage();
    // The server's answers about our messages (4/01, 4/05, 4/0C), passed to the transport object.
    void messageErrorReceived();
    void icbmParamsReceived();
    void messageAcknowledgementReceived();
    void analyzeReceivedRoster_D();
    void analyze0x13_0x0E();
    void authorizationRequestReceived();
    void userAddYou();
    void authorizationAnswerReceived();
    void analyze0x15();

    // Parts of the handlers above.
    void loginFailed(const std::string& text);
    void switchToBos(const TDesC8& host, int port);
    void reportRosterItem(CContactElement& element);
    void findVisibilityItem(const TDesC8& snac);
    void recordOwnKindUser(bool quiet);
    void recordMarkedUser();
    void readIcqPresence(const TDesC8& snac, int from);
    // What one place of an ICQ arrival starts: the status, our kind's capability, the addresses.
    void readIcqPresenceAt(const TDesC8& snac, int i);
    // The stored contact of the arrival in analysis, looked up on the first call.
    CContactElement* arrivalContact();
    // Raises the text as it is as the message of the sender prepared.
    void deliverMessage(const TDesC8& text);
    // Raises a received text: an HTML one (every AIM text, an ICQ text marked as HTML) without its
    // tags (on AIM only when aimTagsStripped) and with its entities decoded, a plain one as it is.
    void deliverText(const TDesC8& text, bool aimTagsStripped);
    void analyzeChannel1Text(const TDesC8& snac, int tlvOffset);
    // A text with the file-transfer marker goes to the file-transfer server (or is dropped) and
    // never reaches the host: true when text was one.
    bool handOverFileTransfer(const TDesC8& text);
    void analyzeRendezvous(const TDesC8& snac, int tlvOffset, const TDesC8& cookie);
    void analyzeOldStyleMessage(const TDesC8& snac, int tlvOffset, const TDesC8& cookie);
    // Reads the counted text at the reader's place, acknowledges it (ICQ) and hands it on.
    void acknowledgeAndDeliver(CByteReader& in, const TDesC8& cookie, int sequence);
    void prepareSender();
    void analyzeOfflineMessage(const TDesC8& snac);
    // Steps of the pending contact-list change on an acknowledgement with its result.
    void addUserStep(CAIMRosterOperation& operation, uint16_t result);
    void removeUserStep(CAIMRosterOperation& operation, uint16_t result);
    void changeNickStep(CAIMRosterOperation& operation, uint16_t result);
    void addGroupStep(CAIMRosterOperation& operation, uint16_t result);
    // The group update of a step, or, when none can be sent, the end of the change with the
    // failure event; true when it was sent.
    bool updateGroupOf(const CContactElement& contact, TrelinkEvent failure, const char* step);
    // Ends the pending change on a failure: the edit end, the event, the error log line (unless
    // empty), then the next queued change.
    void failChange(TrelinkEvent failure, const std::string& errorLog);
    // A copy of the contact with status 0 as the event.
    void raiseContact(const CContactElement& contact, TrelinkEvent eventType);
    // A failure event through the message element, with no text of its own.
    void raiseFailure(TrelinkEvent eventType);
    // The sender of an authorization request or added-you notice, raised as the event.
    void reportRequester(TrelinkEvent eventType, const char* method);
    // Where the requester's name of a 13/19, 13/1B or 13/1C SNAC begins: after the leading block
    // when there is one.
    CByteReader requesterStart(const TDesC8& snac) const;
    // The counted screen name at in into the contact element's id; false (logged) when there is
    // none, it does not lie inside the SNAC, or it is no acceptable contact id.
    bool readRequester(CByteReader& in, const char* method);
    void analyzeSearchReply(const TDesC8& snac);

    CTransportSettings settings_;
    CSocketEngine* engine_;
    IEventSink& manager_;
    IAIMNetworkLink* network_;
    CAIMWriter* streamWriter = nullptr;
    CIM2IMFTServer* fileTransferServer_ = nullptr;
    CContactElement contact_;
    CMessageElement message_;
    CLogElement log_;
    CAIMPacket packet_;
    bool logWritten_ = true;
    EngineFactory engineFactory_;
    std::unique_ptr<CSocketEngine> bosEngine_;
    // Work buffers of the message analysis, allocated once: a message's texts are done with
    // before it is raised.
    // The sender of the message in analysis as received (empty past 80 bytes), where it lies in
    // the frame: valid only while that frame is analysed.
    TDes8 senderName_;
    // A text that had to be decoded or cut; texts are otherwise read where they lie in the frame.
    std::string utf8Text_;
    TFixedBuf8<1500> strippedText_;
    TFixedBuf8<1500> plainText_;

    CContactElement* arrivalContact_ = nullptr;
    bool arrivalLookedUp_ = false;

    bool loginStarted = false;
    bool bosSignOnStarted = false;
    bool ratesRequested = false;
    bool bosReady = false;
    bool rosterComplete = false;
    // The end of the sign-on runs once per connection.
    bool signOnCompleted = false;
    bool retired_ = false;
};
