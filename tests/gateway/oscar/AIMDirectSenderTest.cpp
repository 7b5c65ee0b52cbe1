// The ICQ direct-connection file sender: its packets, the packet check, what a peer may send it,
// a whole transfer against a fake ICQ peer, and the list that keeps the senders.
#include "AIMDirectSender.h"
#include "AIMDirectSenderList.h"
#include "FakeIcqPeer.h"
#include "FileTransferFixture.h"
#include "OrbiListener.h"
#include "OscarFrames.h"
#include "PeerCheckTable.h"
#include "PeerPackets.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace kavio::test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using P = FakeIcqPeer;

// Builds a length-prefixed, zero-terminated string: a little-endian u16 that counts the
// terminating zero, then the bytes, then the zero. For example, "a.txt" gives a length of 6 and 8
// bytes in all, and the empty string gives a length of 1 followed by a single zero byte.
std::string text0(const std::string& s) {
    return P::u16le(static_cast<uint16_t>(s.size() + 1)) + s + std::string(1, '\0');
}

// A synthetic table: the real one is the service's and not ours to ship.
std::string syntheticTableText() {
    // The loader has to accept the leading "# synthetic" line, because syntheticTable expects
    // loadText to succeed on this text.
    std::string text = "# synthetic\n";
    for (int i = 0; i < 256; ++i) {
        // Since 37 is odd, (i * 37 + 11) % 256 hits every value from 0 to 255 exactly once; i=0
        // gives 11 and i=1 gives 48. A newline follows every sixteenth value.
        text += std::to_string((i * 37 + 11) % 256) + (i % 16 == 15 ? "\n" : " ");
    }
    return text;
}

// If loading fails, the error is reported as a nonfatal test failure, and the table is still
// returned.
CPeerCheckTable syntheticTable() {
    CPeerCheckTable table;
    std::string error;
    EXPECT_TRUE(table.loadText(syntheticTableText(), error)) << error;
    return table;
}

// Each case is checked against P::packet(body), which adds two bytes to the body. The init body is
// 48 bytes, which is why the built init packet is 50 bytes long.
TEST(PeerPackets, EachPacketHasItsLayout) {
    peer::Handshake h;
    h.peerUin = 1001;
    h.ownUin = 123456;
    const uint8_t cookie[4] = {0x11, 0x22, 0x33, 0x44};
    std::copy(cookie, cookie + 4, h.cookie);
    const struct {
        const char* what;
        std::function<bool(TDes8&)> build;
        std::string body;
    } cases[] = {
        {"init", [&](TDes8& o) { return peer::buildInitPacket(h, o); },
         "\xFF" + P::u16le(8) + P::u16le(0x2B) + P::u32le(1001) + P::u16le(0) + P::u32le(0) +
             P::u32le(123456) + P::u32le(0) + P::u32le(0) + "\x04" + P::u32le(0) + "\x44\x33\x22\x11" +
             P::u32le(0x50) + P::u32le(3) + P::u32le(0)},
        {"ok", [](TDes8& o) { return peer::buildOk(o); }, P::u32le(1)},
        {"message init", [](TDes8& o) { return peer::buildMessageInit(o); },
         "\x03" + P::u32le(10) + P::u32le(1) + std::string(20, '\0') + P::u32le(0x00040001)},
        {"file info", [](TDes8& o) { return peer::buildFileInfo(5000, des("123456"), o); },
         std::string(1, '\0') + P::u32le(0) + P::u32le(1) + P::u32le(5000) + P::u32le(100) + text0("123456")},
        {"transfer start", [](TDes8& o) { return peer::buildTransferStart(des("a.txt"), 5000, o); },
         "\x02" + std::string(1, '\0') + text0("a.txt") + text0("") + P::u32le(5000) + P::u32le(0) +
             P::u32le(100)},
        {"part", [](TDes8& o) { return peer::buildFilePart(des("data"), o); },
         "\x06"
         "data"},
    };
    // Every builder has to return true and match the framed body exactly. Comparing hex strings
    // keeps any mismatch readable.
    for (const auto& c : cases) {
        TFixedBuf8<3000> out;
        ASSERT_TRUE(c.build(out)) << c.what;
        EXPECT_EQ(oscar::hex(str(out)), oscar::hex(P::packet(c.body))) << c.what;
    }
    TFixedBuf8<300> init;
    peer::buildInitPacket(h, init);
    EXPECT_EQ(init.Length(), 50);
    // The file info body is 17 bytes plus text0(name). A 78-byte name takes 2 + 78 + 1 = 81 bytes,
    // so the body is 98 bytes and the packet is exactly the 100-byte capacity. A 79-byte name
    // would need 101 bytes, and the builder has to refuse it.
    TFixedBuf8<100> info;
    EXPECT_TRUE(peer::buildFileInfo(1, des(std::string(78, '9')), info));
    EXPECT_EQ(info.Length(), 100);
    EXPECT_FALSE(peer::buildFileInfo(1, des(std::string(79, '9')), info));
}

