/*
 * Sends one file to an ICQ peer over direct connections, driven by socket callbacks and a tick
 * timer. start checks the packet-check table, the login, the contact and the file, then connects
 * to the remote address. Received bytes are framed by a two-byte little-endian length and
 * dispatched on their first byte. A file request answer carrying a port moves the transfer to a
 * second connection, where file info and transfer start lead to startFileSending. RunL then writes
 * one part per pace interval. close marks the end once, and the failure event is raised only if no
 * end was reported before.
 */
#include "AIMDirectSender.h"

#include "EventSink.h"
#include "LocalFile.h"
#include "PacketDump.h"
#include "PeerCheckTable.h"
#include "PeerPackets.h"
#include "SocketEngine.h"

namespace {

// An ICQ number from its decimal text; 0 when the text is not one.
uint32_t uinOf(const std::string& text) {
    uint64_t value = 0;
    for (char c : text) {
        // Checking before each multiplication keeps value inside 64 bits. "4294967295" passes,
        // "4294967296" fails the last test and gives 0, and an empty text also gives 0.
        if (c < '0' || c > '9' || value > 0xFFFFFFFFull / 10) {
            return 0;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(value);
}

TDes8 textOf(const std::string& text) {
    return TDes8(text, static_cast<int>(text.size()));
}

// The highest TCP port; a file request answer naming a higher port, or port 0, counts as a
// refusal.
constexpr int kLargestPort = 0xFFFF;
// Size of the text buffer that a logged packet dump is written into.
constexpr int kDumpCapacity = 2000;

} // namespace

CAIMDirectSender::CAIMDirectSender(IEventSink& manager, const CTransportSettings& settings,
                                   const CFileTransferElement& element, const CPeerCheckTable* table)
    : CTickTimer(kTickMs), manager_(manager), settings_(settings),
      element_(std::make_unique<CFileTransferElement>(element)), table_(table),
      engineFactory_([](CSocketObserver& o) { return CSocketEngine::create(o); }) {
    // The log element is built from the contact when there is one, otherwise from the copied
    // transfer element.
    if (element_->getContact()) {
        log_ = std::make_unique<CLogElement>(*element_->getContact());
    } else {
        log_ = std::make_unique<CLogElement>(*element_);
    }
    Reset();
    SetActive();
}

CAIMDirectSender::~CAIMDirectSender() {
    StopTimer();
    // The engines go without a callback.
    currentEngine_.reset();
    previousEngine_.reset();
}

void CAIMDirectSender::log(const std::string& text) {
    manager_.PrintLog(text);
}

// Every event travels on the same element: its type is overwritten before each report.
void CAIMDirectSender::raise(TrelinkEvent type) {
    element_->setEventType(type);
    manager_.meEventReceived(*element_);
}

void CAIMDirectSender::setRemoteAddress(const std::string& address) {
    // A longer address is ignored, and the earlier one stays.
    if (static_cast<int>(address.size()) <= kAddressLimit) {
        remoteAddress_ = address;
    }
}

// For example, id "12" with file name "3a" gives "2:123a", while id "123" with "a" gives "3:123a".
std::string CAIMDirectSender::getKey() const {
    const std::string id = element_->getContact() ? element_->getContact()->getContactId() : std::string();
    // The id's length first, so that no other id and name run together to the same key.
    return std::to_string(id.size()) + ":" + id + element_->getFileName().toString();
}

// Only builds and addresses the engine; the caller decides when to Connect. Each engine reports
// back to this sender.
std::unique_ptr<CSocketEngine> CAIMDirectSender::connectTo(int port) {
    std::unique_ptr<CSocketEngine> engine = engineFactory_(*this);
    engine->SetPort(port);
    engine->SetServerName(textOf(remoteAddress_));
    return engine;
}

void CAIMDirectSender::start() {
    log("Connection Direct Info. \n");
    log("Direct IP:" + remoteAddress_);
    log("Direct Port:" + std::to_string(remotePort_));
    log("CAIMDirectSender::start()#1");
    // buildV8FileRequest reads *table_, so without a loaded table the send fails before any
    // connection is made.
    if (!table_ || !table_->loaded()) {
        log(std::string("CAIMDirectSender::start(): no packet-check table (") +
            CPeerCheckTable::kFileSetting + "), file not sent");
        connectionFailed();
        return;
    }
    // The contact is required here because sendInitPacket dereferences it on every connection.
    if (static_cast<int>(settings_.getLogin().size()) > peer::kLoginLimit || !element_->getContact()) {
        log("CAIMDirectSender::start(): own login too long for the peer protocol, file not sent");
        connectionFailed();
        return;
    }
    // Opened only to learn the size, which must fit an int; startFileSending opens the file again.
    const win32::UniqueFd file = openForReading(element_->getLocalPath());
    const int64_t size = fileSize(file);
    if (size < 0 || size > INT32_MAX) {
        log("CAIMDirectSender::start(): the file cannot be read, file not sent");
        connectionFailed();
        return;
    }
    element_->setFileSize(static_cast<int>(size));
    currentEngine_ = connectTo(remotePort_);
    currentEngine_->Connect();
    log("CAIMDirectSender::start()#2");
}

// ---- receiving ----

void CAIMDirectSender::meByteReceived(uint8_t byte) {
    if (stopSending) {
        if (!closed_) {
            log("CAIMDirectSender::meByteReceived()#1. stopSending = true  ");
        }
        return;
    }
    // A packet is a two-byte little-endian length followed by that many bytes. A length of zero or
    // above kPacketLimit ends the transfer.
    if (readingLength_) {
        lengthBytes_[lengthCount_++] = byte;
        if (lengthCount_ < 2) {
            return;
        }
        // For example, the bytes 0x2C 0x01 give 0x012C, which is 300.
        expected_ = lengthBytes_[0] | lengthBytes_[1] << 8;
        lengthCount_ = 0;
        if (expected_ == 0 || expected_ > kPacketLimit) {
            log("CAIMDirectSender::meByteReceived(): packet length " + std::to_string(expected_) +
                " refused, transfer ends");
            connectionFailed();
            return;
        }
        packet_.Zero();
        readingLength_ = false;
        return;
    }
    packet_.Append(byte);
    // Once the packet is whole, the next byte is read as a length again, and the packet is cleared
    // after dispatch.
    if (packet_.Length() == expected_) {
        readingLength_ = true;
        analyzeReceivedPacket();
        packet_.Zero();
    }
}

void CAIMDirectSender::analyzeReceivedPacket() {
    log("CAIMDirectSender::analyzeReceivedPacket()");
    // expected_ is at least 1, so byte 0 exists. One handler serves both connections, and
    // fileConnection tells which one is current.
    switch (static_cast<PeerCommand>(packet_[0])) {
    case PeerCommand::Handshake:
        log("CAIMDirectSender::analyzeReceivedPacket()# cmd=0xff");
        sendP2POk();
        // On the first connection a handshake is answered with Ok followed by the message init; on
        // the file connection, with Ok alone.
        if (!fileConnection) {
            sendV8PeerMSGInit();
        }
        break;
    case PeerCommand::Ok:
        log("CAIMDirectSender::analyzeReceivedPacket()# cmd=0x01");
        // Ok starts the transfer only on the file connection, after file info was asked for, and
        // only once.
        if (fileConnection && awaitingFileInit) {
            sendP2PFTransferStart();
            awaitingFileInit = false;
        }
        break;
    case PeerCommand::FileRequest:
        log("CAIMDirectSender::analyzeReceivedPacket()# cmd=0x02");
        analyzeV8FileRequestAnswer();
        break;
    case PeerCommand::MessageInit:
        log("CAIMDirectSender::analyzeReceivedPacket()# cmd=0x03");
        // Message init leads to the file request on the first connection and to the data itself on
        // the file connection.
        if (fileConnection) {
            startFileSending();
        } else {
            sendV8FileRequest();
        }
        break;
    case PeerCommand::Cancel:
        // A cancel is only logged; the transfer state is left as it is.
        log("CAIMDirectSender::analyzeReceivedPacket()# cmd=0x04");
        log("CAIMDirectSender::analyzeFileRejection()");
        break;
    case PeerCommand::FileInfoAsk:
        log("CAIMDirectSender::analyzeReceivedPacket()# cmd=0x05");
        sendP2PFileInfo();
        if (fileConnection) {
            awaitingFileInit = true;
        }
        break;
    case PeerCommand::FileData:
        log("CAIMDirectSender::analyzeReceivedPacket()# cmd=0x06");
        startFileSending();
        break;
    default:
        log("CAIMDirectSender::analyzeReceivedPacket()# cmd=Unknown");
        break;
    }
}

void CAIMDirectSender::analyzeV8FileRequestAnswer() {
    // The command and the four bytes of the port at least.
    if (packet_.Length() < 5) {
        log("CAIMDirectSender::analyzeV8FileRequestAnswer(): answer too short, transfer ends");
        connectionFailed();
        return;
    }
    const int n = packet_.Length();
    // The port is taken from the packet's last four bytes, little-endian. An ending of 0x50 0x14
    // 0x00 0x00 gives 0x1450, which is 5200.
    const uint32_t port = static_cast<uint32_t>(packet_[n - 4]) | static_cast<uint32_t>(packet_[n - 3]) << 8 |
                          static_cast<uint32_t>(packet_[n - 2]) << 16 |
                          static_cast<uint32_t>(packet_[n - 1]) << 24;
    if (port == 0 || port > kLargestPort) {
        // close sets endReported, so no failure event follows the rejection.
        raise(TrelinkEvent::SendingFileRejected);
        close();
        return;
    }
    raise(TrelinkEvent::SendingFileAccepted);
    // We are inside the first connection's own call: it is only disconnected now and freed later.
    previousEngine_ = std::move(currentEngine_);
    currentEngine_ = connectTo(static_cast<int>(port));
    fileConnection = true;
    // Framing restarts for the new connection; a half-read length from the old one is dropped.
    // packet_ itself is cleared by meByteReceived after this returns.
    readingLength_ = true;
    lengthCount_ = 0;
    previousEngine_->Disconnect();
    currentEngine_->Connect();
}

// ---- sending ----

void CAIMDirectSender::writePacket(const TDesC8& packet, bool dump) {
    // Without an engine the packet is dropped after a log line.
    if (!currentEngine_) {
        log("CAIMDirectSender: writerEngine=NULL ");
        return;
    }
    currentEngine_->Write(packet);
    log("CAIMDirectSender: data sended ");
    if (dump) {
        TFixedBuf8<kDumpCapacity> text;
        dumpPacket(packet, text);
        log(text.toString());
    }
}

// Both the first and the file connection open with the same init packet.
void CAIMDirectSender::MeConnected() {
    log("CAIMDirectSender::MeConnected()");
    sendInitPacket();
}

void CAIMDirectSender::sendInitPacket() {
    peer::Handshake h;
    // Contact id and own login are read as decimal numbers; any text that is not one gives 0.
    h.peerUin = uinOf(element_->getContact()->getContactId());
    h.ownUin = uinOf(settings_.getLogin());
    const TFixedBuf8<4> cookie = element_->getContact()->getDirectCookie();
    // At most four cookie bytes are copied. A shorter cookie leaves the remaining bytes as the
    // Handshake holds them.
    for (int i = 0; i < cookie.Length() && i < 4; ++i) {
        h.cookie[i] = cookie[i];
    }
    TFixedBuf8<300> out;
    peer::buildInitPacket(h, out);
    writePacket(out, true);
}

void CAIMDirectSender::sendP2POk() {
    TFixedBuf8<100> out;
    peer::buildOk(out);
    writePacket(out, true);
}

void CAIMDirectSender::sendV8PeerMSGInit() {
    TFixedBuf8<200> out;
    peer::buildMessageInit(out);
    writePacket(out, true);
}

void CAIMDirectSender::sendV8FileRequest() {
    TFixedBuf8<600> out;
    const uint32_t r1 = random_();
    const uint32_t r2 = random_();
    if (peer::buildV8FileRequest(sequence_, element_->getFilePath(), element_->getFileName(),
                                 static_cast<uint32_t>(element_->getFileSize()), *table_, r1, r2, out)) {
        // sequence_ advances only when the request was built, and each built request is written.
        ++sequence_;
        writePacket(out, true);
    }
}

void CAIMDirectSender::sendP2PFileInfo() {
    TFixedBuf8<100> out;
    // Nothing is sent when the builder fails.
    if (peer::buildFileInfo(static_cast<uint32_t>(element_->getFileSize()), textOf(settings_.getLogin()),
                            out)) {
        writePacket(out, true);
    }
}

void CAIMDirectSender::sendP2PFTransferStart() {
    TFixedBuf8<500> out;
    peer::buildTransferStart(element_->getFileName(), static_cast<uint32_t>(element_->getFileSize()), out);
    writePacket(out, true);
}

void CAIMDirectSender::startFileSending() {
    log("CAIMDirectSender::startFileSending()#");
    log("CAIMDirectSender::startFileSending()#1");
    // Reopened and kept in file_, because RunL reads the parts from it.
    file_ = openForReading(element_->getLocalPath());
    const int64_t size = fileSize(file_);
    if (size < 0 || size > INT32_MAX) {
        log("CAIMDirectSender::startFileSending(): the file cannot be read, transfer ends");
        file_.reset();
        connectionFailed();
        return;
    }
    log("CAIMDirectSender::startFileSending()#2");
    element_->setFileSize(static_cast<int>(size));
    // Rounds up: a size of 2*kPartSize+1 gives 3 parts, and an empty file gives 0.
    element_->setPartCount(static_cast<int>((size + peer::kPartSize - 1) / peer::kPartSize));
    element_->setPartNumber(0);
    // The first part goes out after one pace interval, not at once.
    After(kPaceMs);
    log("CAIMDirectSender::startFileSending()#8");
    log("CAIMDirectSender::startFileSending()#9");
}

int CAIMDirectSender::sendFilePart() {
    TFixedBuf8<peer::kPartSize> data;
    if (!readPart(file_, data, peer::kPartSize)) {
        return 0;
    }
    TFixedBuf8<peer::kPartSize + 3> out;
    peer::buildFilePart(data, out);
    writePacket(out, false);
    element_->setPartNumber(element_->getPartNumber() + 1);
    raise(TrelinkEvent::FilePartSent);
    // 1 means a full part went out and another may follow. A short part, or a failed read, stops
    // the sending.
    return data.Length() < peer::kPartSize ? 0 : 1;
}

void CAIMDirectSender::RunL() {
    const uint64_t now = TickCount();
    // A tick acts only once the deadline has passed; startTick then restarts the interval.
    if (!DeadlinePassed(now)) {
        return;
    }
    startTick = now;
    // A stopped sender turns its next tick into a failure end.
    if (stopSending) {
        log("CAIMDirectSender::RunL() stopped");
        connectionFailed();
        return;
    }
    log(" CAIMDirectSender::RunL()#1");
    if (sendFilePart() == 1) {
        log(" CAIMDirectSender::RunL()#2/STEP_SENDING_FILE/1");
        After(kPaceMs);
        return;
    }
    // Set before the success event, so a later connectionFailed raises no failure.
    endReported = true;
    raise(TrelinkEvent::FileSendingSucceeded);
    if (currentEngine_) {
        currentEngine_->Disconnect();
    }
    file_.reset();
    close();
}

// ---- the end ----

void CAIMDirectSender::ConnectionFailed(int code) {
    log("CAIMDirectSender::ConnectionFailed() code " + std::to_string(code));
    connectionFailed();
}

void CAIMDirectSender::connectionFailed() {
    // Once closed, later failures from either engine, or from a tick, are ignored.
    if (closed_) {
        return;
    }
    log("CAIMDirectSender::connectionFailed()#1");
    if (!endReported) {
        endReported = true;
        raise(TrelinkEvent::FileSendingFailed);
        log("CAIMDirectSender::connectionFailed()#2");
    }
    // Set again here although close sets it too.
    stopSending = true;
    close();
}

void CAIMDirectSender::close() {
    // Ended once: the tick stops, so a finished sender logs nothing more until it is replaced.
    if (closed_) {
        return;
    }
    closed_ = true;
    log("CAIMDirectSender::close()");
    endReported = true;
    stopSending = true;
    StopTimer();
}

// Only logged; the timer's cancellation needs nothing more from this sender.
void CAIMDirectSender::DoCancel() {
    log("CAIMDirectSender::DoCancel()");
}
