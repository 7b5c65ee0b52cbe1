#pragma once
// Sends one local file to another gateway client as paced file-part messages. After the first,
// third, fifth... part it waits for the receiver's compensation message, checking every 2000 ms;
// the fourth check without it fails the transfer.
#include "Descriptors.h"
#include "FileTransferElement.h"
#include "LogElement.h"
#include "TickTimer.h"
#include "UniqueFd.h"

#include <cstdint>
#include <memory>
#include <string>

class CIM2IMFTMessageSink;
class IEventSink;

class CIM2IMFSender : public CTickTimer {
public:
    static constexpr uint32_t kTickMs = 50;
    static constexpr uint32_t kPaceMs = 2000;
    // Checks without the compensation message before the transfer fails.
    static constexpr int kCompensationChecks = 4;

    enum Step {
        STEP_IDLE = 0,
        STEP_SENDING_FILE = 1,
        STEP_WAITING_FOR_COMPENSATION_MSG = 3,
    };

    // An idle sender of a copy of the element, its tick running; nothing is sent before start.
    // partSize is the data of one part (at most 2048).
    static std::unique_ptr<CIM2IMFSender> create(IEventSink& manager, int partSize, CIM2IMFTMessageSink& sink,
                                                 const CFileTransferElement& element);
    ~CIM2IMFSender() override;

    // Opens the file and sends the first part 2000 ms later; a file that cannot be opened fails
    // the transfer at once.
    void start();
    void setCompensationPending(bool pending) { compensationPending = pending; }
    CFileTransferElement& getFileTransferElement() { return *element_; }
    int getStep() const { return step; }
    bool isFinished() const { return finished; }

protected:
    void DoCancel() override {}
    void RunL() override;

private:
    CIM2IMFSender(IEventSink& manager, int partSize, CIM2IMFTMessageSink& sink,
                  const CFileTransferElement& element);

    // 1 when a part went out, 0 at the end of the file.
    int sendNextFilePart();
    // Ends the transfer with its result: the tick stops, the end is logged once.
    void finish(TrelinkEvent result);
    void raise(TrelinkEvent type);
    void log(const std::string& text);

    IEventSink& manager_;
    CIM2IMFTMessageSink& sink_;
    int partSize_;
    std::unique_ptr<CFileTransferElement> element_;
    std::unique_ptr<CLogElement> log_;
    bool compensationPending = false;
    bool endOfFile = false;
    win32::UniqueFd file_;
    Step step = STEP_IDLE;
    int waitCount = 0;
    bool finished = false;
    TFixedBuf8<3000> message_;
};
