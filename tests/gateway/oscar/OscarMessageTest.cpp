/*
 * Tests the OSCAR message path of an AIM/ICQ gateway, end to end: incoming ICBM bodies fed to an
 * OscarConnection, the acknowledgements it sends back, the outgoing messages its writer builds,
 * and the CAIMMessageProofs bookkeeping that settles sent messages once the server answers them.
 * Helper functions at the top assemble the wire bodies by hand with the ofr byte builders, so each
 * expectation is byte-exact. Text splitting, character set conversion and HTML entity escaping are
 * also checked directly. Each test builds its own connection or bench, except
 * AcknowledgementsInARow, which deliberately reuses one connection across messages.
 */
#include "AIMMessageProofs.h"
#include "HtmlEntities.h"
#include "IM2IMFTMarker.h"
#include "OscarCharset.h"
#include "OscarConnection.h"
#include "RandomSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;

// Eight-byte message cookie put at the front of every hand-built incoming message and expected
// back at the front of every acknowledgement.
const std::string kCookie = ofr::bytes("11 22 33 44 55 66 77 88");

// The sender is prefixed by a single length byte, so it must stay under 256 bytes. The 80-byte
// sender case checks that a long sender still parses.
std::string head(uint16_t channel, const std::string& sender, const std::string& userInfo = "") {
    return kCookie + ofr::u16(channel) + ofr::u8(static_cast<uint8_t>(sender.size())) + sender + ofr::u16(0) +
           ofr::u16(1) + userInfo;
}

// With announced left at -1, the length word is the text size plus 4, for the four zero bytes
// ahead of the text ("hi" gives 6). A larger announced value makes the length claim bytes that are
// not there. For example, channel1("short", 3000) declares 3004.
std::string channel1(const std::string& text, int announced = -1) {
    const uint16_t m = static_cast<uint16_t>((announced < 0 ? static_cast<int>(text.size()) : announced) + 4);
    return ofr::tlv(2, ofr::bytes("05 01") + ofr::u16(1) + ofr::u8(1) + ofr::bytes("01 01") + ofr::u16(m) +
                           ofr::u32(0) + text);
}

// Builds the TLV 0x2711 extension bytes. The sequence is what the acknowledgement must echo back.
// The text is NUL-terminated, and its little-endian length counts the NUL ("hi" gives 3). ackType
// is wrapped in TLV 0x0A; the cases use 1 for a deliverable message and 2 or 3 for kinds that are
// dropped.
std::string channel2(const std::string& text, uint16_t sequence, uint16_t ackType = 1) {
    const std::string ext = ofr::u16le(27) + std::string(27, '\0') + ofr::u16le(14) + ofr::u16le(sequence) +
                            std::string(12, '\0') + ofr::u8(1) + ofr::u8(0) + ofr::u16le(0) + ofr::u16le(1) +
                            ofr::u16le(static_cast<uint16_t>(text.size() + 1)) + text + std::string(1, '\0');
    return ofr::tlv(5, ofr::u16(0) + std::string(8, 'c') + std::string(16, 'k') +
                           ofr::tlv(0x0A, ofr::u16(ackType)) + ofr::tlv(0x0F, "") + ofr::tlv(0x2711, ext));
}

// Carries the little-endian number 1001 and a NUL-terminated text whose length counts the NUL, so
// an empty text still has length 1.
std::string channel4(const std::string& text) {
    return ofr::tlv(5, ofr::u32le(1001) + ofr::u8(1) + ofr::u8(0) +
                           ofr::u16le(static_cast<uint16_t>(text.size() + 1)) + text + std::string(1, '\0'));
}

