// Writes the seeds of the OSCAR fuzz targets from what the fake servers and the fake peer gateway
// send in a session, so the fuzzers start from inputs that follow the protocol:
//
//   build/dev/bin/oscar_fuzz_seeds tests/fuzz/seeds
//
// oscar_frame_fuzz takes a mode byte (bit 0 set: a signed-on reader; bit 1: AIM; bits 2 to 7: the
// block size less one) and the BOS server's frames; oscar_file_transfer_fuzz takes records of a
// control byte, a 16-bit length and a file-transfer message without its marker.
#include "FakeOscarScripts.h"
#include "IM2IMFTFrames.h"
#include "OscarFrames.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace ofr = kavio::test::oscar;
namespace ft = kavio::test::ft;

constexpr uint8_t kReaderIcq = 0x01;
constexpr uint8_t kReaderAim = 0x03;
// Received in blocks of 64 bytes rather than one by one.
constexpr uint8_t kInBlocks = 63 << 2;

// The BOS server's frames of one session, numbered as it numbers them.
class Session {
public:
    Session& add(uint8_t channel, const std::string& payload) {
        stream_ += ofr::flap(channel, sequence_++, payload);
        return *this;
    }
    std::string seed(uint8_t mode) const { return std::string(1, static_cast<char>(mode)) + stream_; }

private:
    std::string stream_;
    uint16_t sequence_ = 0x1000;
};

std::string roster() {
    Session s;
    s.add(2, ofr::snac(0x13, 0x06, 0,
                       ofr::rosterReply({ofr::rosterItem("Friends", 3, 0, 1),
                                         ofr::rosterItem("1001", 3, 7, 0, ofr::tlv(0x131, "Buddy One"))},
                                        0)))
        .add(2,
             ofr::snac(0x13, 0x06, 0,
                       ofr::rosterReply({ofr::rosterItem("My Name", 3, 8, 0), ofr::visibilityItem(0x1234, 4)},
                                        0x3DFC5381)));
    return s.seed(kReaderIcq);
}

std::string presence(const std::string& buddy, uint8_t mode) {
    Session s;
    s.add(2, ofr::buddyArrived(buddy, 0x0011))
        .add(2, ofr::buddyArrived(buddy, 0x0000, {ofr::tlv(0x0D, std::string(32, '\x09'))}))
        .add(2, ofr::buddyDeparted(buddy));
    return s.seed(mode);
}

std::string messages(const std::string& buddy, uint8_t mode) {
    Session s;
    s.add(2, ofr::channel1Message("cookie01", buddy, "<HTML><BODY>Hi &amp; bye</BODY></HTML>"))
        .add(2, ofr::channel1Message("cookie02", buddy, ofr::bytes("04 4F 00 61"), 2))
        .add(2, ofr::channel2Message("cookie03", buddy, "second &lt;2&gt;", 0x0102))
        .add(2, ofr::channel4Message("cookie04", buddy, 1001, "third"))
        .add(2, ofr::channel1Message("cookie05", buddy, ft::request(4660, "C:\\out", "photo.jpg", 5000)));
    return s.seed(mode);
}

std::string authorization() {
    Session s;
    s.add(2, ofr::authorizationRequest("Asker One", "please", ofr::LeadingBlock::None))
        .add(2, ofr::authorizationRequest("4711", "me too", ofr::LeadingBlock::Flagged))
        .add(2, ofr::addedYou("Asker One", ofr::LeadingBlock::Unflagged))
        .add(2, ofr::authorizationReply("4711", true, ""))
        .add(2, ofr::authorizationReply("Asker One", false, "no"))
        .add(2, ofr::snac(0x13, 0x0E, 0x10008, ofr::u16(0x000E)));
    return s.seed(kReaderIcq | kInBlocks);
}

std::string serverClose(const std::string& buddy) {
    Session s;
    s.add(2, ofr::buddyArrived(buddy, 0x0000))
        .add(4, "")
        .add(2, ofr::channel1Message("cookie06", buddy, "after"));
    return s.seed(kReaderAim);
}

// A record of the file-transfer target: the message without its marker.
std::string record(uint8_t control, const std::string& message) {
    const std::string body = message.substr(ft::kMarker.size());
    return std::string(1, static_cast<char>(control)) + ofr::u16(static_cast<uint16_t>(body.size())) + body;
}

constexpr uint8_t kAccept = 1;
constexpr uint8_t kRefuse = 2;
constexpr uint8_t kOffer = 3;
constexpr uint8_t kSecondPeer = 0x40;
// Bits 2 to 5: half-seconds to wait afterwards.
constexpr uint8_t wait(int halfSeconds) {
    return static_cast<uint8_t>(halfSeconds << 2);
}

std::string receivedFile() {
    const std::string data(2 * 2048 + 100, 'd');
    return record(kAccept, ft::request(4660, "C:\\out", "photo.jpg", static_cast<uint32_t>(data.size()))) +
           record(0, ft::part(4660, 0, 3, data.substr(0, 2048))) +
           record(0, ft::part(4660, 1, 3, data.substr(2048, 2048))) +
           record(0, ft::part(4660, 2, 3, data.substr(4096)));
}

std::string refusedAndForeign() {
    return record(kRefuse, ft::request(7, "", "a.txt", 10)) +
           record(kSecondPeer, ft::part(7, 0, 1, "stranger's part")) +
           record(0, ft::answer(9, 3, "odd code")) + record(0, ft::result(9, 2)) +
           record(0, ft::compensation(9));
}

std::string sentFile() {
    // Our offer goes out with FD 1; the peer accepts it, and paces the parts.
    return record(kOffer, ft::compensation(1)) + record(wait(5), ft::answer(1, 1, "thanks")) +
           record(wait(5), ft::compensation(1)) + record(wait(10), ft::compensation(1)) +
           record(wait(10), ft::result(1, 1));
}

bool write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seeds folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path seeds = argv[1];
    const std::filesystem::path frames = seeds / "oscar_frame_fuzz";
    const std::filesystem::path transfers = seeds / "oscar_file_transfer_fuzz";
    const bool ok = write(frames, "session_roster", roster()) &&
                    write(frames, "session_presence_icq", presence("1001", kReaderIcq)) &&
                    write(frames, "session_presence_aim", presence("alice", kReaderAim | kInBlocks)) &&
                    write(frames, "session_messages_icq", messages("1001", kReaderIcq | kInBlocks)) &&
                    write(frames, "session_messages_aim", messages("alice", kReaderAim)) &&
                    write(frames, "session_authorization", authorization()) &&
                    write(frames, "session_server_close", serverClose("alice")) &&
                    write(transfers, "received_file", receivedFile()) &&
                    write(transfers, "refused_and_foreign", refusedAndForeign()) &&
                    write(transfers, "sent_file", sentFile());
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write the seeds under %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
