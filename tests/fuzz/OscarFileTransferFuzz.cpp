// Gateway file-transfer messages from two peers into the file-transfer server, as the OSCAR reader
// hands them over, with the host answering offers and offering a file of its own in between, and
// the loop's clock moving so that the senders send, wait and give up.
//
// The input is a series of records: a control byte, a 16-bit big-endian length and that many bytes
// of message. The marker is put in front of the message unless bit 7 of the control byte is set.
// Bit 6 picks the peer the message comes from. Bits 0 and 1 pick what the host does afterwards:
// nothing, accept the last offer, refuse it, or offer a file to the peer. Bits 2 to 5 move the
// clock on by that many half-seconds, turning the loop.
#include "ContactElement.h"
#include "EventLoop.h"
#include "EventSink.h"
#include "FileTransferElement.h"
#include "FuzzSupport.h"
#include "IM2IMFTMarker.h"
#include "IM2IMFTMessageSink.h"
#include "IM2IMFTServer.h"
#include "StaticResolver.h"
#include "VirtualClock.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace {

constexpr uint8_t kRawMessage = 0x80;
constexpr uint8_t kSecondPeer = 0x40;
constexpr uint32_t kHalfSecondMs = 500;
constexpr uint32_t kTickMs = 50;

enum class HostAction { None = 0, Accept = 1, Refuse = 2, Offer = 3 };

class CountingSink : public IEventSink {
public:
    void meEventReceived(CEventElement& element) override {
        if (auto* transfer = dynamic_cast<CFileTransferElement*>(&element)) {
            if (transfer->is(TrelinkEvent::IncomingFileReceived)) {
                lastOffer = *transfer;
            }
        }
    }
    void PrintLog(const std::string&) override {}
    CContactElement* findContact(int, const std::string&) override { return nullptr; }
    void addOrbiUser(const CContactElement&) override {}
    std::optional<CFileTransferElement> lastOffer;
};

// The writer's place: what the server and its senders send goes nowhere, but is checked.
class CheckingMessageSink : public CIM2IMFTMessageSink {
public:
    void sendIM2IMFTMessage(const CContactElement& contact, const TDesC8& message) override {
        fuzz::check(!contact.getContactId().empty());
        fuzz::check(message.Length() >= kIM2IMFTMarkerLength);
    }
};

const std::filesystem::path& receiveFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path path = fuzz::scratchFolder() / "received";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

const std::string& fileToOffer() {
    static const std::string path = [] {
        const std::string content(3 * 2048 + 17, 'f');
        return fuzz::writeScratchFile("offered.bin", reinterpret_cast<const unsigned char*>(content.data()),
                                      content.size());
    }();
    return path;
}

CContactElement peer(bool second) {
    CContactElement contact(0);
    contact.setContactId(second ? "2002" : "1001");
    return contact;
}

void act(HostAction action, CIM2IMFTServer& server, CountingSink& events, const CContactElement& from,
         uint32_t& nextFd) {
    switch (action) {
    case HostAction::None:
        return;
    case HostAction::Accept:
        if (events.lastOffer) {
            server.acceptFile(*events.lastOffer);
        }
        return;
    case HostAction::Refuse:
        if (events.lastOffer) {
            server.rejectFile(*events.lastOffer);
        }
        return;
    case HostAction::Offer: {
        CFileTransferElement offer(0);
        offer.setContact(from);
        offer.setFD(static_cast<int>(nextFd++));
        const std::string path = fileToOffer();
        offer.setLocalPath(TDes8(path, static_cast<int>(path.size())));
        offer.setFileName(TDes8("offered.bin"));
        server.sendFile(offer);
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto clock = std::make_shared<win32::VirtualClock>();
    win32::EventLoop loop(clock, std::make_shared<win32::StaticResolver>());
    CountingSink events;
    CheckingMessageSink sink;
    uint32_t nextFd = 1;
    {
        CIM2IMFTServer server(2048, &sink, 0, events);
        server.setReceiveFolder(receiveFolder().string());
        size_t at = 0;
        while (at + 3 <= size) {
            const uint8_t control = data[at];
            const size_t length = static_cast<size_t>(data[at + 1]) << 8 | data[at + 2];
            at += 3;
            const size_t taken = length < size - at ? length : size - at;
            std::string message;
            if ((control & kRawMessage) == 0) {
                message.assign(kIM2IMFTMarker, kIM2IMFTMarkerLength);
            }
            message.append(reinterpret_cast<const char*>(data + at), taken);
            at += taken;
            const CContactElement from = peer((control & kSecondPeer) != 0);
            server.analyzeIM2IMFTMessage(from, TDes8(message, static_cast<int>(message.size())));
            act(static_cast<HostAction>(control & 3), server, events, from, nextFd);
            const uint32_t wait = ((control >> 2) & 0x0F) * kHalfSecondMs;
            for (uint32_t passed = 0; passed < wait; passed += kTickMs) {
                clock->advance(kTickMs);
                loop.processEvents(0);
            }
        }
    }
    // Received files do not outlive the input.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(receiveFolder(), ignored)) {
        std::filesystem::remove(entry.path(), ignored);
    }
    return 0;
}