// The ICQ acknowledgement as the server expects it.
std::string ackBody(const std::string& contact, const std::string& text, uint16_t sequence) {
    // The sequence appears twice, and the text keeps its trailing NUL with a length that counts
    // it. The acknowledgement carries the raw text as received, not the text delivered after HTML
    // stripping.
    return kCookie + ofr::u16(2) + ofr::u8(static_cast<uint8_t>(contact.size())) + contact + ofr::u16(3) +
           ofr::u16le(27) + ofr::u16le(8) + std::string(16, '\0') + ofr::bytes("00 00 03 00 00 00 00") +
           ofr::u16le(sequence) + ofr::u16le(14) + ofr::u16le(sequence) + std::string(12, '\0') +
           ofr::bytes("01 00 04 00") + ofr::u16(0) + ofr::u16le(static_cast<uint16_t>(text.size() + 1)) +
           text + std::string(1, '\0') + ofr::u32(0) + ofr::bytes("FF FF FF 00");
}

// On network 0 the cases expect texts to pass verbatim unless they begin with an HTML mark after
// leading whitespace. On network 2 they expect markup removed and entities decoded. Every delivery
// is cut to 1499 characters.
TEST(OscarMessages, IncomingMessagesOnEachChannel) {
    const std::string longText(1600, 'x');
    std::string markup;
    // Builds over 3000 bytes of markup. With no leading HTML mark on ICQ, it is delivered
    // untouched apart from the 1499-character cut.
    while (markup.size() < 3000) {
        markup += "<font color=\"#0000ff\">a &amp; b</font> ";
    }
    const struct {
        const char* what;
        int networkId;
        std::string sender;
        std::string tlvs;
        std::string text; // "" when nothing is delivered
        std::string ackText;
        uint16_t ackSequence;
    } cases[] = {
        {"channel 1", 2, "Some Body", channel1("<b>word</b> more &lt;x&gt; a &amp; b <i"),
         "word more <x> a & b <i", "", 0},
        {"channel 1 long", 0, "1001", channel1(longText), std::string(1499, 'x'), "", 0},
        {"channel 1 after user info", 0, "1001", ofr::tlv(6, ofr::u32(0)) + channel1("hi"), "hi", "", 0},
        // ICQ texts are plain unless they begin with the HTML mark.
        {"channel 1 plain on ICQ", 0, "1001", channel1("1<2 & 3>2 &lt;"), "1<2 & 3>2 &lt;", "", 0},
        {"channel 1 markup on ICQ", 0, "1001", channel1(markup), markup.substr(0, 1499), "", 0},
        {"channel 1 marked on ICQ", 0, "1001", channel1(" \r\n<hTmL><b>1 &lt; 2</b></HTML>"), " \r\n1 < 2",
         "", 0},
        {"channel 1 mark inside on ICQ", 0, "1001", channel1("x <HTML>"), "x <HTML>", "", 0},
        {"channel 2 on ICQ", 0, "1001", channel2("hello &gt; <b>there</b>", 0xFFF1),
         "hello &gt; <b>there</b>", "hello &gt; <b>there</b>", 0xFFF1},
        {"channel 2 marked on ICQ", 0, "1001", channel2("<HTML><b>hello</b> &gt;", 7), "hello >",
         "<HTML><b>hello</b> &gt;", 7},
        {"channel 2 on AIM", 2, "1001", channel2("hello &lt;<b>", 3), "hello <<b>", "", 0},
        {"channel 4 on ICQ", 0, "1001", channel4("old <i>style</i>"), "old <i>style</i>", "old <i>style</i>",
         0},
        {"sender of 80 bytes", 0, std::string(80, 'N'), channel1("hi"), "hi", "", 0},
    };
    for (const auto& c : cases) {
        OscarConnection conn(c.networkId);
        // Each case gets a fresh connection, so the message and frame counts only see this one
        // message.
        conn.feedSnac(0x04, 0x07, head(c.tlvs.find('\x05') == 0 ? 2 : 1, c.sender) + c.tlvs);
        ASSERT_EQ(conn.sink.messages.size(), 1u) << c.what;
        const CMessageElement& m = conn.sink.messages[0];
        EXPECT_EQ(m.getText(), c.text) << c.what;
        std::string id;
        // Derives the expected contact id from the sender by dropping spaces and lowercasing, so
        // "Some Body" becomes "somebody".
        for (char ch : c.sender) {
            if (ch != ' ') {
                id += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
        }
        EXPECT_EQ(m.getContact().getContactId(), id) << c.what;
        EXPECT_EQ(m.getNetworkId(), c.networkId) << c.what;
        // An empty ackText means no frame at all may be written. Otherwise exactly one SNAC 4/0x0B
        // must go out, carrying the cookie, the normalized id, the raw text and the sequence.
        if (c.ackText.empty()) {
            EXPECT_TRUE(conn.engine.frames.empty()) << c.what;
        } else {
            ASSERT_EQ(conn.engine.frames.size(), 1u) << c.what;
            EXPECT_EQ(OscarConnection::payload(conn.engine, 0),
                      ofr::snac(4, 0x0B, 0, ackBody(id, c.ackText, c.ackSequence)))
                << c.what;
        }
    }
}

// Acknowledgements share one buffer: each is exact after a longer one, the longest included.
TEST(OscarMessages, AcknowledgementsInARow) {
    // The 80-byte sender and the 1499-byte text make the first acknowledgement the longest. Every
    // shorter one after it must carry no leftover bytes from it.
    const std::string longest(80, 'n');
    const struct {
        std::string sender;
        std::string tlvs;
        std::string ackText;
        uint16_t ackSequence;
    } messages[] = {
        {longest, channel2(std::string(1600, 'y'), 0xFFF0), std::string(1499, 'y'), 0xFFF0},
        {"1001", channel2("hi", 0xFFEF), "hi", 0xFFEF},
        {"1002", channel4(""), "", 0},
        {"1003", channel4("old"), "old", 0},
    };
    // A single connection is used for all four messages so that they go through the same
    // acknowledgement buffer.
    OscarConnection conn(0);
    for (const auto& m : messages) {
        conn.feedSnac(0x04, 0x07, head(m.tlvs.find('\x05') == 0 ? 2 : 1, m.sender) + m.tlvs);
    }
    // Every message is acknowledged, including the channel 4 message with an empty text, whose
    // acknowledgement carries only the NUL and sequence 0.
    ASSERT_EQ(conn.engine.frames.size(), std::size(messages));
    for (size_t i = 0; i < std::size(messages); ++i) {
        const auto& m = messages[i];
        EXPECT_EQ(OscarConnection::payload(conn.engine, i),
                  ofr::snac(4, 0x0B, 0, ackBody(m.sender, m.ackText, m.ackSequence)))
            << i;
    }
}

// ---- proofs: a message is proven by its acknowledgement or the answer to a request behind it ----

// The answers about messages reach the transport object with the ids and the cookie they carry; an
// acknowledgement too short for its cookie does not.
TEST(OscarMessages, AnswersAboutMessagesReachTheTransport) {
    // The feeds are expected to produce, in order: an acknowledgement decoded as the 64-bit
    // big-endian cookie, an error carrying request id 8 and code 4, an error with no body read as
    // code 0, and an answer for request id 0x7E000001. The seven-byte cookie is only logged, and
    // the 1/0x0F SNAC produces no answer at all.
    OscarConnection conn(2);
    const std::string cookie = ofr::bytes("00 00 12 34 00 00 56 78");
    conn.feed(ofr::flap(2, 0, ofr::snac(0x04, 0x0C, 7, cookie + ofr::u16(1) + ofr::u8(5) + "alice")));
    conn.feed(ofr::flap(2, 1, ofr::snac(0x04, 0x01, 8, ofr::u16(4) + ofr::tlv(8, ofr::u16(0)))));
    conn.feed(ofr::flap(2, 2, ofr::snac(0x04, 0x01, 9)));
    conn.feed(ofr::flap(2, 3, ofr::snac(0x04, 0x05, 0x7E000001, ofr::u16(5) + ofr::u32(3))));
    conn.feed(ofr::flap(2, 4, ofr::snac(0x04, 0x0C, 10, cookie.substr(0, 7))));
    conn.feed(ofr::flap(2, 5, ofr::snac(0x01, 0x0F, 0, ofr::u8(5) + "alice")));
    EXPECT_EQ(
        conn.network.messageAnswers,
        (std::vector<std::string>{"acknowledged " + std::to_string(0x0000123400005678ull), "refused 8 4",
                                  "refused 9 0", "params " + std::to_string(0x7E000001)}));
    EXPECT_TRUE(conn.sink.logged("CAIMReader::messageAcknowledgementReceived(): no cookie, ignored"));
}

// Messages known by name awaiting their proofs (the proofs keep their tickets only); failing one
// at the send limit makes it not open.
struct ProofsBench {
    // The callback tells the proofs whether a message is still open. Any name put into failed
    // reads as already told, which is how the bench fails a message at the send limit.
    CAIMMessageProofs proofs{[this](const CMessageElement& m) { return !failed.contains(nameOf(m)); }};
    std::set<std::string> failed;
    std::vector<std::string> names;

    // Tickets are 1-based positions in names. An unknown ticket makes at() throw, so the test
    // fails loudly instead of misnaming a message.
    std::string nameOf(const CMessageElement& m) const { return names.at(m.getTicket() - 1); }
    // Each message is given the next ticket before it is handed to the proofs, so the n-th message
    // written has ticket n.
    void write(const std::string& name, std::vector<OscarSentPiece> pieces, uint32_t behind) {
        CContactElement to(2);
        to.setContactId("alice");
        CMessageElement m(to, "text of " + name);
        names.push_back(name);
        m.setTicket(names.size());
        proofs.written(m, std::move(pieces), behind);
    }
    std::vector<std::string> named(const std::vector<CMessageElement>& messages) const {
        std::vector<std::string> out;
        for (const CMessageElement& m : messages)
            out.push_back(nameOf(m));
        return out;
    }
    // Turns "nothing settled" into an empty list, so it compares equal to a step with no settled
    // names.
    std::vector<std::string> named(const std::optional<CMessageElement>& message) const {
        return message ? named(std::vector<CMessageElement>{*message}) : std::vector<std::string>{};
    }
};

TEST(OscarMessages, MessageProofsSettleOnlyWhatTheServerHasShown) {
    constexpr uint32_t p1 = 0x7E000001, p2 = 0x7E000002, p3 = 0x7E000003;
    // A step writes the n-th message (its pieces of request ids 10 * n + i and cookies 1000 plus
    // that), or brings an answer (giving the messages it settles), or fails a message at the limit.
    enum Kind { Write, Acknowledge, Refuse, Answer, Fail };
    struct Step {
        Kind kind;
        uint64_t value;
        std::vector<std::string> settled;
        std::string message = "";
        int pieces = 1;
    };
    const auto write = [](std::string name, uint32_t behind, int pieces = 1) {
        return Step{Write, behind, {}, std::move(name), pieces};
    };
    const auto ack = [](uint64_t cookie, std::vector<std::string> proven = {}) {
        return Step{Acknowledge, cookie, std::move(proven)};
    };
    const auto refuse = [](uint32_t requestId, std::vector<std::string> failed = {}) {
        return Step{Refuse, requestId, std::move(failed)};
    };
    const auto answer = [](uint32_t requestId, std::vector<std::string> proven = {}) {
        return Step{Answer, requestId, std::move(proven)};
    };
    const auto fail = [](std::string name) { return Step{Fail, 0, {}, std::move(name)}; };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a message is proven once each of its pieces is acknowledged",
         {write("m1", p1, 2), ack(1010), ack(1011, {"m1"}), answer(p1)}},
        {"an unknown cookie or id, the sign-on's request and an error for the request behind prove "
         "nothing",
         {write("m1", p1), ack(1099), answer(0), answer(p2), refuse(99), refuse(p1), ack(1010, {"m1"})}},
        {"the answer behind a message proves it and those before it",
         {write("m1", p1), write("m2", p2), write("m3", p3), answer(p2, {"m1", "m2"}), ack(1010),
          answer(p3, {"m3"})}},
        {"an error for any piece fails the message at once, and only that one",
         {write("m1", p1, 2), write("m2", p2), ack(1010), refuse(11, {"m1"}), ack(1011), answer(p2, {"m2"})}},
        {"a message failed at the send limit is not told again",
         {write("m1", p1), write("m2", p2), fail("m1"), ack(1010), answer(p2, {"m2"})}},
    };
    // Example from the first case: m1 has two pieces, with request ids 10 and 11 and cookies 1010
    // and 1011. ack(1010) settles nothing and ack(1011) settles m1. The later answer(p1) finds
    // nothing left to settle.
    for (const auto& c : cases) {
        ProofsBench bench;
        int n = 0;
        int written = 0;
        for (const Step& step : c.steps) {
            ++n;
            switch (step.kind) {
            case Write: {
                ++written;
                std::vector<OscarSentPiece> pieces;
                for (int i = 0; i < step.pieces; ++i) {
                    // The second message written gets request ids 20, 21, ... and cookies 1020,
                    // 1021, ..., which is why refuse(11) hits the second piece of m1 in the fourth
                    // case.
                    const auto requestId = static_cast<uint32_t>(10 * written + i);
                    pieces.push_back({requestId, 1000u + requestId});
                }
                bench.write(step.message, pieces, static_cast<uint32_t>(step.value));
                break;
            }
            case Acknowledge:
                EXPECT_EQ(bench.named(bench.proofs.acknowledged(step.value)), step.settled)
                    << c.what << ", step " << n;
                break;
            case Refuse:
                EXPECT_EQ(bench.named(bench.proofs.refused(static_cast<uint32_t>(step.value))), step.settled)
                    << c.what << ", step " << n;
                break;
            case Answer:
                EXPECT_EQ(bench.named(bench.proofs.answered(static_cast<uint32_t>(step.value))), step.settled)
                    << c.what << ", step " << n;
                break;
            case Fail:
                bench.failed.insert(step.message);
                break;
            }
        }
        // After every case, each message must have been settled or let go, so nothing may remain
        // awaited.
        EXPECT_EQ(bench.proofs.size(), 0u) << c.what;
    }
}

