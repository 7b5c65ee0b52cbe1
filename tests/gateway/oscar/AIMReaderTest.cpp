/*
 * Drives CAIMReader through a Connection that wires it to a CAIMWriter, a recording sink, a
 * recording network and a recording engine. The tests feed it FLAP frames built with the ofr
 * helpers, either byte by byte through meByteReceived or in blocks through meBytesReceived, which
 * returns the count of bytes it took. They then check each side: log and event texts in the sink,
 * failure reasons in the network, and the frames the writer hands the engine. Most tests first
 * call signOn so the reader is past both hellos, and call newLogs to drain lines they do not
 * check.
 */
#include "AIMReader.h"
#include "AIMWriter.h"
#include "FakeOscarScripts.h"
#include "OscarConnection.h"
#include "OscarFrames.h"
#include "OscarTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace kavio::test;
using ::testing::ElementsAre;
namespace ofr = kavio::test::oscar;

// The server hello: channel 1, sequence 0, payload the 32-bit word 1. The first one fed starts the
// login and the second the BOS sign-on.
const std::string kHello = ofr::flap(1, 0, ofr::u32(1));

// Owns one reader and its collaborators. Members are built in declaration order, so settings,
// sink, network and engine exist before the writer and reader that the initializer list hands
// them; moving writer or reader above them would pass references to unbuilt objects.
class Connection {
public:
    // The reader gets a null second argument and the network by pointer. Writer and reader send
    // through the same engine, and the reader's replies to server frames go through this writer,
    // so every sent frame lands in engine.frames.
    explicit Connection(int networkId)
        : settings(networkId, "login", 5190, "123456", "pass", 1, 3, 1252), writer(settings, sink),
          reader(settings, nullptr, sink, &network) {
        writer.setEngine(&engine);
        reader.setEngine(&engine);
        reader.setStreamWriter(&writer);
    }

    // Byte by byte, as the socket delivers them.
    void feed(const std::string& bytes) {
        for (char c : bytes) {
            reader.meByteReceived(static_cast<uint8_t>(c));
        }
    }
    // Wraps the SNAC in a channel 2 frame with sequence 0 and request id 0. The length the reader
    // logs is 10 plus the body, e.g. 14 for "body".
    void feedSnac(uint16_t family, uint16_t subtype, const std::string& body = "") {
        feed(ofr::flap(2, 0, ofr::snac(family, subtype, 0, body)));
    }
    // Log texts since the last call.
    std::vector<std::string> newLogs() {
        std::vector<std::string> out;
        // Walks from the saved index to the end and keeps the new index, so each event is returned
        // once. Log and ErrorLog texts are returned; other event types are skipped but still
        // consumed.
        for (; seen < sink.events.size(); ++seen) {
            const auto& e = sink.events[seen];
            if (e.type == TrelinkEvent::Log || e.type == TrelinkEvent::ErrorLog) {
                out.push_back(e.text);
            }
        }
        return out;
    }
    // The reader is past the login and the BOS hello.
    void signOn() {
        // The lines both hellos log are drained, so a test's next newLogs shows only what its own
        // frames caused.
        feed(kHello);
        feed(kHello);
        newLogs();
    }

    CTransportSettings settings;
    RecordingSink sink;
    RecordingNetwork network;
    RecordingEngine engine;
    CAIMWriter writer;
    CAIMReader reader;
    // Index into sink.events of the first event newLogs has not yet returned.
    size_t seen = 0;
};

