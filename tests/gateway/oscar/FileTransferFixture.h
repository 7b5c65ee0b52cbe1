/*
 * Tests derive from FileTransferFixture: the code under test sends its transfer events to manager
 * and its outgoing messages to sink. run() moves the shared virtual clock and turns the loop, so
 * any timers that fall due get to fire. gtest builds a new fixture for each test, so each test
 * starts with its own folder object, empty recorders and time at the clock's start. The recorders
 * are plain public vectors, so a test can clear them between phases and then compare only what
 * came after.
 */
#pragma once
// What the file-transfer tests share: a loop in virtual time, a manager that also keeps the
// transfer events, a sink that records the messages sent to each contact, and a scratch folder.
#include "EventLoop.h"
#include "FileTransferElement.h"
#include "IM2IMFTMessageSink.h"
#include "OscarTestSupport.h"
#include "StaticResolver.h"
#include "TempDir.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kavio::test {

// One transfer notification, cut down to the fields the tests compare; the defaulted == lets
// ElementsAre match whole events.
struct TransferEvent {
    TrelinkEvent type;
    int fd;
    int partNumber;
    int partCount;
    bool operator==(const TransferEvent&) const = default;
};

// gtest finds this through argument lookup when a TransferEvent check fails, so a mismatch prints
// the type as its number, the FD and "part n/m".
inline void PrintTo(const TransferEvent& e, std::ostream* os) {
    *os << "{" << static_cast<int>(e.type) << " fd " << e.fd << " part " << e.partNumber << "/" << e.partCount
        << "}";
}

class TransferSink : public RecordingSink {
public:
    // Transfer elements are recorded here and then passed on, so the base class still records
    // every event, logging included.
    void meEventReceived(CEventElement& element) override {
        if (auto* t = dynamic_cast<CFileTransferElement*>(&element)) {
            transfers.push_back({t->getEventType(), t->getFD(), t->getPartNumber(), t->getPartCount()});
            // A full copy, so tests can later read names, sizes, paths and the contact of an
            // offer.
            elements.push_back(*t);
        }
        RecordingSink::meEventReceived(element);
    }
    // Only the event kinds, in arrival order, for checks that ignore FD and part numbers.
    std::vector<TrelinkEvent> transferTypes() const {
        std::vector<TrelinkEvent> out;
        for (const auto& t : transfers) {
            out.push_back(t.type);
        }
        return out;
    }
    std::vector<TransferEvent> transfers;
    std::vector<CFileTransferElement> elements;
};

struct SentMessage {
    std::string contactId;
    std::string bytes;
};

class RecordingMessageSink : public CIM2IMFTMessageSink {
public:
    void sendIM2IMFTMessage(const CContactElement& contact, const TDesC8& message) override {
        // The message is recorded before onSend runs, so anything onSend causes on this same sink
        // is recorded after it.
        sent.push_back({contact.getContactId(), message.toString()});
        if (onSend) {
            onSend(contact, message);
        }
    }
    std::vector<std::string> bytes() const {
        std::vector<std::string> out;
        for (const auto& m : sent) {
            out.push_back(m.bytes);
        }
        return out;
    }
    std::vector<SentMessage> sent;
    // Called at once inside sendIM2IMFTMessage when set; this is how two servers are wired back to
    // back.
    std::function<void(const CContactElement&, const TDesC8&)> onSend;
};

class FileTransferTest : public ::testing::Test {
protected:
    std::shared_ptr<win32::VirtualClock> clock = std::make_shared<win32::VirtualClock>();
    // The loop shares clock, so its timers follow only the virtual time the test advances.
    win32::EventLoop loop{clock, std::make_shared<win32::StaticResolver>()};
    TempDir dir;
    TransferSink manager;
    RecordingMessageSink sink;

    // Advances virtual time tick by tick, turning the loop after each.
    void run(uint64_t ms) {
        // Steps of 10 ms, and each step runs before the check: run(25) makes three steps (done 0,
        // 10, 20), 30 ms in all.
        for (uint64_t done = 0; done < ms; done += 10) {
            clock->advance(10);
            loop.processEvents(0);
        }
    }
    std::string writeFile(const std::string& name, const std::string& content) {
        // The stream is a temporary, so the file is written and closed before the path is
        // returned; binary mode keeps every byte as given.
        std::ofstream(dir.file(name), std::ios::binary) << content;
        return dir.file(name);
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as bytes; if the file cannot be opened the result is an empty
        // string.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static CContactElement contact(const std::string& id, int networkId = 0) {
        CContactElement c(networkId);
        c.setContactId(id);
        return c;
    }
    static CFileTransferElement transfer(const std::string& peer, int fd, const std::string& localPath = "",
                                         const std::string& name = "") {
        // Sets only the peer, the FD and the two names that acceptFile, rejectFile and sendFile
        // are given in these tests.
        CFileTransferElement e(0);
        e.setContact(contact(peer));
        e.setFD(fd);
        e.setLocalPath(des(localPath));
        e.setFileName(des(name));
        return e;
    }
    // Bytes 0, 1, 2... repeating, so misplaced parts show.
    static std::string pattern(size_t size) {
        std::string s(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            // Byte i is i*7 + i/251, cut to 8 bits (i=1 gives 7, i=37 gives 259, so 3). Bytes i
            // and i+2048 always differ by 8 or 9, so a 2048-byte part written at the wrong offset
            // fails the comparison.
            s[i] = static_cast<char>(i * 7 + i / 251);
        }
        return s;
    }
};

} // namespace kavio::test