// At the bound no further message is written until those awaited are told; a later message never
// makes an earlier one fail.
TEST(OscarMessages, MessageProofsAreBounded) {
    constexpr size_t kLimit = CAIMMessageProofs::kLimit;
    ProofsBench bench;
    for (uint32_t i = 0; i < kLimit; ++i) {
        ASSERT_TRUE(bench.proofs.room());
        // Message i has one piece with request id i + 1 and cookie 0x1000 + i, and sits behind
        // answer 0x7E000000 + i.
        bench.write("m" + std::to_string(i), {{i + 1, 0x1000 + i}}, 0x7E000000 + i);
    }
    EXPECT_FALSE(bench.proofs.room());
    EXPECT_EQ(bench.proofs.size(), kLimit);
    EXPECT_TRUE(bench.proofs.awaits(0x1000));
    // Marking m0 failed makes the open callback return false. The proofs are then expected to drop
    // m0 themselves, which frees a slot and stops them awaiting cookie 0x1000.
    bench.failed.insert("m0");
    EXPECT_TRUE(bench.proofs.room()) << "a message told already is let go";
    EXPECT_FALSE(bench.proofs.awaits(0x1000));
    // Only m1 is settled, because m0, the one message behind it, was already let go.
    EXPECT_EQ(bench.named(bench.proofs.answered(0x7E000001)), std::vector<std::string>{"m1"});
    bench.proofs.clear();
    EXPECT_EQ(bench.proofs.size(), 0u);
}

