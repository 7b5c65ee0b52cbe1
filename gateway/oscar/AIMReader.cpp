#include "AIMReader.h"

#include "AIMNetworkLink.h"
#include "AIMWriter.h"
#include "EventSink.h"
#include "OscarCodec.h"
#include "SocketEngine.h"
#include "TrelinkEventType.h"

#include <charconv>
#include <utility>

namespace {

// Event types raised here.

// Disconnection reasons reported to the transport object.
constexpr int kStateRunning = 0;
constexpr int kReasonConnectionLost = 1;
constexpr int kReasonServerClosed = 2;

constexpr char kBosSignOnLine[] = " streamWriter->packetAuthBOS(); ";

// Appends the number in the given base (lower-case hex digits), as the frame line writes it.
void appendNumber(std::string& line, uint32_t value, int base) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, base);
    line.append(digits, result.ptr);
}

} // namespace

CAIMReader::CAIMReader(const CTransportSettings& settings, CSocketEngine* engine, IEventSink& manager,
                       IAIMNetworkLink* network)
    : settings_(settings), engine_(engine), manager_(manager), network_(network),
      contact_(settings.getNetworkId()), message_(contact_), log_(contact_),
      engineFactory_([](CSocketObserver& observer) { return CSocketEngine::create(observer); }) {
    packet_.setPayloadLimit(kFlapPayloadLimit);
    log(" CAIMReader::CAIMReader()");
}

CAIMReader::~CAIMReader() {
    log(" CAIMReader::~CAIMReader()");
}

void CAIMReader::dropEngines() {
    engine_ = nullptr;
    bosEngine_.reset();
}

void CAIMReader::retire() {
    retired_ = true;
    network_ = nullptr;
}

void CAIMReader::raise(CEventElement& element) {
    if (retired_ && !element.is(TrelinkEvent::Log) && !element.is(TrelinkEvent::ErrorLog)) {
        return;
    }
    manager_.meEventReceived(element);
}

CContactElement* CAIMReader::storedContact(int networkId, const std::string& contactId) {
    return retired_ ? nullptr : manager_.findContact(networkId, contactId);
}

void CAIMReader::noteOrbiUser(const CContactElement& contact) {
    if (!retired_) {
        manager_.addOrbiUser(contact);
    }
}

void CAIMReader::log(std::string text, TrelinkEvent eventType) {
    if (!logWritten_ && eventType == TrelinkEvent::Log) {
        return;
    }
    log_.setText(std::move(text));
    log_.setEventType(eventType);
    raise(log_);
}

void CAIMReader::logText(const char* text, TrelinkEvent eventType) {
    log(std::string(text), eventType);
}

void CAIMReader::meByteReceived(uint8_t byte) {
    if (retired_) {
        return;
    }
    packet_.addByte(byte);
    frameDone();
}

int CAIMReader::meBytesReceived(const uint8_t* bytes, int length) {
    if (retired_) {
        return length;
    }
    const int taken = packet_.addBytes(bytes, length);
    frameDone();
    return taken;
}

void CAIMReader::frameDone() {
    if (packet_.isComplete()) {
        if (packet_.isOversized()) {
            reportOversizedFrame();
        } else {
            analyzeReceivedPacket();
        }
        packet_.reset();
    }
}

void CAIMReader::reportOversizedFrame() {
    // No server sends such a frame: the stream cannot be trusted any more, the connection ends.
    log("CAIMReader::meByteReceived(): frame of " + std::to_string(packet_.payloadLength()) +
            " bytes on channel " + std::to_string(packet_.channel()) + " is over the limit of " +
            std::to_string(packet_.payloadLimit()) + ", connection ended",
        TrelinkEvent::ErrorLog);
    reportDisconnection();
    retire();
}

void CAIMReader::MeConnected() {
    // A new connection is a new byte stream.
    packet_.reset();
    if (logWritten_) {
        manager_.PrintLog(" CAIMReader::MeConnected()  ");
    }
}

void CAIMReader::ConnectionFailed(int code) {
    if (code == kConnectionReset) {
        log(" CAIMReader::ConnectionFailed()=0x0001 (write error)  ", TrelinkEvent::ErrorLog);
        contact_.setEventType(TrelinkEvent::TransportDisconnected);
        raise(contact_);
    } else {
        log(" CAIMReader::ConnectionFailed()=0x0002 (etc error)  ", TrelinkEvent::ErrorLog);
    }
    reportDisconnection();
}

void CAIMReader::reportDisconnection() {
    // A connection already marked closed or refused is not reported twice.
    if (network_ && network_->getState() == kStateRunning) {
        network_->disconnected(kReasonConnectionLost);
    }
}

bool CAIMReader::isHello() const {
    const TDesC8& payload = packet_.payload();
    return packet_.channel() == 1 && payload.Length() == 4 && getU32(0, payload) == 1;
}

void CAIMReader::logFrame() {
    if (!logWritten_) {
        return;
    }
    // Built in place: every frame writes this line.
    std::string line;
    line.reserve(96);
    line += "RECEIVED PACKET:  SNAC Type:";
    appendNumber(line, packet_.snacFamily(), 16);
    line += " SNAC SubType:";
    appendNumber(line, packet_.snacSubtype(), 16);
    line += " Length:";
    appendNumber(line, static_cast<uint32_t>(packet_.payload().Length()), 10);
    line += " Channel:";
    appendNumber(line, packet_.channel(), 10);
    log(std::move(line));
}

