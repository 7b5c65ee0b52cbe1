// The receiving and offering sides of the gateway file transfer, the peer gateway played by the
// test's own encoder.
#include "IM2IMFTServer.h"
#include "FileTransferFixture.h"
#include "IM2IMFSender.h"
#include "IM2IMFTFrames.h"
#include "IM2IMFTMarker.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using namespace kavio::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Also the name of the received file in the receive folder, as received() shows.
constexpr int kFD = 4660;

class IM2IMFTServerTest : public FileTransferTest {
protected:
    // Every test receives into the fixture's scratch folder.
    IM2IMFTServerTest() { server.setReceiveFolder(dir.path().string()); }

    // Delivers a message as if it came from peer; whatever the server sends back goes to sink.
    void from(const std::string& peer, const std::string& message) {
        server.analyzeIM2IMFTMessage(contact(peer), des(message));
    }
    // The received file is named after the FD, not after the offered name.
    std::string received() const { return dir.file(std::to_string(kFD)); }
    // Searches the text of every event the manager got, logging included.
    bool logged(const std::string& part) const {
        for (const auto& e : manager.events) {
            if (e.text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // 2048 is the part size: the parts here are 2048 bytes, and a 2049-byte part is refused as
    // malformed.
    CIM2IMFTServer server{2048, &sink, 0, manager};
};

TEST_F(IM2IMFTServerTest, AnAcceptedOfferIsWrittenPartByPartAndPaced) {
    // Two full parts and a 100-byte tail, so three parts.
    const std::string data = pattern(2 * 2048 + 100);
    from("1001", ft::request(kFD, "C:\\out", "photo.jpg", static_cast<uint32_t>(data.size())));
    ASSERT_THAT(manager.transferTypes(), ElementsAre(TrelinkEvent::IncomingFileReceived));
    const CFileTransferElement& offer = manager.elements[0];
    EXPECT_EQ(str(offer.getFileName()), "photo.jpg");
    EXPECT_EQ(str(offer.getFilePath()), "C:\\out");
    EXPECT_EQ(offer.getFileSize(), static_cast<int>(data.size()));
    EXPECT_EQ(offer.getContact()->getContactId(), "1001");
    // The local path is fixed when the offer arrives, before any acceptance.
    EXPECT_EQ(str(offer.getLocalPath()), received());

    // A part before the host accepted writes nothing.
    from("1001", ft::part(kFD, 0, 3, data.substr(0, 2048)));
    EXPECT_FALSE(std::filesystem::exists(received()));
    EXPECT_THAT(sink.sent, IsEmpty());

    // acceptFile sends answer code 1 with the answer name taken from the element.
    CFileTransferElement answer = offer;
    answer.setAnswerName(des("thanks"));
    server.acceptFile(answer);
    ASSERT_EQ(sink.sent.size(), 1u);
    EXPECT_EQ(sink.sent[0].contactId, "1001");
    EXPECT_EQ(sink.sent[0].bytes, ft::answer(kFD, 1, "thanks"));

    // Cleared so that only the events caused by the parts are compared.
    manager.transfers.clear();
    from("1001", ft::part(kFD, 0, 3, data.substr(0, 2048)));
    from("1001", ft::part(kFD, 1, 3, data.substr(2048, 2048)));
    from("1001", ft::part(kFD, 2, 3, data.substr(4096)));
    EXPECT_TRUE(readFile(received()) == data);
    // The received file is created readable and writable by its owner only.
    EXPECT_EQ(std::filesystem::status(received()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Compensations after the first and the third part.
    EXPECT_THAT(sink.bytes(),
                ElementsAre(ft::answer(kFD, 1, "thanks"), ft::compensation(kFD), ft::compensation(kFD)));
    // Event part numbers count from 1, while parts on the wire count from 0.
    EXPECT_THAT(manager.transfers,
                ElementsAre(TransferEvent{TrelinkEvent::FilePartReceived, kFD, 1, 3},
                            TransferEvent{TrelinkEvent::FilePartReceived, kFD, 2, 3},
                            TransferEvent{TrelinkEvent::FilePartReceived, kFD, 3, 3},
                            TransferEvent{TrelinkEvent::FileReceivingSucceeded, kFD, 3, 3}));
    // After success the receiver is gone, so a late part finds none and the file stays unchanged.
    EXPECT_EQ(server.findReceiver("1001", kFD), nullptr);
    from("1001", ft::part(kFD, 3, 3, "more"));
    EXPECT_TRUE(logged("NULL RECEIVER"));
    EXPECT_TRUE(readFile(received()) == data);
}

TEST_F(IM2IMFTServerTest, APartIsWrittenOnlyWhenItIsTheNextOfItsOwnPeersTransfer) {
    from("1001", ft::request(kFD, "", "a", 3 * 2048));
    server.acceptFile(transfer("1001", kFD));
    const struct {
        const char* what;
        std::string peer;
        std::string message;
        std::string log;
    } cases[] = {
        {"another contact, same FD", "2002", ft::part(kFD, 0, 3, "evil"), "NULL RECEIVER"},
        {"a later part first", "1001", ft::part(kFD, 1, 3, "second"), "part 1 dropped, expected part 0"},
        {"data longer than a part", "1001", ft::part(kFD, 0, 3, std::string(2049, 'x')), "malformed part"},
        {"data past the message", "1001", ft::part(kFD, 0, 3, "abcdef").substr(0, 40), "malformed part"},
    };
    // The log is cleared before each case, so the expected text must come from that message.
    for (const auto& c : cases) {
        manager.events.clear();
        from(c.peer, c.message);
        EXPECT_FALSE(std::filesystem::exists(received())) << c.what;
        EXPECT_TRUE(logged(c.log)) << c.what;
    }
    // The offer is the only event: none of the four refused parts produced a part event.
    EXPECT_THAT(manager.transfers, ElementsAre(TransferEvent{TrelinkEvent::IncomingFileReceived, kFD, 0, 0}));
    // The peer's case and blanks do not make another contact.
    from("1001", ft::part(kFD, 0, 3, "first"));
    // A repeated part 0 is dropped, so the file keeps the first data.
    from("1001", ft::part(kFD, 0, 3, "again"));
    EXPECT_EQ(readFile(received()), "first");
}

TEST_F(IM2IMFTServerTest, AnExistingFileIsNeverWrittenInto) {
    // Taken before the host accepts: the offer is refused.
    writeFile(std::to_string(kFD), "keep");
    // The taken name is found at acceptance, and the answer sent is code 2, a refusal.
    from("1001", ft::request(kFD, "", "a", 10));
    server.acceptFile(transfer("1001", kFD));
    EXPECT_THAT(sink.bytes(), ElementsAre(ft::answer(kFD, 2)));
    EXPECT_TRUE(logged("exists, transfer refused"));
    EXPECT_EQ(server.findReceiver("1001", kFD), nullptr);

    // Taken between the acceptance and the first part, by a link: the link is not followed.
    std::filesystem::remove(received());
    const std::string target = writeFile("target", "keep");
    from("1001", ft::request(kFD, "", "a", 10));
    server.acceptFile(transfer("1001", kFD));
    // The link is made after acceptance, so only opening the file for the first part can detect
    // it.
    std::filesystem::create_symlink(target, received());
    from("1001", ft::part(kFD, 0, 1, "overwrite"));
    EXPECT_EQ(readFile(target), "keep");
    // The log names the failing step, and the receiver is dropped as for the refused offer.
    EXPECT_TRUE(logged("analyzeFTFilePart()#5"));
    EXPECT_EQ(server.findReceiver("1001", kFD), nullptr);
}

// Offers nobody answers are bounded per peer and in all, and forgotten after a few minutes.
TEST_F(IM2IMFTServerTest, OffersWaitingForAnAnswerAreBounded) {
    // One peer, 10000 offers: only the first 8 are reported.
    for (uint32_t fd = 1; fd <= 10000; ++fd) {
        from("1001", ft::request(fd, "", "f", 1));
    }
    EXPECT_EQ(manager.transfers.size(), 8u);
    EXPECT_NE(server.findReceiver("1001", 8), nullptr);
    EXPECT_EQ(server.findReceiver("1001", 9), nullptr);
    // Then 10000 different peers with one offer each: the total stops at 64, so 56 more were
    // taken.
    for (int peer = 0; peer < 10000; ++peer) {
        from("p" + std::to_string(peer), ft::request(1, "", "f", 1));
    }
    EXPECT_EQ(manager.transfers.size(), 64u);
    // The drops are logged once for each run of them.
    EXPECT_EQ(
        std::count_if(manager.events.begin(), manager.events.end(),
                      [](const auto& e) { return e.text.find("too many offers") != std::string::npos; }),
        2);

    // Five minutes later they are gone and a new offer is taken.
    clock->advance(5 * 60 * 1000);
    from("1001", ft::request(20000, "", "f", 1));
    EXPECT_EQ(manager.transfers.size(), 65u);
    EXPECT_EQ(server.findReceiver("1001", 1), nullptr);
    EXPECT_EQ(server.findReceiver("p0", 1), nullptr);
    EXPECT_NE(server.findReceiver("1001", 20000), nullptr);
}

TEST_F(IM2IMFTServerTest, OfferedNamesAreLoggedWithControlCharactersEscaped) {
    from("1001", ft::request(kFD, "C:\\x\r\n", "a\x1B[2Jb\n FName: forged", 1));
    // CR, LF and ESC come back as \\x0D, \\x0A and \\x1B, so a forged " FName:" inside a name
    // stays on the same log line.
    EXPECT_TRUE(logged(" FName: a\\x1B[2Jb\\x0A FName: forged FD: C:\\x\\x0D\\x0A FilePath: "));
}

TEST_F(IM2IMFTServerTest, ARejectedOfferIsForgotten) {
    from("1001", ft::request(kFD, "", "a", 10));
    // A rejection sends answer code 2 with no text and drops the receiver.
    server.rejectFile(transfer("1001", kFD));
    EXPECT_THAT(sink.bytes(), ElementsAre(ft::answer(kFD, 2)));
    from("1001", ft::part(kFD, 0, 1, "x"));
    EXPECT_TRUE(logged("NULL RECEIVER"));
    EXPECT_FALSE(std::filesystem::exists(received()));
}

TEST_F(IM2IMFTServerTest, OddMessagesAreIgnored) {
    const struct {
        const char* what;
        std::string message;
    } cases[] = {
        {"16 bytes of the marker", std::string(kIM2IMFTMarker, 16)},
        {"unknown type", ft::head(9, kFD)},
        {"request cut short", ft::request(kFD, "p", "n", 1).substr(0, 30)},
        {"answer for an unknown transfer", ft::answer(kFD, 1)},
        {"result for an unknown transfer", ft::result(kFD, 1)},
        {"compensation for an unknown transfer", ft::compensation(kFD)},
    };
    // The 16-byte marker alone is not taken as a message.
    EXPECT_FALSE(server.isIM2IMFTMessage(des(std::string(kIM2IMFTMarker, 16))));
    // No case may report a transfer or send anything to the peer.
    for (const auto& c : cases) {
        from("1001", c.message);
        EXPECT_THAT(manager.transfers, IsEmpty()) << c.what;
        EXPECT_THAT(sink.sent, IsEmpty()) << c.what;
    }
    // Texts over 100 bytes stay empty; the offer still stands.
    from("1001", ft::request(kFD, std::string(101, 'p'), "name", 5));
    // The offer is still reported; only the too-long text is left empty.
    ASSERT_EQ(manager.elements.size(), 1u);
    EXPECT_EQ(str(manager.elements[0].getFilePath()), "");
    EXPECT_EQ(str(manager.elements[0].getFileName()), "name");
}

// ---- offering ----

TEST_F(IM2IMFTServerTest, AnOfferGoesOutAndTheSenderPacesItsPartsByTheCompensations) {
    // 2049 bytes: one full part and a one-byte tail.
    const std::string data = pattern(2049);
    const std::string path = writeFile("out.bin", data);
    server.sendFile(transfer("2002", 77, path, "out.bin"));
    ASSERT_THAT(sink.bytes(), ElementsAre(ft::request(77, "", "out.bin", 2049)));
    EXPECT_EQ(sink.sent[0].contactId, "2002");
    // Ten seconds with no answer send nothing.
    run(10000);
    EXPECT_EQ(sink.sent.size(), 1u) << "nothing before the peer accepts";

    // Ticks come every 50 ms, and a deadline passes at the first tick after it.
    from("2002", ft::answer(77, 1));
    EXPECT_THAT(manager.transferTypes(), ElementsAre(TrelinkEvent::SendingFileAccepted));
    // 1990 ms is too soon and 2090 ms is enough, so the first part goes out about 2000 ms after
    // the acceptance.
    run(1990);
    EXPECT_EQ(sink.sent.size(), 1u);
    run(100);
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(sink.sent[1].bytes, ft::part(77, 0, 2, data.substr(0, 2048)));
    // The event says part 1 of 2, while the wire frame says part 0.
    EXPECT_EQ(manager.transfers.back(), (TransferEvent{TrelinkEvent::FilePartSent, 77, 1, 2}));

    // Waiting: checked every 2000 ms; the next part 2000 ms after the check that finds it.
    run(3000);
    // The compensation comes 3000 ms after the first part; the second part follows 3000 to 3200 ms
    // after that.
    from("2002", ft::compensation(77));
    run(3000);
    EXPECT_EQ(sink.sent.size(), 2u);
    run(200);
    ASSERT_EQ(sink.sent.size(), 3u);
    EXPECT_EQ(sink.sent[2].bytes, ft::part(77, 1, 2, data.substr(2048)));
    // The success event comes between 1900 and 2100 ms after the last part, with no further
    // message.
    run(1900);
    EXPECT_NE(manager.transfers.back().type, TrelinkEvent::FileSendingSucceeded);
    run(200);
    EXPECT_EQ(manager.transfers.back().type, TrelinkEvent::FileSendingSucceeded);
    EXPECT_EQ(sink.sent.size(), 3u);

    // Only the peer's result frees the sender.
    from("2002", ft::result(77, 1));
    EXPECT_EQ(manager.transfers.back().type, TrelinkEvent::FileReceivingSucceeded);
    EXPECT_EQ(server.findSender("2002", 77), nullptr);
}

TEST_F(IM2IMFTServerTest, WithoutCompensationTheSenderFailsAtTheFourthCheck) {
    const std::string path = writeFile("out.bin", pattern(5000));
    server.sendFile(transfer("2002", 77, path, "out.bin"));
    from("2002", ft::answer(77, 1));
    // 2100 ms is just past the first expiry, so only the first part is out.
    run(2100);
    ASSERT_EQ(sink.sent.size(), 2u);
    // The failure comes between 10000 and 10300 ms after the answer, which the test name calls the
    // fourth check.
    run(7900);
    EXPECT_NE(manager.transfers.back().type, TrelinkEvent::FileSendingFailed);
    run(300);
    EXPECT_EQ(manager.transfers.back().type, TrelinkEvent::FileSendingFailed);
    // After failing, the sender ignores a late compensation and sends nothing more.
    const size_t events = manager.transfers.size();
    from("2002", ft::compensation(77));
    run(10000);
    EXPECT_EQ(manager.transfers.size(), events);
    EXPECT_EQ(sink.sent.size(), 2u);
}

// Until the peer reports its result, an ended sender stays with the server: it logs its end once
// and then nothing.
TEST_F(IM2IMFTServerTest, AnEndedSenderLogsNothingMore) {
    const struct {
        const char* what;
        std::string content;
        TrelinkEvent end;
    } cases[] = {
        {"sent", "", TrelinkEvent::FileSendingSucceeded},
        {"no compensation", pattern(5000), TrelinkEvent::FileSendingFailed},
    };
    // A new FD for each case, because the ended sender from the first case is still kept.
    int fd = 1;
    for (const auto& c : cases) {
        server.sendFile(transfer("2002", fd, writeFile("out" + std::to_string(fd), c.content), "out"));
        from("2002", ft::answer(fd, 1));
        // 12000 ms covers both ends: the empty file succeeds at the first expiry, and the
        // 5000-byte file fails for lack of compensation.
        run(12000);
        ASSERT_EQ(manager.transfers.back().type, c.end) << c.what;
        EXPECT_NE(server.findSender("2002", fd), nullptr) << c.what;
        // Both the event count and the printed lines must stay the same over ten more seconds.
        const size_t events = manager.events.size();
        const size_t lines = manager.printed.size();
        run(10000);
        EXPECT_EQ(manager.events.size(), events) << c.what;
        EXPECT_EQ(manager.printed.size(), lines) << c.what;
        ++fd;
    }
}

TEST_F(IM2IMFTServerTest, SendingEndsAsTheFileAndThePeerDecide) {
    const std::string empty = writeFile("empty", "");
    // An empty file succeeds at the first expiry, with no part.
    server.sendFile(transfer("2002", 1, empty, "empty"));
    from("2002", ft::answer(1, 1));
    run(2100);
    EXPECT_THAT(manager.transferTypes(),
                ElementsAre(TrelinkEvent::SendingFileAccepted, TrelinkEvent::FileSendingSucceeded));
    EXPECT_EQ(sink.sent.size(), 1u);

    // A rejection frees the sender; another peer's answer with the same FD reaches nothing.
    manager.transfers.clear();
    server.sendFile(transfer("2002", 2, empty, "empty"));
    // An answer from another contact with the same FD leaves the sender in place.
    from("3003", ft::answer(2, 2));
    EXPECT_NE(server.findSender("2002", 2), nullptr);
    // A code other than 1 or 2 leaves the sender waiting as well.
    from("2002", ft::answer(2, 3));
    EXPECT_NE(server.findSender("2002", 2), nullptr);
    from("2002", ft::answer(2, 2));
    EXPECT_THAT(manager.transferTypes(), ElementsAre(TrelinkEvent::SendingFileRejected));
    EXPECT_EQ(server.findSender("2002", 2), nullptr);
}

TEST_F(IM2IMFTServerTest, AnOfferThatCannotGoOutFailsAtOnce) {
    const struct {
        const char* what;
        std::string path;
        std::string name;
    } cases[] = {
        {"missing file", dir.file("missing"), "missing"},
        {"folder", dir.path().string(), "x"},
        {"request over its buffer", writeFile("n", "x"), std::string(100, 'n') + "/" + std::string(60, 'm')},
    };
    for (const auto& c : cases) {
        manager.transfers.clear();
        CFileTransferElement e = transfer("2002", 5, c.path, c.name.substr(0, 100));
        // In the long case the name is 100 'n's, and the path is the 60 'm's after the slash plus
        // 40 'p's, also 100 bytes. With the 39 fixed bytes that makes 239; the other cases set an
        // empty path.
        e.setFilePath(des(c.name.size() > 100 ? c.name.substr(101) + std::string(40, 'p') : ""));
        server.sendFile(e);
        EXPECT_THAT(manager.transferTypes(), ElementsAre(TrelinkEvent::FileSendingFailed)) << c.what;
        EXPECT_THAT(sink.sent, IsEmpty()) << c.what;
        EXPECT_EQ(server.findSender("2002", 5), nullptr) << c.what;
    }
}

TEST_F(IM2IMFTServerTest, TwoGatewaysPassAFile) {
    // This server offers; a second one receives, each one's messages given to the other.
    TempDir other;
    // peer sends through sink and offering through back, so the two onSend hooks below close the
    // loop between them.
    CIM2IMFTServer peer(2048, &sink, 0, manager);
    peer.setReceiveFolder(other.path().string());
    RecordingMessageSink back;
    CIM2IMFTServer offering(2048, &back, 0, manager);
    sink.onSend = [&](const CContactElement&, const TDesC8& m) {
        // What peer sends reaches offering as if from contact 2002.
        offering.analyzeIM2IMFTMessage(contact("2002"), m);
    };
    back.onSend = [&](const CContactElement&, const TDesC8& m) {
        // What offering sends reaches peer as if from contact 1001.
        peer.analyzeIM2IMFTMessage(contact("1001"), m);
    };

    const std::string data = pattern(5 * 2048 + 3);
    // The offer reaches peer inside this call, through back, so it can be accepted at once.
    offering.sendFile(transfer("2002", 31, writeFile("f", data), "f"));
    peer.acceptFile(transfer("1001", 31));
    run(40000);
    // 5 × 2048 + 3 bytes, six parts, must arrive whole and in order.
    EXPECT_EQ(readFile(other.file("31")).size(), data.size());
    EXPECT_TRUE(readFile(other.file("31")) == data);
    // Both servers report to the one manager, so each end of the transfer is counted exactly once.
    EXPECT_EQ(manager.texts(TrelinkEvent::FileSendingSucceeded).size(), 1u);
    EXPECT_EQ(manager.texts(TrelinkEvent::FileReceivingSucceeded).size(), 1u);
}

} // namespace