TEST(OscarMessages, MessagesThatAreNotDelivered) {
    // The file-transfer marker followed by more bytes makes the message one that must not be
    // delivered as text.
    const std::string marked = std::string(kIM2IMFTMarker) + ofr::u16(1) + "file part";
    const struct {
        const char* what;
        std::string body;
        std::string log; // empty: no log line is checked
    } cases[] = {
        {"text past the packet", head(1, "1001") + channel1("short", 3000).substr(0, 24),
         "CAIMReader::analyzeReceivedMessage()= text runs past the packet, message dropped "},
        {"channel 2 text past the packet", head(2, "1001") + channel2("hello", 1).substr(0, 100), ""},
        {"file-transfer message", head(1, "1001") + channel1(marked), ""},
        {"no message TLV", head(1, "1001") + ofr::tlv(6, ofr::u32(0)) + ofr::tlv(3, "x"),
         "CAIMReader::analyzeReceivedMessage()=  TLV Parsing failed - reached end of packet "},
        {"header past the packet", kCookie + ofr::u16(1) + ofr::u8(50) + "1001",
         "CAIMReader::analyzeReceivedMessage()=  TLV Parsing failed - reached end of packet "},
        {"rendezvous acknowledgement", head(2, "1001") + channel2("x", 1, 2), ""},
        {"rendezvous cancel kind", head(2, "1001") + channel2("x", 1, 3),
         "CAIMReader::analyzeReceivedMessage()# 2.7"},
    };
    // None of these bodies may produce a message or an outgoing frame. The log line is checked
    // only where the case names one.
    for (const auto& c : cases) {
        OscarConnection conn(0);
        conn.feedSnac(0x04, 0x07, c.body);
        EXPECT_TRUE(conn.sink.messages.empty()) << c.what;
        EXPECT_TRUE(conn.engine.frames.empty()) << c.what;
        if (!c.log.empty()) {
            EXPECT_TRUE(conn.sink.logged(c.log)) << c.what;
        }
    }
}