TEST(PeerPackets, TheFileRequestCarriesItsCheckAndDecodesWithTheTable) {
    const CPeerCheckTable table = syntheticTable();
    const std::string path = "C:\\files";
    const std::string name = "report.pdf";
    // The unscrambled request carries four zero bytes after the command, which is where the check
    // goes. Its fixed parts add up to 47 bytes, plus the path and the name.
    const std::string plain = "\x02" + P::u32le(0) + P::u16le(0x07EE) + P::u16le(0x0E) + P::u16le(5) +
                              std::string(12, '\0') + P::u16le(3) + P::u32le(0) + text0(path) + P::u32le(0) +
                              text0(name) + P::u32le(70000) + P::u32le(0);
    // The random pairs cover zero, a middle value, and the largest uint32, so the modulo steps
    // below are exercised at their edges.
    for (const auto& [r1, r2] :
         std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {12345, 219}, {0xFFFFFFFF, 7}}) {
        TFixedBuf8<600> out;
        ASSERT_TRUE(peer::buildV8FileRequest(5, des(path), des(name), 70000, table, r1, r2, out));
        // The 47 fixed body bytes plus the 2 framing bytes give the 49. With the 8-byte path and
        // the 10-byte name, the packet is 67 bytes.
        ASSERT_EQ(out.Length(), static_cast<int>(path.size() + name.size() + 49));
        // Dropping the two length bytes leaves the command in wire[0] and the check in wire[1..4].
        std::string wire = str(out).substr(2);
        ASSERT_EQ(wire[0], '\x02');
        // Here data is 64 bytes. For r1 = 12345, m1 = 12345 % 54 + 10 = 43; r1 = 0 gives 10. So m1
        // always indexes inside data.
        const std::string data = plain.substr(1); // what the check covers
        const uint32_t size = static_cast<uint32_t>(data.size());
        auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[i])); };
        const uint32_t m1 = r1 % ((size < 255 ? size : 255) - 10) + 10;
        // For r2 = 219, x2 is 219; for r2 = 7 it is 7; for r2 = 0 it is 0.
        const uint32_t x2 = r2 % 220;
        // data[4] is the low byte of 0x07EE and data[6] is the low byte of 0x0E, so b1 is
        // 0xEE0EEE0E.
        const uint32_t b1 = byte(4) << 24 | byte(6) << 16 | byte(4) << 8 | byte(6);
        // The check packs m1, the inverted data byte at m1, x2 and the inverted table entry at x2,
        // one per byte from high to low, and then XORs the result with b1.
        const uint32_t check = (m1 << 24 | (byte(m1) ^ 0xFF) << 16 | x2 << 8 | (table.at(x2) ^ 0xFFu)) ^ b1;
        EXPECT_EQ(wire.substr(1, 4), P::u32le(check));
        // Undo the scrambling with the key the check gives.
        const uint32_t key = size * 0x67657268u + check;
        // With size 64 the bound is 67 / 4 = 16, so i takes the values 4, 8 and 12, and only
        // wire[5..16] are XORed here. The comparison below expects every byte from 5 onwards to
        // equal the plain text after this step.
        for (uint32_t i = 4; i < (size + 3) / 4; i += 4) {
            // The four bytes of h, lowest first, are XORed into the four wire bytes. The 1 + i
            // offset skips the command byte.
            const uint32_t h = key + table.at(i);
            for (uint32_t k = 0; k < 4; ++k) {
                wire[1 + i + k] = static_cast<char>(wire[1 + i + k] ^ static_cast<char>(h >> (8 * k)));
            }
        }
        EXPECT_EQ(oscar::hex(wire.substr(5)), oscar::hex(plain.substr(5))) << r1 << " " << r2;
    }
}

