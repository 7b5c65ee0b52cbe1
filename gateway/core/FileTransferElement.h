#pragma once
// One file transfer between two gateway clients: names, size, parts and the peer.
#include "ContactElement.h"
#include "Descriptors.h"
#include "EventElement.h"

#include <memory>

class CFileTransferElement : public CEventElement {
public:
    explicit CFileTransferElement(int networkId);
    // Every field; the peer becomes a copy of the other's (none when it has none).
    CFileTransferElement(const CFileTransferElement& other);
    CFileTransferElement& operator=(const CFileTransferElement& other);
    ~CFileTransferElement() override;

    // References to the record's own buffers.
    TFixedBuf8<250>& getLocalPath() { return localPath_; }
    TFixedBuf8<100>& getFileName() { return fileName_; }
    TFixedBuf8<100>& getFilePath() { return filePath_; }
    TFixedBuf8<100>& getAnswerName() { return answerName_; }
    const TFixedBuf8<250>& getLocalPath() const { return localPath_; }
    const TFixedBuf8<100>& getFileName() const { return fileName_; }
    const TFixedBuf8<100>& getFilePath() const { return filePath_; }
    const TFixedBuf8<100>& getAnswerName() const { return answerName_; }

    // Each copies the value into its buffer; a value that does not fit leaves the buffer as it was.
    void setLocalPath(const TDesC8& path) { localPath_.Copy(path); }
    void setFileName(const TDesC8& name) { fileName_.Copy(name); }
    void setFilePath(const TDesC8& path) { filePath_.Copy(path); }
    void setAnswerName(const TDesC8& answer) { answerName_.Copy(answer); }

    void setFileSize(int size) { fileSize_ = size; }
    int getFileSize() const { return fileSize_; }
    void setPartNumber(int number) { partNumber_ = number; }
    int getPartNumber() const { return partNumber_; }
    void setPartCount(int count) { partCount_ = count; }
    int getPartCount() const { return partCount_; }
    // The transfer's identifier, carried in every file-transfer message.
    void setFD(int fd) { fd_ = fd; }
    int getFD() const { return fd_; }

    // Replaces the peer with a copy of the given contact.
    void setContact(const CContactElement& contact);
    // The peer, owned by the record; null until set.
    CContactElement* getContact() const { return contact_.get(); }

private:
    TFixedBuf8<250> localPath_;
    TFixedBuf8<100> fileName_;
    TFixedBuf8<100> filePath_;
    TFixedBuf8<100> answerName_;
    int fileSize_ = 0;
    std::unique_ptr<CContactElement> contact_;
    int partNumber_ = 0;
    int partCount_ = 0;
    int fd_ = 0;
};