void CAIMReader::analyzeReceivedPacket() {
    logFrame();
    const int channel = packet_.channel();
    // Most frames carry a SNAC; the sign-on steps below only look at channels 1 and 4.
    if (channel == 2) {
        routeSnac();
        return;
    }

    if (!loginStarted && isHello()) {
        log(" this->streamWriter->sendAuthorizationPacket(); ");
        if (streamWriter) {
            if (isIcq()) {
                streamWriter->sendAuthorizationPacket();
            } else {
                streamWriter->sendSignOnHello();
                streamWriter->sendAuthKeyRequest();
            }
        }
        loginStarted = true;
        return;
    }
    if (channel == 4 && !bosSignOnStarted && isIcq()) {
        log(" this->analyzeAuthResult(); ");
        analyzeAuthResult();
        return;
    }
    if (loginStarted && isHello()) {
        bosSignOnStarted = true;
        log(kBosSignOnLine);
        // The connected event travels in the log element with that line, logged or not.
        log_.setText(kBosSignOnLine);
        log_.setEventType(TrelinkEvent::TransportConnected);
        raise(log_);
        if (streamWriter) {
            streamWriter->packetAuthBOS();
        }
        return;
    }
    if (channel == 4) {
        // The server ends the connection (signed on elsewhere, or shut down): whatever follows
        // the close is not read, so it is told once.
        message_.setEventType(TrelinkEvent::LoggedInElsewhere);
        raise(message_);
        if (network_) {
            network_->disconnected(kReasonServerClosed);
        }
        retire();
    }
}

void CAIMReader::routeSnac() {
    // Handlers are called directly, so only the choice of route depends on the frame. A SNAC of
    // family 9 is taken whatever its subtype and does nothing, like one without a route.
    const uint16_t subtype = packet_.snacSubtype();
    switch (packet_.snacFamily()) {
    case 0x01:
        switch (subtype) {
        case 0x02:
            serverReady();
            return;
        case 0x03:
            familyListReceived();
            return;
        case 0x07:
            rateInfoReceived();
            return;
        case 0x13:
        case 0x18:
            requestRatesOnce();
            return;
        }
        return;
    case 0x03:
        switch (subtype) {
        case 0x0B:
            analyzeReceivedOnLineStatus();
            return;
        case 0x0C:
            analyzeReceivedOffLineStatus();
            return;
        }
        return;
    case 0x04:
        switch (subtype) {
        case 0x01:
            messageErrorReceived();
            return;
        case 0x05:
            icbmParamsReceived();
            return;
        case 0x07:
            analyzeReceivedMessage();
            return;
        case 0x0C:
            messageAcknowledgementReceived();
            return;
        }
        return;
    case 0x13:
        switch (subtype) {
        case 0x06:
            rosterReplyReceived();
            return;
        case 0x0E:
            analyze0x13_0x0E();
            return;
        case 0x19:
            authorizationRequestReceived();
            return;
        case 0x1B:
            authorizationAnswerReceived();
            return;
        case 0x1C:
            userAddYou();
            return;
        }
        return;
    case 0x15:
        if (subtype == 0x03) {
            analyze0x15();
        }
        return;
    case 0x17:
        switch (subtype) {
        case 0x03:
            analyzeAuthResult();
            return;
        case 0x07:
            analyze0x17_0x07();
            return;
        }
        return;
    default:
        return;
    }
}

void CAIMReader::serverReady() {
    if (streamWriter) {
        streamWriter->sendClientVerification();
    }
}

void CAIMReader::familyListReceived() {
    if (streamWriter) {
        streamWriter->sendFamilyVersions();
    }
}

void CAIMReader::requestRatesOnce() {
    // The versions reply is always sent, the message of the day only by some servers and on
    // either side of it: whichever comes first asks for the rates.
    if (ratesRequested || !streamWriter) {
        return;
    }
    ratesRequested = true;
    streamWriter->sendRateInfoRequest();
}

void CAIMReader::rateInfoReceived() {
    if (streamWriter) {
        streamWriter->sendRateAck();
        streamWriter->sendSelfInfoRequest();
        streamWriter->sendRosterRightsRequest();
        streamWriter->sendRosterCheck();
        streamWriter->sendLocationRightsRequest();
        streamWriter->sendBuddyRightsRequest();
        streamWriter->sendIcbmParamsRequest();
        streamWriter->sendPrivacyRightsRequest();
    }
    bosReady = true;
}

void CAIMReader::rosterReplyReceived() {
    analyzeReceivedRoster_D();
    // The first reply that completes the list ends the sign-on; later replies only update the list.
    if (rosterComplete) {
        completeSignOn();
    }
}

int CAIMReader::mapServerStatus(uint32_t word) {
    switch (word & 0xFFFF) {
    case 0x0000:
        return 1;
    case 0x0001:
        return 5;
    case 0x0005:
        return 4;
    case 0x0011:
    case 0x0013:
        return 2;
    case 0x0020:
        return 3;
    case 0x0100:
        return 6;
    default:
        return 1;
    }
}
