/*
 * Sends a local file to a contact as a paced series of IM2IMFT part messages, driven by a tick
 * timer. create builds and arms the sender, and start opens the file, counts its parts and sets
 * the first pace delay. Each RunL whose deadline has passed sends one part. After each part with
 * an even index it waits, for up to kCompensationChecks ticks, for compensationPending to be
 * cleared. finish closes the file, stops the timer and reports success or failure. A FilePartSent
 * event goes out for each part.
 */
#include "IM2IMFSender.h"

#include "EventSink.h"
#include "IM2IMFTMessageSink.h"
#include "IM2IMFTMessages.h"
#include "LocalFile.h"

#include <fcntl.h>

std::unique_ptr<CIM2IMFSender> CIM2IMFSender::create(IEventSink& manager, int partSize,
                                                     CIM2IMFTMessageSink& sink,
                                                     const CFileTransferElement& element) {
    std::unique_ptr<CIM2IMFSender> sender(new CIM2IMFSender(manager, partSize, sink, element));
    sender->Reset();
    sender->SetActive();
    return sender;
}

CIM2IMFSender::CIM2IMFSender(IEventSink& manager, int partSize, CIM2IMFTMessageSink& sink,
                             const CFileTransferElement& element)
    : CTickTimer(kTickMs), manager_(manager), sink_(sink),
      partSize_(partSize > 0 && partSize <= im2imft::kPartSize ? partSize : im2imft::kPartSize),
      element_(std::make_unique<CFileTransferElement>(element)) {
    // The log element is built from the contact when there is one, otherwise from the transfer
    // itself.
    if (element_->getContact()) {
        log_ = std::make_unique<CLogElement>(*element_->getContact());
    } else {
        log_ = std::make_unique<CLogElement>(*element_);
    }
}

CIM2IMFSender::~CIM2IMFSender() {
    // Stopping the timer here keeps a tick from reaching a freed sender.
    StopTimer();
}

void CIM2IMFSender::log(const std::string& text) {
    log_->setText(text);
    log_->setEventType(TrelinkEvent::Log);
    manager_.meEventReceived(*log_);
}

void CIM2IMFSender::raise(TrelinkEvent type) {
    element_->setEventType(type);
    manager_.meEventReceived(*element_);
}

void CIM2IMFSender::start() {
    log(" CIM2IMFSender::start()#");
    log(" CIM2IMFSender::start()#1");
    file_ = openForReading(element_->getLocalPath());
    const int64_t size = file_ ? fileSize(file_) : -1;
    // A file that cannot be opened or sized, or a transfer with no contact, fails before any part
    // is sent. This check lets sendNextFilePart use the contact without a null test.
    if (size < 0 || !element_->getContact()) {
        finish(TrelinkEvent::FileSendingFailed);
        return;
    }
    element_->setFileSize(static_cast<int>(size));
    // Rounds up: a 2500-byte file in 1000-byte parts gives (2500 + 999) / 1000 = 3 parts. An empty
    // file gives 0, and the first RunL then finishes with success.
    element_->setPartCount(static_cast<int>((size + partSize_ - 1) / partSize_));
    element_->setPartNumber(0);
    step = STEP_SENDING_FILE;
    After(kPaceMs);
}

void CIM2IMFSender::finish(TrelinkEvent result) {
    // A finished sender waits only for the server to free it: nothing ticks or logs until then.
    finished = true;
    file_.reset();
    StopTimer();
    log(" CIM2IMFSender::RunL()#3");
    raise(result);
}

int CIM2IMFSender::sendNextFilePart() {
    TFixedBuf8<im2imft::kPartSize> data;
    // When readPart yields nothing, the file is taken as fully sent, and the caller reports
    // success.
    if (!readPart(file_, data, partSize_)) {
        endOfFile = true;
        return 0;
    }
    buildFTFilePart(*element_, data, static_cast<uint16_t>(element_->getPartCount()),
                    static_cast<uint16_t>(element_->getPartNumber()), message_);
    sink_.sendIM2IMFTMessage(*element_->getContact(), message_);
    element_->setPartNumber(element_->getPartNumber() + 1);
    raise(TrelinkEvent::FilePartSent);
    return 1;
}

void CIM2IMFSender::RunL() {
    const uint64_t now = TickCount();
    if (!DeadlinePassed(now)) {
        return;
    }
    manager_.PrintLog("CIM2IMFSender::RunL() Ticks :" + std::to_string(now));
    // startTick is moved on only after the deadline check.
    startTick = now;
    // Once finished or at end of file, the tick is neither acted on nor re-armed.
    if (finished || endOfFile) {
        return;
    }
    log(" CIM2IMFSender::RunL()#1");
    if (step == STEP_SENDING_FILE) {
        log(" CIM2IMFSender::RunL()#2/STEP_SENDING_FILE");
        // Set before the part goes, so an answer that comes back within the send is not lost.
        compensationPending = element_->getPartNumber() % 2 == 0;
        if (sendNextFilePart() == 1) {
            log(" CIM2IMFSender::RunL()#2/STEP_SENDING_FILE/1");
            // After the increment, an odd part number means a part with an even index was just
            // sent. Parts 0, 2, 4 and so on are each followed by a wait.
            if (element_->getPartNumber() % 2 == 1) {
                step = STEP_WAITING_FOR_COMPENSATION_MSG;
                waitCount = 1;
            }
            After(kPaceMs);
        } else {
            log(" CIM2IMFSender::RunL()#2/STEP_SENDING_FILE/0");
            finish(TrelinkEvent::FileSendingSucceeded);
        }
    } else if (step == STEP_WAITING_FOR_COMPENSATION_MSG) {
        log(" CIM2IMFSender::RunL()#2/STEP_WAITING_FOR_COMPENSATION_MSG/0");
        if (!compensationPending) {
            log(" CIM2IMFSender::RunL()#2/STEP_WAITING_FOR_COMPENSATION_MSG/1");
            waitCount = 0;
            step = STEP_SENDING_FILE;
            After(kPaceMs);
        } else if (waitCount < kCompensationChecks) {
            log(" CIM2IMFSender::RunL()#2/STEP_WAITING_FOR_COMPENSATION_MSG/2");
            ++waitCount;
            After(kPaceMs);
        } else {
            log(" CIM2IMFSender::RunL()#2/STEP_WAITING_FOR_COMPENSATION_MSG/3");
            finish(TrelinkEvent::FileSendingFailed);
        }
    }
}
