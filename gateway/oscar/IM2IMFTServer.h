#pragma once
// The gateway's end of file transfers between two gateway clients. Receiving: recognises the
// file-transfer messages among incoming texts, reports an offer, writes the parts of an accepted
// offer into the receive folder and paces the sender with compensation messages. Sending: offers
// a file and runs its sender once the peer accepts. Transfers are known by peer and FD together,
// so one contact cannot reach another's transfer. Offers waiting for the host's answer are
// bounded per peer and in all, and forgotten after five minutes.
#include "ContactElement.h"
#include "Descriptors.h"
#include "FileTransferElement.h"
#include "IM2IMFTMessages.h"
#include "LogElement.h"

#include <memory>
#include <string>
#include <vector>

class CIM2IMFSender;
class CIM2IMFTMessageSink;
class IEventSink;

class CIM2IMFTServer {
public:
    // The buffer that requests, answers and compensations are built in.
    static constexpr int kControlMessageCapacity = 200;

    // sink and manager are not owned; without a sink nothing is offered or answered.
    CIM2IMFTServer(int partSize, CIM2IMFTMessageSink* sink, int networkId, IEventSink& manager);
    ~CIM2IMFTServer();
    CIM2IMFTServer(const CIM2IMFTServer&) = delete;
    CIM2IMFTServer& operator=(const CIM2IMFTServer&) = delete;

    // Where received files go, each named by its FD in decimal; the current directory unless set.
    void setReceiveFolder(std::string folder) { receiveFolder_ = std::move(folder); }

    bool isIM2IMFTMessage(const TDesC8& data) const;
    // One message from contact.
    void analyzeIM2IMFTMessage(const CContactElement& contact, const TDesC8& data);

    // Offers the element's local file to its peer contact.
    void sendFile(const CFileTransferElement& element);
    // Answer the offer of the element's peer and FD.
    void acceptFile(const CFileTransferElement& element);
    void rejectFile(const CFileTransferElement& element);

    int getPartSize() const { return partSize_; }

    // Look-ups by peer contact id and FD.
    CFileTransferElement* findReceiver(const std::string& peerId, int fd);
    CIM2IMFSender* findSender(const std::string& peerId, int fd);
    void removeReceivers(const std::string& peerId, int fd);
    void deleteSenders(const std::string& peerId, int fd);

private:
    struct Receiver;

    void analyzeFTAcceptionRequest(const CContactElement& contact, const TDesC8& data);
    void analyzeFTAcceptionAnswer(const CContactElement& contact, const TDesC8& data);
    void analyzeFTFilePart(const CContactElement& contact, const TDesC8& data);
    void analyzeFTReceivingResult(const CContactElement& contact, const TDesC8& data);
    void analyzeFTCompensationMessage(const CContactElement& contact, const TDesC8& data);

    Receiver* receiverOf(const std::string& peerId, int fd);
    // Forgets the offers that waited too long; whether the peer may have one more waiting.
    bool roomForOffer(const std::string& peerId);
    // The contact's sender that an answer or result names, and the message's code.
    CIM2IMFSender* senderOf(const CContactElement& contact, const TDesC8& data, IM2IMFTCode& code);
    // Writes the part into the receiver's file: the first part creates it. False when it could not.
    bool writePart(Receiver& receiver, const TDesC8& data);
    void answer(const CFileTransferElement& element, uint16_t code);
    void raise(CFileTransferElement& element, TrelinkEvent type);
    void log(const std::string& text, TrelinkEvent type = TrelinkEvent::Log);

    int partSize_;
    CIM2IMFTMessageSink* sink_;
    IEventSink& manager_;
    std::unique_ptr<CContactElement> contact_;
    std::unique_ptr<CLogElement> log_;
    std::unique_ptr<CFileTransferElement> currentRequest_;
    std::vector<std::unique_ptr<Receiver>> receivers_;
    std::vector<std::unique_ptr<CIM2IMFSender>> senders_;
    std::string receiveFolder_ = ".";
    // Offers over the limits are being dropped (and were logged once).
    bool droppingOffers_ = false;
};