TEST(OscarMessages, OutgoingMessageByteForByte) {
    OscarConnection conn(0);
    // The outgoing SNAC is expected to carry request id 7, so the writer takes the next id after
    // the one set.
    conn.writer.setRequestId(6);
    CContactElement to(0);
    to.setContactId("1001");
    CMessageElement message(to, "hello");
    // The cookie's halves come from the injected source; the first cookie drawn is still awaited,
    // so it is drawn again.
    conn.writer.setCookieTaken([](uint64_t cookie) { return cookie == (uint64_t{0x2345} << 32 | 0x7ABC); });
    // Each cookie half keeps only the low 16 bits of its draw: 0x00012345 gives 0x2345 and
    // 0xFFFF7ABC gives 0x7ABC. That first cookie is reported as taken, so the next two draws give
    // 0x2345 and 0x7ABD.
    const std::vector<uint32_t> draws = {0x00012345, 0xFFFF7ABC, 0x00012345, 0x00007ABD};
    size_t drawn = 0;
    conn.writer.setRandomSource([&] { return draws[drawn++ % draws.size()]; });
    const uint32_t first = 0x2345, second = 0x7ABD;
    const auto sent = conn.writer.sendMessage(message);
    ASSERT_EQ(conn.engine.frames.size(), 1u);
    // The text, then the empty TLVs that ask for the acknowledgement and for the message to be
    // kept while the buddy is offline.
    const std::string body = ofr::u32(first) + ofr::u32(second) + ofr::u16(1) + ofr::u8(4) + "1001" +
                             ofr::u16(2) + ofr::u16(21) + ofr::bytes("05 01 00 04 01 02 01 01 01 01") +
                             ofr::u16(9) + ofr::u32(0) + "hello" + ofr::bytes("00 03 00 00 00 06 00 00");
    EXPECT_EQ(conn.engine.frames[0], ofr::flap(2, 0, ofr::snac(4, 6, 7, body)));
    ASSERT_TRUE(sent.has_value());
    ASSERT_EQ(sent->size(), 1u);
    EXPECT_EQ(sent->at(0).requestId, 7u);
    EXPECT_EQ(sent->at(0).cookie, uint64_t{first} << 32 | second);

    // A text longer than a receiver takes whole goes out as two messages.
    CMessageElement longMessage(to, std::string(1600, 'y'));
    // The two pieces take request ids 8 and 9, continuing from the 7 used by the first message.
    const auto pieces = conn.writer.sendMessage(longMessage);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), 2u);
    EXPECT_EQ(pieces->at(1).requestId, 9u);
    ASSERT_EQ(conn.engine.frames.size(), 3u);
    // Each piece carries 53 bytes of header and framing (49 + 4) around its text. The first piece
    // fills kOscarTextLimit and the second carries the rest of the 1600 characters.
    EXPECT_EQ(OscarConnection::payload(conn.engine, 1).size(), 49u + 4 + kOscarTextLimit);
    EXPECT_EQ(OscarConnection::payload(conn.engine, 2).size(), 49u + 4 + 1600 - kOscarTextLimit);
}

