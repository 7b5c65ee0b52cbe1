#include "MSNSwitchboardServer.h"

#include "EventLoop.h"
#include "MSNConstants.h"
#include "MSNMain.h"
#include "MSNText.h"
#include "SocketEngine.h"
#include "TransportManager.h"

#include <numeric>

namespace {

constexpr std::string_view kTextHeaders = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                                          "X-MMS-IM-Format: FN=MS%20Shell%20Dlg; EF=; CO=; CS=0; PF=0\r\n";
constexpr std::string_view kOwnKindBodyHeader = "isIM2IMMessage: YES\r\n";
constexpr std::string_view kInviteHeaders =
    "MIME-Version: 1.0\r\nContent-Type: text/x-msmsgsinvite; charset=UTF-8\r\n\r\n";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kTypingHeader = "TypingUser:";
// Acknowledgement types of MSG: none, the server's ACK or NAK, a NAK only.
constexpr std::string_view kUnacknowledged = "U";
constexpr std::string_view kAcknowledged = "A";
constexpr std::string_view kRefusalOnly = "N";
constexpr size_t kUsrParamsSize = 300;
constexpr size_t kAnsParamsSize = 300;
// Room on a line for "MSG", the transaction id, the acknowledgement type, the length and CR LF.
constexpr size_t kMsgLineRoom = 32;
// How often the silence timer looks at its deadline.
constexpr uint32_t kSilenceTick = 1000;

std::string ownKindLine() {
    return std::string(msn::kOwnKindHeader) + ": YES\r\n";
}

} // namespace

CMSNSwitchboardServer::CMSNSwitchboardServer(CTransportManager& manager, const CTransportSettings& settings,
                                             CMSNMain& owner, Mode mode)
    : CMSNConnection(manager, settings.getNetworkId(), {"SS Transmit:", "SS Receive:", "MSG", "SS"}),
      settings(settings), owner(owner), mode(mode) {}

CMSNSwitchboardServer::~CMSNSwitchboardServer() {
    goodbye();
    dropEngines();
    log("SS Closed");
}

void CMSNSwitchboardServer::retire() {
    goodbye();
    dropEngines();
}

void CMSNSwitchboardServer::goodbye() {
    if (closed)
        return;
    transmit("BYE", settings.getLogin());
    transmit("OUT", "", false);
    closeEngine();
}

void CMSNSwitchboardServer::setInvitation(const CContactElement& contact, const std::string& sessionId) {
    invitation.set(contact, sessionId);
}

void CMSNSwitchboardServer::go() {
    log("SS: Connecting... ");
    active = true;
    ended = false;
    if (!silence)
        silence = CObservedTickTimer::create(kSilenceTick, *this);
    silence->After(msn::kSwitchboardSilenceMs);
    openEngine(settings.getHost(), settings.getPort());
}

void CMSNSwitchboardServer::TimerExpired() {
    // A text written just before the silence ran out is on its way: ending the session now would
    // fail a text the server may have. Its own limit ends the session if its answer never comes.
    forgetSettled();
    if (unacknowledged.size() > 0) {
        silence->After(msn::kSwitchboardSilenceMs);
        return;
    }
    silence->Reset();
    log("SS: the server has been silent too long, the session ends");
    end();
}

bool CMSNSwitchboardServer::transmit(std::string_view verb, std::string_view parameters, bool withId) {
    // The cookie admits anyone to the session: the log shows it masked.
    return sendLine(verb, parameters, withId, settings.getCookie());
}

void CMSNSwitchboardServer::sendUSR() {
    std::string params = settings.getLogin() + " " + settings.getCookie();
    if (params.size() > kUsrParamsSize)
        params = settings.getLogin();
    transmit("USR", params);
}

void CMSNSwitchboardServer::sendANS() {
    std::string params = settings.getLogin();
    for (const std::string& part : {settings.getCookie(), invitation.sessionId}) {
        if (params.size() + 1 + part.size() <= kAnsParamsSize)
            params += " " + part;
    }
    transmit("ANS", params);
}

void CMSNSwitchboardServer::sendCAL(const std::string& contactId) {
    transmit("CAL", contactId);
}