// A table with 255 values, one with a value over 255, and one with 257 values are each refused.
// Because loaded() is false after the refusals, a failed load leaves no table behind.
TEST(PeerCheckTable, ATableFileIsTakenWholeOrNotAtAll) {
    CPeerCheckTable table;
    std::string error;
    std::string short255;
    for (int i = 0; i < 255; ++i) {
        short255 += "7 ";
    }
    EXPECT_FALSE(table.loadText(short255, error));
    EXPECT_THAT(error, HasSubstr("255 values"));
    EXPECT_FALSE(table.loadText(short255 + "256", error));
    EXPECT_THAT(error, HasSubstr("bad value 256"));
    EXPECT_FALSE(table.loadText(short255 + "1 2", error));
    EXPECT_FALSE(table.loaded());
    EXPECT_TRUE(table.loadText(short255 + "0xFF", error));
    // A hex value is accepted. Index 259 reads 7 rather than the 0xFF at 255, which fits an index
    // taken modulo 256.
    EXPECT_EQ(table.at(255), 0xFF);
    EXPECT_EQ(table.at(256 + 3), 7);
}

// ---- a sender over recording engines ----

class DirectSenderTest : public FileTransferTest {
protected:
    DirectSenderTest() { file = writeFile("out.bin", pattern(4096)); }

    // The contact gets the cookie 11 22 33 44, and withTable false passes a null table. The
    // recording engine factory stands in for sockets, and the fixed random value 77 makes every
    // check value repeatable.
    std::unique_ptr<CAIMDirectSender> make(const std::string& login = "123456", bool withTable = true) {
        CTransportSettings settings(0, "login", 5190, login, "pw", 1, 3, 1252);
        CFileTransferElement e = transfer("1001", 9, file, "out.bin");
        e.getContact()->setDirectCookie(des("\x11\x22\x33\x44"));
        auto sender = std::make_unique<CAIMDirectSender>(manager, settings, e, withTable ? &table : nullptr);
        sender->setEngineFactory(factory.make());
        sender->setRemoteAddress("127.0.0.1");
        sender->setRemotePort(4000);
        sender->setRandomSource([] { return 77u; });
        return sender;
    }
    // Feeding one byte at a time makes the sender reassemble each packet from pieces split at
    // every possible point.
    void feed(CAIMDirectSender& s, const std::string& bytes) {
        for (char c : bytes) {
            s.meByteReceived(static_cast<uint8_t>(c));
        }
    }
    // The sender made its first connection and went through the handshake.
    void handshake(CAIMDirectSender& s) {
        s.start();
        ASSERT_NE(factory.last, nullptr);
        s.MeConnected();
        // The peer sends an ok (u32 1) and then a 0xFF init whose body is 48 bytes, which is the
        // shape the sender's own init has.
        feed(s, P::packet(P::u32le(1)) + P::packet("\xFF" + std::string(47, '\0')));
    }
    // Byte 2 of a frame is its command, right after the two length bytes. Frames shorter than
    // three bytes are recorded as 0.
    static std::vector<uint8_t> commands(const RecordingEngine& e) {
        std::vector<uint8_t> out;
        for (const auto& f : e.frames) {
            out.push_back(f.size() > 2 ? static_cast<uint8_t>(f[2]) : 0);
        }
        return out;
    }

    CPeerCheckTable table = syntheticTable();
    RecordingEngineFactory factory;
    std::string file;
};