// Pieces fill room in the character set they go out in, and never split a character or an entity.
TEST(OscarMessages, TextPieces) {
    const struct {
        const char* what;
        std::string text;
        int room;
        std::vector<std::string> pieces; // as sent
    } cases[] = {
        {"ascii", "abcdefg", 3, {"abc", "def", "g"}},
        {"entities stay whole", "ab&lt;c&amp;", 5, {"ab", "&lt;c", "&amp;"}},
        {"one non-ASCII character makes the piece UCS-2",
         "a\xD1\x8F"
         "bc",
         4,
         {ofr::bytes("00 61 04 4F"), "bc"}},
        {"a surrogate pair stays whole", "x\xF0\x9F\x98\x80", 4, {"x", ofr::bytes("D8 3D DE 00")}},
        {"a character wider than room", "\xF0\x9F\x98\x80", 3, {}},
    };
    // No piece from oscarTextPieces may be marked cut. A character that cannot fit any piece, as
    // in the last case, yields no pieces at all rather than a partial one.
    for (const auto& c : cases) {
        std::vector<std::string> sent;
        for (const OscarOutgoingText& piece : oscarTextPieces(c.text, c.room)) {
            EXPECT_FALSE(piece.cut) << c.what;
            sent.push_back(piece.bytes);
        }
        EXPECT_EQ(sent, c.pieces) << c.what;
    }
}

