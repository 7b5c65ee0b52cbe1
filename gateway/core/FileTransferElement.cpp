/*
 * Copying and contact handling for a file-transfer record. The record owns its peer contact, so
 * every copy and assignment makes its own copy of it.
 */
#include "FileTransferElement.h"

#include <utility>

CFileTransferElement::CFileTransferElement(int networkId) : CEventElement(networkId) {}

// Only the network id is taken from the base, so a copy starts with the event type None.
// Assignment copies the base's event type as well.
CFileTransferElement::CFileTransferElement(const CFileTransferElement& other)
    : CEventElement(other.getNetworkId()), localPath_(other.localPath_), fileName_(other.fileName_),
      filePath_(other.filePath_), answerName_(other.answerName_), fileSize_(other.fileSize_),
      contact_(other.contact_ ? std::make_unique<CContactElement>(*other.contact_) : nullptr),
      partNumber_(other.partNumber_), partCount_(other.partCount_), fd_(other.fd_) {}

CFileTransferElement& CFileTransferElement::operator=(const CFileTransferElement& other) {
    if (this != &other) {
        // The full copy is built first, so the contact's allocation is done before any field of
        // this record changes.
        CFileTransferElement copy(other);
        CEventElement::operator=(other);
        localPath_ = copy.localPath_;
        fileName_ = copy.fileName_;
        filePath_ = copy.filePath_;
        answerName_ = copy.answerName_;
        fileSize_ = copy.fileSize_;
        contact_ = std::move(copy.contact_);
        partNumber_ = copy.partNumber_;
        partCount_ = copy.partCount_;
        fd_ = copy.fd_;
    }
    return *this;
}

CFileTransferElement::~CFileTransferElement() = default;

void CFileTransferElement::setContact(const CContactElement& contact) {
    contact_ = std::make_unique<CContactElement>(contact);
}