// The peer's 0x03 makes the sender send its file request, so four frames go out: init, ok, message
// init and request.
TEST_F(DirectSenderTest, TheFirstConnectionOffersTheFileAndTheAnswerDecides) {
    auto s = make();
    handshake(*s);
    feed(*s, P::packet("\x03" + std::string(10, '\0')));
    RecordingEngine& first = *factory.last;
    EXPECT_THAT(commands(first), ElementsAre(0xFF, 0x01, 0x03, 0x02));
    // The request has no path and the 7-byte name "out.bin", so the 49-byte formula gives 56
    // bytes.
    EXPECT_EQ(first.frames[3].size(), 49u + 7u); // no path, the name of 7 bytes
    EXPECT_EQ(first.port, 4000);
    EXPECT_EQ(first.host, "127.0.0.1");

    // Port 0: refused, no second connection.
    feed(*s, P::packet("\x02" + std::string(20, '\x55') + P::u32le(0)));
    // An answer whose port is 0 ends the send as rejected, and no engine is made for a second
    // connection.
    EXPECT_THAT(manager.transferTypes(), ElementsAre(TrelinkEvent::SendingFileRejected));
    EXPECT_EQ(factory.made, 1);
    EXPECT_TRUE(s->isStopped());
}

// Each case is malformed input: a zero length, a length above 3000, or an 0x02 answer too short to
// hold its four-byte port.
TEST_F(DirectSenderTest, WhatAPeerMaySendNeverRunsPastABuffer) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"length 0", P::u16le(0)},
        {"length over 3000", P::u16le(3001) + std::string(3001, '\x06')},
        {"answer shorter than its port", P::packet("\x02\x01\x02")},
    };
    for (const auto& c : cases) {
        manager.transfers.clear();
        auto s = make();
        handshake(*s);
        // The frame count is recorded before the bad input so the test can show that a later 0x03,
        // which would normally bring out a file request, writes nothing once the sender has
        // stopped.
        const size_t written = factory.last->frames.size();
        feed(*s, c.bytes);
        EXPECT_THAT(manager.transferTypes(), ElementsAre(TrelinkEvent::FileSendingFailed)) << c.what;
        EXPECT_TRUE(s->isStopped()) << c.what;
        feed(*s, P::packet("\x03"));
        EXPECT_EQ(factory.last->frames.size(), written) << c.what;
    }
}

// Each case fails before any connection is made, which factory.made staying 0 proves. The case of
// a 79-byte login matches the 78-byte limit on the file info name.
TEST_F(DirectSenderTest, ASendThatCannotWorkFailsBeforeItConnects) {
    const struct {
        const char* what;
        std::string login;
        bool table;
        bool file;
        std::string log;
    } cases[] = {
        {"no check table", "123456", false, true, "TRELINK_ICQ_CHECK_TABLE"},
        {"own login over 78 bytes", std::string(79, '1'), true, true, "own login too long"},
        {"file missing", "123456", true, false, "cannot be read"},
    };
    for (const auto& c : cases) {
        manager.transfers.clear();
        manager.printed.clear();
        // The file is removed first and rewritten only for the cases that need it, so the
        // missing-file case finds nothing to read.
        std::filesystem::remove(file);
        if (c.file) {
            writeFile("out.bin", "x");
        }
        factory.made = 0;
        auto s = make(c.login, c.table);
        s->start();
        EXPECT_THAT(manager.transferTypes(), ElementsAre(TrelinkEvent::FileSendingFailed)) << c.what;
        EXPECT_EQ(factory.made, 0) << c.what;
        EXPECT_THAT(manager.printed, Contains(HasSubstr(c.log))) << c.what;
    }
}

TEST_F(DirectSenderTest, AFileGoneBeforeTheDataFailsTheTransfer) {
    auto s = make();
    handshake(*s);
    feed(*s, P::packet("\x03"));
    // The answer names port 4001, so a second engine is made for that port. The file is then
    // deleted before the peer asks for data with 0x06.
    feed(*s, P::packet("\x02" + P::u32le(4001)));
    ASSERT_EQ(factory.made, 2);
    EXPECT_EQ(factory.last->port, 4001);
    s->MeConnected();
    std::filesystem::remove(file);
    feed(*s, P::packet("\x06"));
    EXPECT_THAT(manager.transferTypes(),
                ElementsAre(TrelinkEvent::SendingFileAccepted, TrelinkEvent::FileSendingFailed));
    // Letting simulated time run shows the failure adds no further events; only the acceptance and
    // the failure remain.
    run(5000);
    EXPECT_EQ(manager.transfers.size(), 2u);
}