TEST(OscarMessages, TheSystemRandomSourceGivesFreshValues) {
    // Two 32-bit draws agree once in 2^32 runs.
    EXPECT_NE(systemRandom(), systemRandom());
}

// Texts that are not pure ASCII go out as UCS-2BE under character set 2, cut at whole characters.
TEST(OscarMessages, OutgoingTextsByCharacterSet) {
    const struct {
        const char* what;
        std::string text;
        uint16_t charset;
        std::string bytes;
    } cases[] = {
        {"ascii", "a<b", 0, "a<b"},
        {"latin and beyond", "\xC3\xA9\xC3\xBC\xE2\x82\xAC", 2, ofr::bytes("00 E9 00 FC 20 AC")},
        {"outside the 16-bit range", "x\xF0\x9F\x98\x80", 2, ofr::bytes("00 78 D8 3D DE 00")},
    };
    // The expected fragment is 0x0101, a length that counts the text bytes plus 4, the character
    // set, a zero word, then the text. The emoji goes out as the surrogate pair D83D DE00.
    for (const auto& c : cases) {
        OscarConnection conn(2);
        CContactElement to(2);
        to.setContactId("alice");
        CMessageElement message(to, c.text);
        conn.writer.sendMessage(message);
        ASSERT_EQ(conn.engine.frames.size(), 1u) << c.what;
        const std::string fragment = ofr::u16(0x0101) + ofr::u16(static_cast<uint16_t>(c.bytes.size() + 4)) +
                                     ofr::u16(c.charset) + ofr::u16(0) + c.bytes;
        EXPECT_NE(conn.engine.frames[0].find(fragment), std::string::npos) << c.what;
    }
    // A cut never keeps half of a surrogate pair.
    const OscarOutgoingText cut = oscarTextFromUtf8("ab\xF0\x9F\x98\x80", 6);
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.bytes, ofr::bytes("00 61 00 62"));
}