// Lower-case hex without a prefix, the form the reader's frame line uses: 0x13 gives "13", 0x0B
// gives "b".
std::string hexNumber(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

TEST(AIMReader, LoginHelloStartsTheLoginOfTheNetwork) {
    struct Case {
        int networkId;
        std::vector<int> channels; // of the frames sent
    };
    // Network 0 answers the hello with one channel 1 frame; network 2 sends a channel 1 frame and
    // then a channel 2 frame.
    const Case cases[] = {{0, {1}}, {2, {1, 2}}};
    for (const Case& c : cases) {
        Connection conn(c.networkId);
        // Drops the constructor's lines, so logs[0] is the hello's frame line.
        conn.newLogs();
        // Garbage before the frame start is dropped by the collector.
        conn.feed("\x00\x01" + kHello);
        const auto logs = conn.newLogs();
        ASSERT_GE(logs.size(), 2u);
        EXPECT_EQ(logs[0], "RECEIVED PACKET:  SNAC Type:0 SNAC SubType:1 Length:4 Channel:1");
        EXPECT_EQ(logs[1], " this->streamWriter->sendAuthorizationPacket(); ");
        std::vector<int> channels;
        // Each sent frame is split and only its first FLAP's channel is kept, giving one channel
        // per frame in send order.
        for (const auto& frame : conn.engine.frames) {
            channels.push_back(ofr::splitFlaps(frame).at(0).channel);
        }
        EXPECT_EQ(channels, c.channels) << c.networkId;
    }
}

TEST(AIMReader, HelloWithAnotherPayloadIsOnlyLogged) {
    Connection conn(0);
    conn.newLogs();
    // A version word of 2, and the right word followed by one extra byte (Length:5), each give
    // only their frame line and send nothing.
    conn.feed(ofr::flap(1, 0, ofr::u32(2)));
    conn.feed(ofr::flap(1, 0, ofr::u32(1) + "x"));
    EXPECT_EQ(conn.newLogs(), (std::vector<std::string>{
                                  "RECEIVED PACKET:  SNAC Type:0 SNAC SubType:2 Length:4 Channel:1",
                                  "RECEIVED PACKET:  SNAC Type:0 SNAC SubType:1 Length:5 Channel:1",
                              }));
    // The real hello still starts the login afterwards.
    EXPECT_TRUE(conn.engine.frames.empty());
    conn.feed(kHello);
    EXPECT_EQ(conn.engine.frames.size(), 1u);
}

TEST(AIMReader, SecondHelloRaisesConnectedBeforeTheBosSignOn) {
    Connection conn(0);
    conn.feed(kHello);
    // Collects only the events caused by the second hello, keeping their order, types and texts.
    const size_t before = conn.sink.events.size();
    conn.feed(kHello);
    std::vector<TrelinkEvent> types;
    std::vector<std::string> texts;
    for (size_t i = before; i < conn.sink.events.size(); ++i) {
        types.push_back(conn.sink.events[i].type);
        texts.push_back(conn.sink.events[i].text);
    }
    ASSERT_GE(types.size(), 3u);
    // Two log lines come before TransportConnected; the second names the BOS sign-on call, and the
    // sign-on frame is checked to be the last one sent.
    EXPECT_THAT(std::vector<TrelinkEvent>(types.begin(), types.begin() + 3),
                ElementsAre(TrelinkEvent::Log, TrelinkEvent::Log, TrelinkEvent::TransportConnected));
    EXPECT_EQ(texts[1], " streamWriter->packetAuthBOS(); ");
    // The sign-on frame follows the event.
    EXPECT_EQ(conn.engine.frames.back(), ofr::flap(1, 0, ofr::u32(1) + ofr::tlv(6, "")));
    // Every further hello does it again.
    conn.feed(kHello);
    // The third hello raises a second TransportConnected.
    EXPECT_EQ(conn.sink.texts(TrelinkEvent::TransportConnected).size(), 2u);
}

TEST(AIMReader, ChannelFour) {
    struct Case {
        const char* name;
        int networkId;
        bool signedOn;
        bool loginReply; // else the server ends the connection
    };
    // Only an ICQ connection that has not signed on reads a channel 4 frame as the login reply.
    // Every other case treats it as a close: one LoggedInElsewhere event and reason 2.
    const Case cases[] = {
        {"ICQ login reply", 0, false, true},
        {"ICQ after the BOS sign-on", 0, true, false},
        {"AIM before the BOS sign-on", 2, false, false},
        {"AIM after the BOS sign-on", 2, true, false},
    };
    for (const Case& c : cases) {
        Connection conn(c.networkId);
        if (c.signedOn) {
            conn.signOn();
        }
        conn.newLogs();
        // Channel 4, sequence 1, carrying only TLV 1 with the account; the reply has no other
        // TLVs.
        conn.feed(ofr::flap(4, 1, ofr::tlv(1, "123456")));
        const auto logs = conn.newLogs();
        if (c.loginReply) {
            // logs.at(0) is the frame line; at() makes the test fail rather than read past the end
            // if fewer lines came.
            EXPECT_EQ(logs.at(1), " this->analyzeAuthResult(); ") << c.name;
            EXPECT_EQ(logs.at(2), " CAIMReader::analyzeAuthResult()") << c.name;
            // A reply without the BOS address is a refused login.
            EXPECT_EQ(conn.network.reasons, std::vector<int>{3}) << c.name;
            EXPECT_TRUE(conn.sink.texts(TrelinkEvent::LoggedInElsewhere).empty()) << c.name;
        } else {
            // A close logs only its frame line.
            EXPECT_EQ(logs.size(), 1u) << c.name;
            EXPECT_EQ(conn.sink.texts(TrelinkEvent::LoggedInElsewhere).size(), 1u) << c.name;
            EXPECT_EQ(conn.network.reasons, std::vector<int>{2}) << c.name;
        }
    }
}

TEST(AIMReader, SnacDispatch) {
    struct Case {
        uint16_t family, subtype;
        std::vector<std::string> logs; // after the frame's own line
    };
    // Every case sends the same "body" after the SNAC header. The list holds the handler's first
    // line after the frame line; an empty list means the handler logged nothing more.
    const Case cases[] = {
        {0x01, 0x02, {"AIMWriter: data sended "}},
        {0x01, 0x03, {"AIMWriter: data sended "}},
        {0x01, 0x13, {"AIMWriter: data sended "}},
        {0x03, 0x0B, {}}, // the name runs past the packet
        {0x03, 0x0C, {"CAIMReader::analyzeReceivedOffLineStatus()#2 ERROR"}},
        {0x04, 0x07, {"CAIMReader::analyzeReceivedMessage()=  TLV Parsing failed - reached end of packet "}},
        {0x09, 0x03, {}},
        {0x09, 0x77, {}},
        {0x13, 0x06, {"Received Roster End"}},
        {0x13, 0x0E, {}}, // no change pending
        {0x13, 0x19, {" CAIMReader::authorizationRequestReceived()= uin not found  "}},
        {0x13, 0x1C, {" CAIMReader::userAddYou()= uin not found  "}},
        {0x15, 0x03, {" CAIMReader::analyze0x15() "}},
        {0x17, 0x03, {" CAIMReader::analyzeAuthResult()"}},
        {0x17, 0x07, {" CAIMReader::analyze0x17_0x07() "}},
        {0x13, 0x07, {}},
        {0x02, 0x03, {}},
        {0x01, 0x0F, {}},
    };
    for (const Case& c : cases) {
        Connection conn(0);
        conn.signOn();
        // Length:14 in the expected line is the 10-byte SNAC header plus the 4 bytes of "body".
        conn.feedSnac(c.family, c.subtype, "body");
        auto logs = conn.newLogs();
        ASSERT_FALSE(logs.empty());
        EXPECT_EQ(logs.front(), "RECEIVED PACKET:  SNAC Type:" + hexNumber(c.family) +
                                    " SNAC SubType:" + hexNumber(c.subtype) + " Length:14 Channel:2");
        logs.erase(logs.begin());
        // The handler's first line tells which one ran.
        logs.resize(std::min<size_t>(logs.size(), 1));
        // The family and subtype are streamed in decimal here, unlike the hex in the log line.
        EXPECT_EQ(logs, c.logs) << c.family << "/" << c.subtype;
    }
}

TEST(AIMReader, IncomingMessagesAreDumpedOnlyWhenTheLogWritesIt) {
    // Runs once with the log written and once without. Only printed output is checked, so the
    // dump, not the event lines, is what setLogWritten controls here.
    for (bool logWritten : {true, false}) {
        Connection conn(0);
        conn.reader.setLogWritten(logWritten);
        conn.signOn();
        conn.sink.printed.clear();
        // 20 message bytes after the 10-byte SNAC header give Length:30 on the printed line.
        conn.feedSnac(0x04, 0x07, std::string(20, 'm'));
        if (logWritten) {
            // The dump's first line holds the first six payload bytes: the SNAC family, subtype
            // and flags words.
            EXPECT_THAT(conn.sink.printed,
                        ElementsAre("CAIMReader::analyzeReceivedMessage()",
                                    ::testing::StartsWith(" Length:30\n00 04 00 07 00 00 \n")));
        } else {
            EXPECT_THAT(conn.sink.printed, ::testing::IsEmpty());
        }
    }
}

// What a signed-on connection gets in a session: the contact list, arrivals with direct data,
// a departure, messages on channels 1 and 2, typing, a message that does not parse.
std::string sessionStream(int networkId) {
    // ICQ contacts are numbers; network 2 uses a screen name that contains a space.
    const bool icq = networkId == 0;
    const std::string buddy = icq ? "1001" : "Some Body";
    // One contact-list item: a length-prefixed name, then group id, item id and item type, then
    // the length of its TLVs and the TLVs.
    auto item = [](const std::string& name, uint16_t group, uint16_t id, uint16_t type,
                   const std::string& tlvs) {
        return ofr::u16(static_cast<uint16_t>(name.size())) + name + ofr::u16(group) + ofr::u16(id) +
               ofr::u16(type) + ofr::u16(static_cast<uint16_t>(tlvs.size())) + tlvs;
    };
    // Every frame of the session goes on channel 2 with FLAP sequence 7 and request id 0.
    auto frame = [](uint16_t family, uint16_t subtype, const std::string& body) {
        return ofr::flap(2, 7, ofr::snac(family, subtype, 0, body));
    };
    // A user block: a one-byte name length, the name, two 16-bit words, then the TLVs.
    auto userInfo = [](const std::string& name, const std::string& tlvs) {
        return ofr::u8(static_cast<uint8_t>(name.size())) + name + ofr::u16(0) + ofr::u16(3) + tlvs;
    };
    // A zero byte, the 16-bit word 3 for the three items, the group "Friends" (type 1), the buddy
    // with TLV 0x0131 holding "Alice", a second buddy "2002", then a trailing 32-bit word.
    const std::string roster = ofr::u8(0) + ofr::u16(3) + item("Friends", 7, 0, 1, "") +
                               item(buddy, 7, 0x22, 0, ofr::tlv(0x0131, "Alice")) +
                               item("2002", 7, 0x23, 0, "") + ofr::u32(0x3DFC5381);
    // The arrival carries TLVs 1, 0x0C, 0x0A and 6 in its user block, followed by three stray
    // bytes "pad" that the reader must skip.
    const std::string arrival =
        userInfo(buddy, ofr::tlv(1, ofr::u16(0x50)) +
                            ofr::tlv(0x0C, ofr::bytes("0A 00 00 05 00 00 1F 90 04 00 08 DE AD BE EF") +
                                               std::string(22, '\0')) +
                            ofr::tlv(0x0A, ofr::bytes("C0 00 02 09")) + ofr::tlv(6, ofr::u32(0x20000011))) +
        "pad";
    const std::string cookie = "cookie!!";
    const std::string text = "<b>hi</b> &amp; bye";
    // A channel 1 message: cookie, channel word, sender block, then TLV 2. Its inner length is 23,
    // the four-byte word before the text plus the 19 bytes of text.
    const std::string channel1 =
        cookie + ofr::u16(1) + userInfo(buddy, "") +
        ofr::tlv(2, ofr::bytes("05 01 00 01 01 01 01") + ofr::u16(static_cast<uint16_t>(text.size() + 4)) +
                        ofr::u32(0) + text);
    // Little-endian data for TLV 0x2711 of the channel 2 message. It ends with the length 6 and
    // "hello" with a trailing zero.
    const std::string ext = ofr::u16le(27) + std::string(27, '\0') + ofr::u16le(14) + ofr::u16le(0xFFF1) +
                            std::string(12, '\0') + ofr::u8(1) + ofr::u8(0) + ofr::u16le(0) + ofr::u16le(1) +
                            ofr::u16le(6) + "hello" + std::string(1, '\0');
    // A channel 2 message: TLV 5 holds a zero word, the cookie again, 16 bytes, and TLVs 0x0A,
    // 0x0F and 0x2711.
    const std::string channel2 =
        cookie + ofr::u16(2) + userInfo(buddy, "") +
        ofr::tlv(5, ofr::u16(0) + cookie + std::string(16, 'k') + ofr::tlv(0x0A, ofr::u16(1)) +
                        ofr::tlv(0x0F, "") + ofr::tlv(0x2711, ext));
    // Order: roster, arrival, channel 1 message, typing from "2002", channel 2 message, a channel
    // 1 message with nothing after its sender block (the one that does not parse), and the
    // departure.
    return frame(0x13, 0x06, roster) + frame(0x03, 0x0B, arrival) + frame(0x04, 0x07, channel1) +
           frame(0x04, 0x14, cookie + ofr::u16(1) + ofr::u8(4) + "2002" + ofr::u16(2)) +
           frame(0x04, 0x07, channel2) + frame(0x04, 0x07, cookie + ofr::u16(1) + userInfo(buddy, "")) +
           frame(0x03, 0x0C, userInfo(buddy, ofr::tlv(1, ofr::u16(0x50))));
}

// A log that writes nothing gets no line from the reader; the host, the contact store and the
// server get what they get when every line is written, and error lines still go.
TEST(AIMReader, LogThatWritesNothingGetsNoLineAndAllElseAsBefore) {
    // Each run flattens what it produced into strings, so two runs compare with == and a mismatch
    // prints both sides.
    struct Outcome {
        std::vector<std::string> events; // every event but the log lines
        std::vector<std::string> logLines;
        std::vector<std::string> stored; // the contact store's direct-connection data
        std::vector<std::string> written;
    };
    // A fresh connection per run, so the full and quiet runs start from the same state.
    auto run = [](int networkId, bool logWritten) {
        Connection conn(networkId);
        conn.writer.setLogWritten(logWritten);
        conn.reader.setLogWritten(logWritten);
        conn.sink.events.clear(); // the lines of their making
        // Puts one contact in the store before sign-on; out.stored later lists every stored
        // contact with its address, port and cookie.
        CContactElement known(networkId);
        known.setContactId(networkId == 0 ? "1001" : "somebody");
        conn.sink.store[known.getContactId()] = known;
        conn.signOn();
        const std::string stream = sessionStream(networkId);
        // Five bytes end inside the six-byte header of the first frame, so the reader must hold a
        // partial header across calls.
        conn.reader.meBytesReceived(reinterpret_cast<const uint8_t*>(stream.data()), 5);
        // Each call takes at most one frame. The loop relies on every call taking at least one
        // byte; a call returning 0 would never end it.
        for (size_t at = 5; at < stream.size();) {
            at += static_cast<size_t>(conn.reader.meBytesReceived(
                reinterpret_cast<const uint8_t*>(stream.data()) + at, static_cast<int>(stream.size() - at)));
        }
        Outcome out;
        // Only Log events count as lines here. ErrorLog stays with the other events, so error
        // lines must also match between the two runs.
        for (const auto& e : conn.sink.events) {
            (e.type == TrelinkEvent::Log ? out.logLines : out.events)
                .push_back(std::to_string(toInt(e.type)) + "/" + std::to_string(e.networkId) + " " + e.text);
        }
        // Printed dumps count as log lines, so a quiet run must print nothing either.
        out.logLines.insert(out.logLines.end(), conn.sink.printed.begin(), conn.sink.printed.end());
        for (const auto& [id, c] : conn.sink.store) {
            out.stored.push_back(id + " " + c.getExternalIp() + ":" + std::to_string(c.getDirectPort()) +
                                 " " + ofr::hex(str(c.getDirectCookie())));
        }
        for (const auto& m : conn.sink.messages) {
            out.events.push_back("from " + m.getContact().getContactId());
        }
        for (const auto& f : conn.engine.frames) {
            out.written.push_back(ofr::hex(f));
        }
        return out;
    };
    for (int networkId : {0, 2}) {
        const Outcome full = run(networkId, true);
        const Outcome quiet = run(networkId, false);
        // These checks prove the full run produced events of types 4 and 7 and frame lines, so the
        // equalities below never compare two empty runs.
        EXPECT_THAT(full.events, ::testing::Contains(::testing::StartsWith("4/")));
        EXPECT_THAT(full.events, ::testing::Contains(::testing::StartsWith("7/")));
        EXPECT_THAT(full.logLines, ::testing::Contains(::testing::HasSubstr("RECEIVED PACKET:")));
        EXPECT_EQ(quiet.events, full.events) << networkId;
        EXPECT_THAT(quiet.logLines, ::testing::IsEmpty()) << networkId;
        EXPECT_EQ(quiet.stored, full.stored) << networkId;
        EXPECT_EQ(quiet.written, full.written) << networkId;
    }
}

// A received block carries several frames and cuts the last one; the reader takes a frame per
// call, so its socket can stop between frames.
TEST(AIMReader, TakesReceivedBlocksAFrameAtATime) {
    Connection conn(0);
    conn.signOn();
    const std::string first = ofr::flap(2, 1, ofr::snac(0x13, 0x06, 0, "body"));
    const std::string second = ofr::flap(2, 2, ofr::snac(0x15, 0x03, 0, "body"));
    const std::string block = "\x01" + first + second.substr(0, 9);
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
    // The block is one stray byte, the whole first frame (6 + 10 + 4 = 20 bytes) and nine bytes of
    // the second. The first call stops after the first frame and returns 21.
    EXPECT_EQ(conn.reader.meBytesReceived(bytes, static_cast<int>(block.size())), 1 + first.size());
    // The nine bytes cut the second frame past its header. All are taken and held, and the frame
    // completes only when the rest arrives.
    EXPECT_EQ(conn.reader.meBytesReceived(bytes + 1 + first.size(), 9), 9);
    const std::string rest = second.substr(9);
    conn.reader.meBytesReceived(reinterpret_cast<const uint8_t*>(rest.data()), static_cast<int>(rest.size()));
    std::vector<std::string> frames;
    std::ranges::copy_if(conn.newLogs(), std::back_inserter(frames),
                         [](const std::string& line) { return line.starts_with("RECEIVED PACKET:"); });
    // The frame lines give family and subtype in hex: 13/6, then 15/3.
    EXPECT_THAT(frames, ElementsAre(::testing::StartsWith("RECEIVED PACKET:  SNAC Type:13 SNAC SubType:6"),
                                    ::testing::StartsWith("RECEIVED PACKET:  SNAC Type:15 SNAC SubType:3")));
}

TEST(AIMReader, RateInformationMakesTheConnectionReady) {
    Connection conn(2);
    conn.signOn();
    // Both hellos alone do not make the reader ready. SNAC 1/7 with no body sets isBosReady but
    // not isRosterComplete.
    EXPECT_FALSE(conn.reader.isBosReady());
    conn.feedSnac(0x01, 0x07);
    EXPECT_TRUE(conn.reader.isBosReady());
    EXPECT_FALSE(conn.reader.isRosterComplete());
    // After the AIM key request of the login.
    const std::vector<std::string> expected = {"17/6", "1/8", "1/e", "13/2", "13/5",
                                               "2/2",  "3/2", "4/4", "9/2"};
    // Compares the family/subtype pairs, in hex, of all frames sent so far and in order; a
    // missing, extra or reordered request fails it.
    EXPECT_EQ(OscarConnection::snacNames(conn.engine), expected);
}

TEST(AIMReader, ConnectionFailed) {
    struct Case {
        int code;
        int stateBefore;
        std::string log;
        bool event11;
        bool reported;
    };
    // Code 1 logs a write error and raises TransportDisconnected; codes 2 and 4 both log the
    // 0x0002 line without it. The network gets reason 1 only when its state was 0 beforehand.
    const Case cases[] = {
        {1, 0, " CAIMReader::ConnectionFailed()=0x0001 (write error)  ", true, true},
        {2, 0, " CAIMReader::ConnectionFailed()=0x0002 (etc error)  ", false, true},
        {4, 0, " CAIMReader::ConnectionFailed()=0x0002 (etc error)  ", false, true},
        {1, 2, " CAIMReader::ConnectionFailed()=0x0001 (write error)  ", true, false},
        {2, 3, " CAIMReader::ConnectionFailed()=0x0002 (etc error)  ", false, false},
    };
    for (const Case& c : cases) {
        Connection conn(0);
        // The state the reader finds when the failure comes.
        conn.network.state = c.stateBefore;
        // Drops the construction lines, so events[0] is the failure line.
        conn.sink.events.clear();
        conn.reader.ConnectionFailed(c.code);
        ASSERT_FALSE(conn.sink.events.empty());
        EXPECT_EQ(conn.sink.events[0].type, TrelinkEvent::ErrorLog);
        EXPECT_EQ(conn.sink.events[0].text, c.log);
        EXPECT_EQ(conn.sink.texts(TrelinkEvent::TransportDisconnected).size(), c.event11 ? 1u : 0u) << c.code;
        EXPECT_EQ(conn.network.reasons, c.reported ? std::vector<int>{1} : std::vector<int>{}) << c.code;
    }
}

TEST(AIMReader, ANewConnectionStartsANewByteStream) {
    Connection conn(0);
    // Five bytes leave a header half read. MeConnected must discard them, or the next hello would
    // be read from the wrong offset.
    conn.feed(kHello.substr(0, 5));
    conn.reader.MeConnected();
    EXPECT_EQ(conn.sink.printed, std::vector<std::string>{" CAIMReader::MeConnected()  "});
    conn.newLogs();
    conn.feed(kHello);
    const auto logs = conn.newLogs();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs[0], "RECEIVED PACKET:  SNAC Type:0 SNAC SubType:1 Length:4 Channel:1");
}