// A sender whose transfer has ended, well or not, logs its end once and then nothing.
TEST_F(DirectSenderTest, AnEndedTransferLogsNothingMore) {
    const struct {
        const char* what;
        bool connectionLost;
        TrelinkEvent end;
    } cases[] = {
        {"sent", false, TrelinkEvent::FileSendingSucceeded},
        {"connection lost while sending", true, TrelinkEvent::FileSendingFailed},
    };
    for (const auto& c : cases) {
        manager.transfers.clear();
        auto s = make();
        handshake(*s);
        feed(*s, P::packet("\x03"));
        feed(*s, P::packet("\x02" + P::u32le(4001)));
        s->MeConnected();
        feed(*s, P::packet("\x06"));
        // 2100 ms of clock lets the send go ahead before the lost connection is simulated with
        // ConnectionFailed(2).
        run(2100);
        if (c.connectionLost) {
            s->ConnectionFailed(2);
        }
        run(6000);
        ASSERT_EQ(manager.transfers.back().type, c.end) << c.what;
        const size_t lines = manager.printed.size();
        // Further time and another 0x06 after the end must leave the log unchanged.
        run(10000);
        feed(*s, P::packet("\x06"));
        EXPECT_EQ(manager.printed.size(), lines) << c.what;
    }
}

// ---- a whole transfer over loopback ----

class DirectSenderOverLoopback : public FileTransferTest {
protected:
    // Socket notices reach their engines through the listener's window.
    COrbiListener listener{nullptr, 1};

    // The loop runs at most 3000 rounds of 10 ms, so it waits up to 30 s of simulated time. It
    // returns the predicate's final value, so a timeout shows up as false.
    template <class Pred>
    bool pumpUntil(Pred pred) {
        for (int i = 0; i < 3000 && !pred(); ++i) {
            clock->advance(10);
            loop.processEvents(2);
        }
        return pred();
    }
    // Bodies recorded by FakeIcqPeer have no length prefix, so the command is their first byte.
    static uint8_t command(const std::string& body) { return static_cast<uint8_t>(body[0]); }

    // The peer acknowledges each hello and says its own.
    static std::vector<std::string> hello(const std::string&) {
        // The init reply is 1 + 2 + 45 = 48 bytes, the same size as the body handshake() feeds.
        return {P::u32le(1), "\xFF" + P::u16le(8) + std::string(45, '\0')};
    }
    // The first connection: the handshake, the go-ahead, and the answer naming port.
    static void scriptFirst(FakeIcqPeer& first, uint32_t port) {
        first.on(0xFF, hello);
        first.on(0x03,
                 [](const std::string&) { return std::vector<std::string>{"\x03" + std::string(10, '\0')}; });
        // The port goes in the last four bytes of the answer, after 30 zero bytes.
        first.on(0x02, [port](const std::string&) {
            return std::vector<std::string>{"\x02" + std::string(30, '\0') + P::u32le(port)};
        });
    }
};