TEST(OscarMessages, IncomingTextsByCharacterSet) {
    const std::string utf8 = "\xC3\xA9\xC3\xBC";
    // The same two letters must come out as UTF-8 whether sent raw under set 0, as UCS-2BE under
    // set 2, or as the single bytes E9 FC under set 3. The odd trailing byte of the last entry is
    // dropped.
    const std::pair<uint16_t, std::string> cases[] = {{0, utf8},
                                                      {2, ofr::bytes("00 E9 00 FC")},
                                                      {3, ofr::bytes("E9 FC")},
                                                      {2, ofr::bytes("00 E9 00 FC 00")}};
    for (const auto& [charset, bytes] : cases) {
        EXPECT_EQ(oscarTextToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()),
                                  static_cast<int>(bytes.size()), charset),
                  utf8)
            << charset;
    }
}

TEST(OscarMessages, HtmlEntities) {
    const struct {
        std::string plain, escaped;
    } both[] = {
        {"a<b>c", "a&lt;b&gt;c"}, {"fish & chips", "fish &amp; chips"}, {"", ""}, {"&lt;", "&amp;lt;"}};
    // Escaping and then unescaping must give back the input. "&lt;" escapes to "&amp;lt;", so the
    // round trip does not turn it into "<".
    for (const auto& c : both) {
        TFixedBuf8<500> out;
        htmlEscape(out, des(c.plain));
        EXPECT_EQ(str(out), c.escaped);
        TFixedBuf8<500> back;
        htmlUnescape(out, back);
        EXPECT_EQ(str(back), c.plain);
    }
    // Fragments that do not form a complete entity, such as "a &g", "&am" or "&amp" without its
    // semicolon, are expected to be left as they are. "&quot;" is also expected to stay unchanged.
    const std::pair<std::string, std::string> unescapes[] = {
        {"&gtX", ">"}, {"a &g", "a &g"}, {"&", "&"}, {"&am", "&am"}, {"&amp", "&amp"}, {"&quot;", "&quot;"}};
    for (const auto& [in, plain] : unescapes) {
        TFixedBuf8<500> out;
        htmlUnescape(des(in), out);
        EXPECT_EQ(str(out), plain) << in;
    }
    // Cut at the capacity, never inside an entity.
    TFixedBuf8<5> small;
    // The five-byte buffer cannot hold "ab&lt;", so the whole entity is left out while "cd" still
    // fits. The false result reports the loss.
    EXPECT_FALSE(htmlEscape(small, des("ab<cd")));
    EXPECT_EQ(str(small), "abcd");
    // ... nor inside a character.
    TFixedBuf8<4> narrow;
    // Four bytes hold "ab" and the two-byte é. The ü, which would need two bytes more, is left out
    // whole.
    EXPECT_FALSE(htmlEscape(narrow, des("ab\xC3\xA9\xC3\xBC")));
    EXPECT_EQ(str(narrow), "ab\xC3\xA9");
    TFixedBuf8<3> odd;
    // The two-byte é does not fit after "ab" in three bytes, so neither of its bytes is written.
    EXPECT_FALSE(htmlEscape(odd, des("ab\xC3\xA9")));
    EXPECT_EQ(str(odd), "ab");
}

} // namespace