bool CMSNSwitchboardServer::sendPayload(std::string_view ackType, const std::string& body) {
    return transmit("MSG", std::string(ackType) + " " + std::to_string(body.size()) + "\r\n" + body);
}

void CMSNSwitchboardServer::sendTyping() {
    sendPayload(kUnacknowledged, "MIME-Version: 1.0\r\nContent-Type: text/x-msmsgscontrol\r\n" +
                                     std::string(kTypingHeader) + " " + std::string(msn::kTypingAccount) +
                                     "\r\n" + ownKindLine() + "\r\n");
}

void CMSNSwitchboardServer::forgetSettled() {
    unacknowledged.forgetIf([this](const CMessageElement& m) { return !manager.messageOpen(m); });
}

bool CMSNSwitchboardServer::hasRoom() {
    forgetSettled();
    return !unacknowledged.full();
}

void CMSNSwitchboardServer::sendText(const CMessageElement& message) {
    const bool ownKind = message.getKind() == CMessageElement::kOwnKind;
    std::string headers(kTextHeaders);
    if (ownKind)
        headers += kOwnKindBodyHeader;
    headers += "\r\n";
    // A text too long for one line goes out as several messages, cut between characters.
    size_t room = CMSNLineBuilder::kSendSize - kMsgLineRoom - headers.size();
    if (ownKind)
        room = room / 4 * 3;
    const std::vector<std::string> pieces = msn::splitUtf8(message.getText(), room);
    // A written text is not yet delivered: the server may refuse it, or the session may have
    // gone quiet and never pass it on. Its outcome waits for the server's word on every part; each
    // part's line takes the next transaction id. It is held before it is written, so a session
    // that ends on the way fails it in its turn, after the texts before it.
    std::vector<int> parts(pieces.size());
    std::iota(parts.begin(), parts.end(), transactionId);
    // Our own kind-5 messages have nobody to tell.
    if (message.getTicket() != 0)
        unacknowledged.add(message, std::move(parts));
    for (const std::string& piece : pieces) {
        if (!sendPayload(kAcknowledged, headers + (ownKind ? msn::y64Encode(piece) : piece))) {
            if (!ended)
                end();
            return;
        }
    }
    // A session that stops answering is ended, so the next message opens a new one.
    awaitAnswer();
}

void CMSNSwitchboardServer::awaitAnswer() {
    if (!receiving) {
        if (engine)
            engine->awaitAnswer(AwaitedAnswer::Message);
        return;
    }
    win32::EventLoop* loop = win32::EventLoop::current();
    if (answerAwaitPosted || !loop)
        return;
    answerAwaitPosted = true;
    loop->post([this, alive = std::weak_ptr<const char>(life)] {
        if (alive.expired())
            return;
        answerAwaitPosted = false;
        // The answers may have come meanwhile.
        forgetSettled();
        if (engine && !ended && unacknowledged.size() > 0)
            engine->awaitAnswer(AwaitedAnswer::Message);
    });
}

void CMSNSwitchboardServer::analyzeAnswer(bool acknowledged) {
    const std::optional<uint32_t> id = decimalValue(word(1));
    if (!id)
        return;
    const std::optional<CMessageElement> settled = unacknowledged.answer(static_cast<int>(*id), acknowledged);
    if (!settled)
        return;
    if (!acknowledged)
        log("SS: message " + word(1) + " refused with " + word(0), TrelinkEvent::ErrorLog);
    manager.messageOutcome(*settled, acknowledged);
    owner.textAnswered(*this);
}

void CMSNSwitchboardServer::failUnacknowledged() {
    for (const CMessageElement& m : unacknowledged.takeAll())
        manager.messageOutcome(m, false);
}

void CMSNSwitchboardServer::TransmitAcceptFileReceiving(uint32_t transferId) {
    sendPayload(kRefusalOnly,
                std::string(kInviteHeaders) +
                    "Invitation-Command: ACCEPT\r\nInvitation-Cookie: " + std::to_string(transferId) +
                    "\r\nLaunch-Application: FALSE\r\nRequest-Data: IP-Address:\r\n\r\n");
}

void CMSNSwitchboardServer::TransmitRejectFileReceiving(uint32_t transferId) {
    sendPayload(kRefusalOnly, std::string(kInviteHeaders) +
                                  "Invitation-Command: CANCEL\r\nInvitation-Cookie: " +
                                  std::to_string(transferId) + "\r\nCancel-Code: REJECT\r\n\r\n");
}