TEST_F(DirectSenderOverLoopback, AFileGoesInPartsOverTheSecondConnection) {
    FakeIcqPeer files;
    FakeIcqPeer first;
    scriptFirst(first, static_cast<uint32_t>(files.port()));
    // On the file connection the peer asks for the file's data and goes ahead when the transfer
    // starts.
    files.on(0xFF, hello);
    // On the file connection, 0x01 is answered with 0x05, 0x00 with an ok, and 0x02 with a
    // go-ahead of 0x03.
    files.on(0x01, [](const std::string&) { return std::vector<std::string>{std::string(1, '\x05')}; });
    files.on(0x00, [](const std::string&) { return std::vector<std::string>{P::u32le(1)}; });
    files.on(0x02, [](const std::string&) { return std::vector<std::string>{std::string(1, '\x03')}; });
    first.start();
    files.start();

    const std::string data = pattern(4096);
    CTransportSettings settings(0, "login", 5190, "123456", "pw", 1, 3, 1252);
    CFileTransferElement e = transfer("1001", 0, writeFile("four.bin", data), "four.bin");
    CPeerCheckTable table = syntheticTable();
    CAIMDirectSender sender(manager, settings, e, &table);
    sender.setRemoteAddress("127.0.0.1");
    sender.setRemotePort(first.port());
    sender.start();

    ASSERT_TRUE(pumpUntil([&] {
        return !manager.transfers.empty() &&
               manager.transfers.back().type == TrelinkEvent::FileSendingSucceeded;
    }));
    std::vector<uint8_t> sent;
    std::string received;
    for (const auto& body : files.received()) {
        sent.push_back(command(body));
        if (command(body) == 0x06) {
            received += body.substr(1);
        }
    }
    // The 4096 bytes have to arrive as two 0x06 parts, in order.
    EXPECT_THAT(sent, ElementsAre(0xFF, 0x01, 0x00, 0x02, 0x06, 0x06));
    // Comparing as a bool means a failure does not print both 4096-byte strings.
    EXPECT_TRUE(received == data);
    EXPECT_THAT(manager.transferTypes(),
                ElementsAre(TrelinkEvent::SendingFileAccepted, TrelinkEvent::FilePartSent,
                            TrelinkEvent::FilePartSent, TrelinkEvent::FileSendingSucceeded));
    std::vector<uint8_t> offered;
    for (const auto& body : first.received()) {
        offered.push_back(command(body));
    }
    EXPECT_THAT(offered, ElementsAre(0xFF, 0x01, 0x03, 0x02));
    // The end was reported: the closed connection adds nothing.
    EXPECT_TRUE(pumpUntil([&] { return files.clientClosed(); }));
    // These extra rounds give any late socket notices from the closed connection time to arrive
    // before the last event is checked.
    for (int i = 0; i < 100; ++i) {
        clock->advance(10);
        loop.processEvents(1);
    }
    EXPECT_EQ(manager.transfers.back().type, TrelinkEvent::FileSendingSucceeded);
}

// The same rejection as in the recording test, this time over real sockets.
TEST_F(DirectSenderOverLoopback, PortZeroInTheAnswerRefusesTheFile) {
    FakeIcqPeer first;
    scriptFirst(first, 0);
    first.start();
    CTransportSettings settings(0, "login", 5190, "123456", "pw", 1, 3, 1252);
    CPeerCheckTable table = syntheticTable();
    CAIMDirectSender sender(manager, settings, transfer("1001", 0, writeFile("f", "x"), "f"), &table);
    sender.setRemoteAddress("127.0.0.1");
    sender.setRemotePort(first.port());
    sender.start();
    ASSERT_TRUE(pumpUntil([&] { return !manager.transfers.empty(); }));
    EXPECT_THAT(manager.transferTypes(), ElementsAre(TrelinkEvent::SendingFileRejected));
    EXPECT_TRUE(sender.isStopped());
}

// ---- the list ----

TEST_F(DirectSenderTest, TheListKeepsOneSenderPerPeerAndFileName) {
    CTransportSettings settings(0, "login", 5190, "123456", "pw", 1, 3, 1252);
    CAIMDirectSenderList list(settings, manager);
    // A 25-character id checks that long ids still keep their own entries.
    const std::string longId(25, '7');
    list.createSender(transfer("1001", 1, file, "a.txt"));
    list.createSender(transfer("1001", 2, file, "b.txt"));
    list.createSender(transfer(longId, 3, file, "first.txt"));
    list.createSender(transfer(longId, 4, file, "second.txt"));
    EXPECT_EQ(list.count(), 4);
    // The same name to the same peer replaces the earlier sender.
    CAIMDirectSender& again = list.createSender(transfer("1001", 5, file, "a.txt"));
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.find(again.getKey()), &again);
    // The list now holds the replacement for "1001" and "a.txt", which carries fd 5.
    EXPECT_EQ(again.getFileTransferElement().getFD(), 5);
    // An id and a name that run together as another pair's do not clash.
    list.createSender(transfer("100", 6, file, "1a.txt"));
    EXPECT_EQ(list.count(), 5);
    list.remove(again);
    EXPECT_EQ(list.count(), 4);
}

} // namespace
