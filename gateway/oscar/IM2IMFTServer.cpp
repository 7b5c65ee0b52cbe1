/*
 * Handles both ends of gateway-to-gateway file transfers carried in channel-1 texts.
 * analyzeIM2IMFTMessage reads the type at offset 17 and hands the message to one handler per type;
 * unknown types are ignored. An incoming offer becomes a Receiver, which waits for acceptFile
 * before its parts are written. Parts must then arrive in order from 0, and a compensation message
 * answers each even-numbered part. sendFile offers a file and keeps a CIM2IMFSender, which an
 * answer starts or deletes and a result deletes. Every lookup matches the normalised peer id
 * together with the FD, and every outcome is reported to the manager as an event.
 */
#include "IM2IMFTServer.h"
#include "OscarText.h"

#include "ByteReader.h"
#include "EventLoop.h"
#include "EventSink.h"
#include "IM2IMFSender.h"
#include "IM2IMFTMarker.h"
#include "IM2IMFTMessageSink.h"
#include "IM2IMFTMessages.h"
#include "LocalFile.h"
#include "SystemClock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>

namespace {

using namespace im2imft;

// Path and name of a request are read into buffers of this size, so longer ones are skipped.
constexpr int kTextFieldLimit = 100;

// Offers the host has not answered: so many are kept per peer and in all, each for so long.
constexpr size_t kPendingOffersPerPeer = 8;
constexpr size_t kPendingOffersInAll = 64;
// 300000 ms; only offers not yet accepted ever expire.
constexpr uint64_t kOfferLifetimeMs = 5 * 60 * 1000;

// Milliseconds of the loop's monotonic clock.
uint64_t nowMs() {
    // The process-wide clock is used when no event loop is current.
    static const win32::SystemClock machine;
    const win32::EventLoop* loop = win32::EventLoop::current();
    return loop ? loop->clock().tickMs() : machine.tickMs();
}

// Contact ids compare as the service does: case and blanks do not count.
std::string peerKey(const std::string& id) {
    std::string key;
    for (char c : id) {
        if (c != ' ') {
            // The char is cast to unsigned char first, because std::tolower is undefined for
            // negative values. For example, "Jo Doe" becomes "jodoe".
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

std::string peerOf(const CFileTransferElement& element) {
    // Elements without a contact get an empty key.
    return element.getContact() ? peerKey(element.getContact()->getContactId()) : std::string();
}

// A text field of a request; one longer than 100 bytes is skipped and stays empty.
void readTextField(CByteReader& in, TDes8& out) {
    in.u16(); // tag
    const int length = in.u16();
    if (length > kTextFieldLimit) {
        // The long field is still skipped past, so the reader stays aligned on the next field.
        in.skip(length);
        out.Zero();
    } else {
        in.bytes(length, out);
    }
}

bool pathExists(const std::string& path) {
    struct stat st {};
    // lstat also succeeds for a dangling symbolic link, so a link counts as an existing path.
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

struct CIM2IMFTServer::Receiver {
    // A copy of the request, not a reference to currentRequest_, which the next offer overwrites.
    CFileTransferElement record;
    // Parts are written only after the host accepted the offer.
    bool accepted = false;
    uint64_t offeredAt = 0;
};

CIM2IMFTServer::CIM2IMFTServer(int partSize, CIM2IMFTMessageSink* sink, int networkId, IEventSink& manager)
    : partSize_(partSize), sink_(sink), manager_(manager),
      contact_(std::make_unique<CContactElement>(networkId)), log_(std::make_unique<CLogElement>(*contact_)),
      currentRequest_(std::make_unique<CFileTransferElement>(networkId)) {}

CIM2IMFTServer::~CIM2IMFTServer() = default;

// One log element is reused for every line, and its text and type are set before each report.
void CIM2IMFTServer::log(const std::string& text, TrelinkEvent type) {
    log_->setText(text);
    log_->setEventType(type);
    manager_.meEventReceived(*log_);
}

void CIM2IMFTServer::raise(CFileTransferElement& element, TrelinkEvent type) {
    element.setEventType(type);
    manager_.meEventReceived(element);
}

bool CIM2IMFTServer::isIM2IMFTMessage(const TDesC8& data) const {
    return startsWithIM2IMFTMarker(data);
}

// ---- look-ups ----

CIM2IMFTServer::Receiver* CIM2IMFTServer::receiverOf(const std::string& peerId, int fd) {
    // This is a linear search, and both the FD and the normalised peer must match.
    const std::string key = peerKey(peerId);
    for (auto& r : receivers_) {
        if (r->record.getFD() == fd && peerOf(r->record) == key) {
            return r.get();
        }
    }
    return nullptr;
}

CFileTransferElement* CIM2IMFTServer::findReceiver(const std::string& peerId, int fd) {
    Receiver* r = receiverOf(peerId, fd);
    return r ? &r->record : nullptr;
}

CIM2IMFSender* CIM2IMFTServer::findSender(const std::string& peerId, int fd) {
    const std::string key = peerKey(peerId);
    for (auto& s : senders_) {
        if (s->getFileTransferElement().getFD() == fd && peerOf(s->getFileTransferElement()) == key) {
            return s.get();
        }
    }
    return nullptr;
}

void CIM2IMFTServer::removeReceivers(const std::string& peerId, int fd) {
    const std::string key = peerKey(peerId);
    // Removes every match, not just the first.
    std::erase_if(receivers_,
                  [&](const auto& r) { return r->record.getFD() == fd && peerOf(r->record) == key; });
}

void CIM2IMFTServer::deleteSenders(const std::string& peerId, int fd) {
    const std::string key = peerKey(peerId);
    std::erase_if(senders_, [&](const auto& s) {
        return s->getFileTransferElement().getFD() == fd && peerOf(s->getFileTransferElement()) == key;
    });
}

// ---- receiving ----

void CIM2IMFTServer::analyzeIM2IMFTMessage(const CContactElement& contact, const TDesC8& data) {
    if (!isIM2IMFTMessage(data)) {
        log(" CIM2IMFTServer::analyzeIM2IMFTMessage():  can't analyze msg - isIM2IMFTMessage(data) return  "
            "false!   ");
        return;
    }
    log(" CIM2IMFTServer::analyzeIM2IMFTMessage() ");
    CByteReader in(data, kTypeOffset);
    // If the type is none of the five, the switch does nothing.
    switch (static_cast<IM2IMFTType>(in.u16())) {
    case IM2IMFTType::AcceptionRequest:
        analyzeFTAcceptionRequest(contact, data);
        break;
    case IM2IMFTType::AcceptionAnswer:
        analyzeFTAcceptionAnswer(contact, data);
        break;
    case IM2IMFTType::FilePart:
        analyzeFTFilePart(contact, data);
        break;
    case IM2IMFTType::ReceivingResult:
        analyzeFTReceivingResult(contact, data);
        break;
    case IM2IMFTType::Compensation:
        analyzeFTCompensationMessage(contact, data);
        break;
    }
}

void CIM2IMFTServer::analyzeFTAcceptionRequest(const CContactElement& contact, const TDesC8& data) {
    CByteReader in(data, kFDOffset);
    // The FD is read as unsigned and cast back to int. The file name below casts it to unsigned
    // again, so an FD of -5 on the wire names the file 4294967291.
    const int fd = static_cast<int>(in.u32());
    TFixedBuf8<kTextFieldLimit> path;
    TFixedBuf8<kTextFieldLimit> name;
    readTextField(in, path);
    readTextField(in, name);
    in.u16(); // tag
    const uint32_t size = in.u32();
    const std::string localPath = receiveFolder_ + "/" + std::to_string(static_cast<uint32_t>(fd));
    TFixedBuf8<250> local;
    local.Copy(TDes8(localPath, static_cast<int>(localPath.size())));
    // Both a short message and a local path that does not fit whole in the 250-byte buffer drop
    // the request.
    if (!in.ok() || local.Length() != static_cast<int>(localPath.size())) {
        log(" CIM2IMFTServer::analyzeFTAcceptionRequest(): malformed request dropped ",
            TrelinkEvent::ErrorLog);
        return;
    }
    // A repeated offer replaces the earlier one of that peer and FD.
    removeReceivers(contact.getContactId(), fd);
    if (!roomForOffer(contact.getContactId())) {
        // Logged once until an offer is taken again, so a flood of offers cannot flood the log.
        if (!droppingOffers_) {
            log(" CIM2IMFTServer::analyzeFTAcceptionRequest(): too many offers waiting for an answer, "
                "further offers dropped ",
                TrelinkEvent::ErrorLog);
        }
        droppingOffers_ = true;
        return;
    }
    droppingOffers_ = false;
    CFileTransferElement& request = *currentRequest_;
    // The element is reset to a fresh one so that no field of an earlier request carries over.
    request = CFileTransferElement(contact.getNetworkId());
    request.setContact(contact);
    request.setFileName(name);
    request.setFilePath(path);
    request.setFileSize(static_cast<int>(size));
    request.setFD(fd);
    request.setLocalPath(local);
    log(" FName: " + loggableText(name) + " FD: " + loggableText(path) + " FilePath: " + localPath);
    log(" CIM2IMFTServer::analyzeFTAcceptionRequest()#0 ");
    log(" CIM2IMFTServer::analyzeFTAcceptionRequest()#1 ");
    // The offer time starts the five-minute lifetime checked in roomForOffer.
    receivers_.push_back(std::make_unique<Receiver>(Receiver{request, false, nowMs()}));
    // The event is raised on currentRequest_, not on the stored copy.
    raise(request, TrelinkEvent::IncomingFileReceived);
    log(" CIM2IMFTServer::analyzeFTAcceptionRequest()#2 ");
}

bool CIM2IMFTServer::roomForOffer(const std::string& peerId) {
    // Offers nobody answered in time are forgotten first.
    const uint64_t now = nowMs();
    std::erase_if(receivers_,
                  [&](const auto& r) { return !r->accepted && now - r->offeredAt >= kOfferLifetimeMs; });
    const std::string key = peerKey(peerId);
    size_t ofPeer = 0;
    size_t inAll = 0;
    for (const auto& r : receivers_) {
        if (!r->accepted) {
            ++inAll;
            ofPeer += peerOf(r->record) == key ? 1 : 0;
        }
    }
    // For example, a peer that already has 8 unanswered offers gets no ninth, whatever the total.
    return ofPeer < kPendingOffersPerPeer && inAll < kPendingOffersInAll;
}

bool CIM2IMFTServer::writePart(Receiver& receiver, const TDesC8& data) {
    const std::string path = receiver.record.getLocalPath().toString();
    win32::UniqueFd file;
    // Part 0 goes through createExclusive and later parts through openForAppend.
    if (receiver.record.getPartNumber() == 0) {
        file = createExclusive(path);
    } else {
        file = openForAppend(path);
    }
    // A failed close also counts as a failed write.
    return file && writeAll(file, data) && file.close();
}

void CIM2IMFTServer::analyzeFTFilePart(const CContactElement& contact, const TDesC8& data) {
    CByteReader in(data, kFDOffset);
    const int fd = static_cast<int>(in.u32());
    // The tags at 25, 29 and 33 are skipped, and the values at 27, 31 and 35 are kept.
    in.u16();
    const int number = in.u16();
    in.u16();
    const int count = in.u16();
    in.u16();
    const int length = in.u16();
    TFixedBuf8<kPartSize> part;
    // The length is checked against partSize_ before the bytes are read into the part buffer.
    if (!in.ok() || length > partSize_ || !in.bytes(length, part)) {
        log(" CIM2IMFTServer::analyzeFTFilePart(): malformed part dropped ", TrelinkEvent::ErrorLog);
        return;
    }
    Receiver* receiver = receiverOf(contact.getContactId(), fd);
    if (!receiver) {
        log(" CIM2IMFTServer::analyzeFTFilePart()#6 NULL RECEIVER ");
        return;
    }
    CFileTransferElement& record = receiver->record;
    if (!receiver->accepted) {
        log(" CIM2IMFTServer::analyzeFTFilePart(): part of a file not accepted, dropped ",
            TrelinkEvent::ErrorLog);
        return;
    }
    // Only the expected part is taken, so duplicates and out-of-order parts are dropped. For
    // example, with part 3 expected, a resent part 2 is ignored.
    if (number != record.getPartNumber()) {
        log(" CIM2IMFTServer::analyzeFTFilePart(): part " + std::to_string(number) +
                " dropped, expected part " + std::to_string(record.getPartNumber()) + " ",
            TrelinkEvent::ErrorLog);
        return;
    }
    if (!writePart(*receiver, part)) {
        log(" CIM2IMFTServer::analyzeFTFilePart()#5 ", TrelinkEvent::ErrorLog);
        // After a later part fails, the receiver is kept and the expected number does not advance,
        // so a resend of the same part can be written.
        if (record.getPartNumber() == 0) {
            // The name was taken after all (or the folder is not writable): nothing of ours to
            // append to, so the transfer ends here.
            removeReceivers(contact.getContactId(), fd);
        }
        return;
    }
    log(" FPReceied: FName: " + record.getFileName().toString() + " ;FD: " + record.getFilePath().toString() +
        " ;FilePath: " + record.getLocalPath().toString() +
        " ;Part Length: " + std::to_string(part.Length()) + " ;MSG Length: " + std::to_string(data.Length()) +
        " ;Packet size: " + std::to_string(length) + " ;cTmp: " + std::to_string(kDataOffset) +
        " ; allPakcets: " + std::to_string(count) + " ; current Packet: " + std::to_string(number));
    // The count is taken from every part, so the latest one wins.
    record.setPartCount(count);
    // This is checked before the increment, so parts 0, 2, 4 and so on are answered. That is the
    // sender's first, third and fifth part, after which it waits.
    if (record.getPartNumber() % 2 == 0 && sink_ && record.getContact()) {
        TFixedBuf8<kControlMessageCapacity> message;
        // The 25-byte message always fits the 200-byte buffer, so the result is not checked.
        buildFTCompensationMessage(record, message);
        sink_->sendIM2IMFTMessage(*record.getContact(), message);
    }
    record.setPartNumber(record.getPartNumber() + 1);
    log(" CIM2IMFTServer::analyzeFTFilePart()#4.1 ");
    raise(record, TrelinkEvent::FilePartReceived);
    // For example, with a count of 3, parts 0, 1 and 2 bring the number to 3, and the transfer
    // succeeds and is forgotten.
    if (record.getPartNumber() == record.getPartCount()) {
        log(" CIM2IMFTServer::analyzeFTFilePart()#4.3 ");
        raise(record, TrelinkEvent::FileReceivingSucceeded);
        removeReceivers(contact.getContactId(), fd);
    }
}

CIM2IMFSender* CIM2IMFTServer::senderOf(const CContactElement& contact, const TDesC8& data,
                                        IM2IMFTCode& code) {
    CByteReader in(data, kFDOffset);
    // Answers and results both carry their code at offset 27, after the tag at 25.
    const int fd = static_cast<int>(in.u32());
    in.u16();
    code = static_cast<IM2IMFTCode>(in.u16());
    return in.ok() ? findSender(contact.getContactId(), fd) : nullptr;
}

void CIM2IMFTServer::analyzeFTAcceptionAnswer(const CContactElement& contact, const TDesC8& data) {
    IM2IMFTCode code{};
    CIM2IMFSender* sender = senderOf(contact, data, code);
    if (!sender) {
        log(" CIM2IMFTServer::analyzeFTAcceptionAnswer()#3 ");
        return;
    }
    CFileTransferElement& element = sender->getFileTransferElement();
    // A code other than these two leaves the sender as it is.
    if (code == IM2IMFTCode::Accepted) {
        raise(element, TrelinkEvent::SendingFileAccepted);
        sender->start();
    } else if (code == IM2IMFTCode::Rejected) {
        raise(element, TrelinkEvent::SendingFileRejected);
        // The event is raised first, because element lives inside the sender that deleteSenders
        // destroys.
        deleteSenders(contact.getContactId(), element.getFD());
    }
}

void CIM2IMFTServer::analyzeFTReceivingResult(const CContactElement& contact, const TDesC8& data) {
    IM2IMFTCode code{};
    CIM2IMFSender* sender = senderOf(contact, data, code);
    // The result is dropped when it names no sender of this contact or has an unknown code.
    if (!sender || (code != IM2IMFTCode::Accepted && code != IM2IMFTCode::Rejected)) {
        return;
    }
    CFileTransferElement& element = sender->getFileTransferElement();
    raise(element, code == IM2IMFTCode::Accepted ? TrelinkEvent::FileReceivingSucceeded
                                                 : TrelinkEvent::FileReceivingFailed);
    // After this, element is gone along with its sender.
    deleteSenders(contact.getContactId(), element.getFD());
}

void CIM2IMFTServer::analyzeFTCompensationMessage(const CContactElement& contact, const TDesC8& data) {
    CByteReader in(data, kFDOffset);
    const int fd = static_cast<int>(in.u32());
    if (CIM2IMFSender* sender = in.ok() ? findSender(contact.getContactId(), fd) : nullptr) {
        // Clearing the flag lets the waiting sender go on with its next part.
        sender->setCompensationPending(false);
    }
}

// ---- the host's side ----

void CIM2IMFTServer::sendFile(const CFileTransferElement& element) {
    manager_.PrintLog("CIM2IMFTServer::sendFile()#1");
    if (!sink_) {
        return;
    }
    manager_.PrintLog("CIM2IMFTServer::sendFile()#2");
    // The host's element is copied, so the offer's size can be set without touching it.
    CFileTransferElement offer(element);
    const win32::UniqueFd file = openForReading(offer.getLocalPath());
    const int64_t size = fileSize(file);
    TFixedBuf8<kControlMessageCapacity> message;
    // A negative size rejects the offer, and anything over INT32_MAX is also refused, because the
    // size is kept as an int and sent as 32 bits. The file opened here is closed on return, and
    // the sender opens it again itself.
    if (size < 0 || size > INT32_MAX || !offer.getContact()) {
        raise(offer, TrelinkEvent::FileSendingFailed);
        return;
    }
    manager_.PrintLog("CIM2IMFTServer::sendFile()#3");
    offer.setFileSize(static_cast<int>(size));
    manager_.PrintLog("Send file:  path=: " + offer.getLocalPath().toString() +
                      " name=: " + offer.getFileName().toString() + " size=: " + std::to_string(size));
    if (!buildFTAcceptionRequest(offer, message)) {
        log("CIM2IMFTServer::sendFile(): file path and name too long for the request ",
            TrelinkEvent::ErrorLog);
        raise(offer, TrelinkEvent::FileSendingFailed);
        return;
    }
    // The offer goes out first; only then is an older sender of the same peer and FD replaced.
    sink_->sendIM2IMFTMessage(*offer.getContact(), message);
    // A new offer of the same peer and FD replaces the earlier one.
    deleteSenders(offer.getContact()->getContactId(), offer.getFD());
    senders_.push_back(CIM2IMFSender::create(manager_, partSize_, *sink_, offer));
}

void CIM2IMFTServer::answer(const CFileTransferElement& element, uint16_t code) {
    TFixedBuf8<kControlMessageCapacity> message;
    // If the answer text is too long for 200 bytes, no answer is sent. The callers have already
    // checked the sink and the contact.
    if (buildFTAcceptionAnswer(element, code, message)) {
        sink_->sendIM2IMFTMessage(*element.getContact(), message);
    }
}

void CIM2IMFTServer::acceptFile(const CFileTransferElement& element) {
    if (!sink_ || !element.getContact()) {
        return;
    }
    const std::string peer = element.getContact()->getContactId();
    Receiver* receiver = receiverOf(peer, element.getFD());
    if (!receiver) {
        log("CIM2IMFTServer::acceptFile(): no such offer ", TrelinkEvent::ErrorLog);
        return;
    }
    const std::string path = receiver->record.getLocalPath().toString();
    // Part 0 is written with createExclusive, so a name that is already taken would fail the whole
    // transfer. The offer is refused up front instead; for example, FD 7 in the default folder
    // needs "./7" to be free.
    if (pathExists(path)) {
        log("CIM2IMFTServer::acceptFile(): " + path + " exists, transfer refused ", TrelinkEvent::ErrorLog);
        answer(element, static_cast<uint16_t>(IM2IMFTCode::Rejected));
        removeReceivers(peer, element.getFD());
        return;
    }
    // Once accepted, the offer no longer counts against the limits and never expires.
    receiver->accepted = true;
    answer(element, static_cast<uint16_t>(IM2IMFTCode::Accepted));
}

void CIM2IMFTServer::rejectFile(const CFileTransferElement& element) {
    if (!sink_ || !element.getContact()) {
        return;
    }
    // The rejection is sent even when no offer of that peer and FD is kept.
    answer(element, static_cast<uint16_t>(IM2IMFTCode::Rejected));
    removeReceivers(element.getContact()->getContactId(), element.getFD());
}