void CMSNSwitchboardServer::MeConnected() {
    closed = false;
    log("SS: OK");
    owner.switchboardConnected(*this);
}

void CMSNSwitchboardServer::ConnectionFailed(int code) {
    ended = true;
    closed = true;
    if (active)
        logFailure(code);
    active = false;
    if (silence)
        silence->Reset();
    failUnacknowledged();
    owner.switchboardEnded(*this);
}

void CMSNSwitchboardServer::end() {
    ended = true;
    active = false;
    if (silence)
        silence->Reset();
    closeEngine();
    failUnacknowledged();
    owner.switchboardEnded(*this);
}

void CMSNSwitchboardServer::meByteReceived(uint8_t byte) {
    if (silence && active)
        silence->After(msn::kSwitchboardSilenceMs);
    // What is written while a line or a message is handled (a text on a contact's joining or on
    // an answer, or one the host sends from its callback) is awaited once the block is through.
    receiving = true;
    if (payloadRemaining > 0) {
        if (payload.size() < kPayloadSize)
            payload += static_cast<char>(byte);
        if (--payloadRemaining == 0)
            processPayload();
    } else if (lineReady(byte)) {
        dispatchCommand();
        lineDone();
    }
    receiving = false;
}

void CMSNSwitchboardServer::dispatchCommand() {
    const std::string verb = word(0);
    if (verb == "USR") {
        if (word(2) == "OK")
            owner.inviteContact(*this);
    } else if (verb == "CAL") {
        invitation.sessionId = word(3).substr(0, CSwitchboardInvitation::kSessionIdSize);
    } else if (verb == "ANS") {
        joined = true;
        sendTyping();
        owner.contactJoined(*this);
    } else if (verb == "JOI") {
        CContactElement who(settings.getNetworkId());
        who.setContactId(word(1).substr(0, msn::kIdSize));
        who.setNick(word(2).substr(0, msn::kNickSize));
        invitation.set(who, invitation.sessionId);
        sendTyping();
        joined = true;
        owner.contactJoined(*this);
    } else if (verb == "BYE" || verb == "OUT") {
        end();
    } else if (verb == "MSG") {
        analyzeMSG();
    } else if (verb == "ACK") {
        analyzeAnswer(true);
    } else if (verb == "NAK" || decimalValue(verb)) {
        analyzeAnswer(false);
    }
}

void CMSNSwitchboardServer::analyzeMSG() {
    const std::optional<uint32_t> length = decimalValue(word(3));
    if (!length || *length > msn::kPayloadLimit) {
        // Without a length that can hold the payload cannot be told from the lines after it.
        log("CMSNSwitchboardServer: bad payload length " + word(3) + ", the session ends",
            TrelinkEvent::ErrorLog);
        end();
        return;
    }
    CContactElement sender(settings.getNetworkId());
    sender.setContactId(word(1).substr(0, msn::kIdSize));
    sender.setNick(word(2).substr(0, msn::kNickSize));
    incoming = std::make_unique<CMessageElement>(sender);
    incoming->setNetworkId(settings.getNetworkId());
    payload.clear();
    payloadRemaining = *length;
}

void CMSNSwitchboardServer::processPayload() {
    log(payload);
    const size_t p = payload.find(kHeaderEnd);
    if (p == std::string::npos) {
        log("CMSNSwitchboardServer: a message without the end of its headers was not delivered",
            TrelinkEvent::ErrorLog);
        return;
    }
    const std::string headers = payload.substr(0, p + 2);
    std::string body = payload.substr(p + kHeaderEnd.size());
    if (headers.find(ownKindLine()) != std::string::npos) {
        ownKindPeer = true;
        return;
    }
    if (headers.find(kTypingHeader) != std::string::npos || !incoming ||
        incoming->getContact().getContactId() == msn::kSystemAccount)
        return;
    // Senders put UTF-8 as it is: the body is the text.
    body = body.substr(0, body.find('\0'));
    incoming->setText(body);
    log("****Message Body******");
    log(body);
    log("**********************");
    incoming->setEventType(TrelinkEvent::MessageReceived);
    manager.meEventReceived(*incoming);
}