TEST(AIMReader, AFrameOverTheLimitEndsTheConnection) {
    struct Case {
        const char* name;
        int limit;      // 0: the reader's own
        size_t tooLong; // payload bytes of the frame over it
    };
    // The set limit is tried with 100 and 101 payload bytes; with 0 the reader's kFlapPayloadLimit
    // applies.
    const Case cases[] = {
        {"set limit", 100, 101},
        {"protocol limit", 0, CAIMReader::kFlapPayloadLimit + 1},
    };
    for (const Case& c : cases) {
        Connection conn(2);
        conn.signOn();
        if (c.limit > 0) {
            conn.reader.setFrameLimit(c.limit);
        }
        // A frame of exactly the limit is read whole.
        const size_t limit = c.limit > 0 ? static_cast<size_t>(c.limit) : CAIMReader::kFlapPayloadLimit;
        // limit - 10 body bytes plus the 10-byte SNAC header give a payload of exactly the limit,
        // e.g. 100 for the set limit.
        conn.feed(ofr::flap(2, 4, ofr::snac(0x13, 0x06, 0, std::string(limit - 10, '\0'))));
        EXPECT_THAT(conn.newLogs(),
                    testing::Contains("RECEIVED PACKET:  SNAC Type:13 SNAC SubType:6 Length:" +
                                      std::to_string(limit) + " Channel:2"))
            << c.name;
        // One over it, full of 0x2A that must not start a frame, and a message behind it.
        conn.feed(ofr::flap(2, 5, ofr::snac(0x13, 0x06, 0, std::string(c.tooLong - 10, '\x2A'))));
        // This message must not be delivered: once a frame passes the limit, the connection ends
        // and nothing more is read.
        conn.feed(ofr::flap(2, 6, ofr::channel1Message("cookie01", "alice", "after")));
        EXPECT_THAT(conn.sink.texts(TrelinkEvent::ErrorLog),
                    testing::ElementsAre("CAIMReader::meByteReceived(): frame of " +
                                         std::to_string(c.tooLong) +
                                         " bytes on channel 2 is over the limit of " + std::to_string(limit) +
                                         ", connection ended"))
            << c.name;
        // The same reason, 1, that ConnectionFailed reports for a write error, and only once.
        EXPECT_EQ(conn.network.reasons, std::vector<int>{1}) << c.name;
        EXPECT_TRUE(conn.sink.texts(TrelinkEvent::MessageReceived).empty()) << c.name;
    }
}

TEST(AIMReader, NothingAfterACloseFrameIsRead) {
    Connection conn(0);
    conn.signOn();
    // A close on channel 4, a message, and a second close, all fed in one call, byte by byte.
    conn.feed(ofr::flap(4, 5, "") + ofr::flap(2, 6, ofr::channel1Message("cookie01", "alice", "after")) +
              ofr::flap(4, 7, ""));
    // One LoggedInElsewhere and one reason 2: the message and the second close after the first
    // close are ignored.
    EXPECT_EQ(conn.sink.texts(TrelinkEvent::LoggedInElsewhere).size(), 1u);
    EXPECT_EQ(conn.network.reasons, std::vector<int>{2});
    EXPECT_TRUE(conn.sink.texts(TrelinkEvent::MessageReceived).empty());
    // A socket failure afterwards is not reported again either.
    conn.reader.ConnectionFailed(2);
    EXPECT_EQ(conn.network.reasons, std::vector<int>{2});
}

TEST(AIMReader, EveryEventNamesTheAccountsNetwork) {
    Connection conn(2);
    conn.signOn();
    // A close, then a socket failure, both on network 2, so events from both paths are checked.
    conn.feed(ofr::flap(4, 0, ""));
    conn.reader.ConnectionFailed(1);
    for (const auto& e : conn.sink.events) {
        EXPECT_EQ(e.networkId, toInt(TrelinkNetwork::Aim)) << toInt(e.type) << " " << e.text;
    }
}

TEST(AIMReader, MapServerStatus) {
    // 0x20000001 maps to 5 just as 0x0001 does, so the upper bits do not change that case. Words
    // not otherwise matched, such as 0x0002 and 0xFFFF, give 1, as 0 does.
    const std::pair<uint32_t, int> cases[] = {
        {0x0000, 1}, {0x0001, 5}, {0x0005, 4}, {0x0011, 2},     {0x0013, 2},
        {0x0020, 3}, {0x0100, 6}, {0x0002, 1}, {0x20000001, 5}, {0xFFFF, 1},
    };
    for (const auto& [word, status] : cases) {
        EXPECT_EQ(CAIMReader::mapServerStatus(word), status) << word;
    }
}

} // namespace
