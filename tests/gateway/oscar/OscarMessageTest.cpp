#include "AIMOwnInfoAnswers.h"
#include "HtmlEntities.h"
#include "IM2IMFTMarker.h"
#include "OscarCharset.h"
#include "OscarConnection.h"
#include "RandomSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kavio::test;
namespace ofr = kavio::test::oscar;

const std::string kCookie = ofr::bytes("11 22 33 44 55 66 77 88");

std::string head(uint16_t channel, const std::string& sender, const std::string& userInfo = "") {
    return kCookie + ofr::u16(channel) + ofr::u8(static_cast<uint8_t>(sender.size())) + sender + ofr::u16(0) +
           ofr::u16(1) + userInfo;
}

std::string channel1(const std::string& text, int announced = -1) {
    const uint16_t m = static_cast<uint16_t>((announced < 0 ? static_cast<int>(text.size()) : announced) + 4);
    return ofr::tlv(2, ofr::bytes("05 01") + ofr::u16(1) + ofr::u8(1) + ofr::bytes("01 01") + ofr::u16(m) +
                           ofr::u32(0) + text);
}

std::string channel2(const std::string& text, uint16_t sequence, uint16_t ackType = 1) {
    const std::string ext = ofr::u16le(27) + std::string(27, '\0') + ofr::u16le(14) + ofr::u16le(sequence) +
                            std::string(12, '\0') + ofr::u8(1) + ofr::u8(0) + ofr::u16le(0) + ofr::u16le(1) +
                            ofr::u16le(static_cast<uint16_t>(text.size() + 1)) + text + std::string(1, '\0');
    return ofr::tlv(5, ofr::u16(0) + std::string(8, 'c') + std::string(16, 'k') +
                           ofr::tlv(0x0A, ofr::u16(ackType)) + ofr::tlv(0x0F, "") + ofr::tlv(0x2711, ext));
}

std::string channel4(const std::string& text) {
    return ofr::tlv(5, ofr::u32le(1001) + ofr::u8(1) + ofr::u8(0) +
                           ofr::u16le(static_cast<uint16_t>(text.size() + 1)) + text + std::string(1, '\0'));
}

// The ICQ acknowledgement as the server expects it.
std::string ackBody(const std::string& contact, const std::string& text, uint16_t sequence) {
    return kCookie + ofr::u16(2) + ofr::u8(static_cast<uint8_t>(contact.size())) + contact + ofr::u16(3) +
           ofr::u16le(27) + ofr::u16le(8) + std::string(16, '\0') + ofr::bytes("00 00 03 00 00 00 00") +
           ofr::u16le(sequence) + ofr::u16le(14) + ofr::u16le(sequence) + std::string(12, '\0') +
           ofr::bytes("01 00 04 00") + ofr::u16(0) + ofr::u16le(static_cast<uint16_t>(text.size() + 1)) +
           text + std::string(1, '\0') + ofr::u32(0) + ofr::bytes("FF FF FF 00");
}

TEST(OscarMessages, IncomingMessagesOnEachChannel) {
    const std::string longText(1600, 'x');
    std::string markup;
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
        conn.feedSnac(0x04, 0x07, head(c.tlvs.find('\x05') == 0 ? 2 : 1, c.sender) + c.tlvs);
        ASSERT_EQ(conn.sink.messages.size(), 1u) << c.what;
        const CMessageElement& m = conn.sink.messages[0];
        EXPECT_EQ(m.getText(), c.text) << c.what;
        std::string id;
        for (char ch : c.sender) {
            if (ch != ' ') {
                id += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
        }
        EXPECT_EQ(m.getContact().getContactId(), id) << c.what;
        EXPECT_EQ(m.getNetworkId(), c.networkId) << c.what;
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
    OscarConnection conn(0);
    for (const auto& m : messages) {
        conn.feedSnac(0x04, 0x07, head(m.tlvs.find('\x05') == 0 ? 2 : 1, m.sender) + m.tlvs);
    }
    ASSERT_EQ(conn.engine.frames.size(), std::size(messages));
    for (size_t i = 0; i < std::size(messages); ++i) {
        const auto& m = messages[i];
        EXPECT_EQ(OscarConnection::payload(conn.engine, i),
                  ofr::snac(4, 0x0B, 0, ackBody(m.sender, m.ackText, m.ackSequence)))
            << i;
    }
}

// ---- own-info answers: a message is proven by the answer to the request behind it ----

// An awaited-answers list over messages known by name (the list keeps their tickets only);
// failing one makes it not open.
struct OwnInfoAnswersBench {
    CAIMOwnInfoAnswers answers{[this](const CMessageElement& m) { return !failed.contains(nameOf(m)); }};
    std::set<std::string> failed;
    std::vector<std::string> names;

    std::string nameOf(const CMessageElement& m) const { return names.at(m.getTicket() - 1); }
    // A request the server answers with 1/0F; with a name, the one behind that message.
    void ask(uint32_t requestId, const std::string& message = "") {
        EXPECT_FALSE(answers.asked(requestId).has_value());
        if (!message.empty()) {
            CContactElement to(2);
            to.setContactId("alice");
            CMessageElement m(to, "text of " + message);
            names.push_back(message);
            m.setTicket(names.size());
            answers.proves(requestId, m);
        }
    }
    std::vector<std::string> answer(uint32_t requestId) {
        std::vector<std::string> proven;
        for (const CMessageElement& m : answers.answered(requestId))
            proven.push_back(nameOf(m));
        return proven;
    }
};

TEST(OscarMessages, OwnInfoAnswersProveMessagesInTheOrderOfTheRequests) {
    constexpr uint32_t kSignOn = CAIMWriter::kSelfInfoRequestId;
    constexpr uint32_t kStatus = CAIMWriter::kStatusRequestId;
    constexpr uint32_t kUnasked = CAIMOwnInfoAnswers::kServerOwnBit | 0x0F;
    constexpr uint32_t p1 = 0x7E000001, p2 = 0x7E000002, keepAlive = 0x7E000003;
    // A step asks (with a message: the request behind it), answers (giving the messages it
    // proves), or fails a message (its send limit passed).
    enum Kind { Ask, Answer, Fail };
    struct Step {
        Kind kind;
        uint32_t id;
        std::string message;
        std::vector<std::string> proven;
    };
    const auto ask = [](uint32_t id, std::string message = "") {
        return Step{Ask, id, std::move(message), {}};
    };
    const auto answer = [](uint32_t id, std::vector<std::string> proven = {}) {
        return Step{Answer, id, "", std::move(proven)};
    };
    const auto fail = [](std::string message) { return Step{Fail, 0, std::move(message), {}}; };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"answers with id 0 answer the oldest request",
         {ask(kSignOn), answer(0), ask(p1, "m1"), ask(p2, "m2"), answer(0, {"m1"}), answer(0, {"m2"}),
          answer(0)}},
        {"a status change's answer proves no message sent after it",
         {ask(kStatus), ask(p1, "m1"), answer(0), answer(0, {"m1"})}},
        {"a keep-alive's answer proves no message sent after it",
         {ask(keepAlive), ask(p1, "m1"), answer(0), answer(0, {"m1"})}},
        {"an update marked as the server's own answers nothing",
         {ask(p1, "m1"), answer(kUnasked), answer(0, {"m1"})}},
        {"an answer with nothing awaited is an update and leaves nothing behind",
         {answer(0), ask(p1, "m1"), answer(0, {"m1"})}},
        {"an echoed id answers its request and every one before it",
         {ask(kStatus), ask(p1, "m1"), ask(p2, "m2"), answer(p2, {"m1", "m2"}), answer(kStatus), answer(0)}},
        {"an echoed status id answers the first status change awaited",
         {ask(p1, "m1"), ask(kStatus), ask(p2, "m2"), ask(kStatus), answer(p1, {"m1"}), answer(kStatus),
          answer(p2, {"m2"}), answer(kStatus), answer(0)}},
        {"a status change left unanswered by an echoing server is passed",
         {ask(kStatus), ask(p1, "m1"), answer(p1, {"m1"}), answer(0)}},
        {"an id of the server's choosing answers the oldest request",
         {ask(p1, "m1"), ask(p2, "m2"), answer(0x1234, {"m1"}), answer(0x5678, {"m2"})}},
        {"a failed message keeps its place and is not told",
         {ask(p1, "m1"), ask(p2, "m2"), fail("m1"), answer(0), answer(0, {"m2"})}},
    };
    for (const auto& c : cases) {
        OwnInfoAnswersBench bench;
        int n = 0;
        for (const Step& step : c.steps) {
            ++n;
            if (step.kind == Ask)
                bench.ask(step.id, step.message);
            else if (step.kind == Fail)
                bench.failed.insert(step.message);
            else
                EXPECT_EQ(bench.answer(step.id), step.proven) << c.what << ", step " << n;
        }
        EXPECT_EQ(bench.answers.awaited(), 0u) << c.what;
    }
}

TEST(OscarMessages, TheAwaitedAnswersAreBoundedAndKeepTheirOrder) {
    constexpr size_t kLimit = CAIMOwnInfoAnswers::kLimit;
    constexpr uint32_t kFirst = 0x7E000000;
    OwnInfoAnswersBench bench;
    for (uint32_t i = 0; i < kLimit; ++i)
        bench.ask(kFirst + i, "m" + std::to_string(i));
    EXPECT_EQ(bench.answers.messages(), kLimit);
    bench.failed.insert("m1");
    // One more request: the oldest gives its entry up and its message fails; the next one's
    // message had failed already.
    const std::optional<CMessageElement> givenUp = bench.answers.asked(CAIMWriter::kStatusRequestId);
    ASSERT_TRUE(givenUp.has_value());
    EXPECT_EQ(bench.nameOf(*givenUp), "m0");
    EXPECT_FALSE(bench.answers.asked(CAIMWriter::kStatusRequestId).has_value());
    EXPECT_EQ(bench.answers.awaited(), kLimit + 2);
    EXPECT_EQ(bench.answers.messages(), kLimit - 2) << "a failed message is let go";
    // The answers to the requests given up still come first, whatever their ids ...
    EXPECT_TRUE(bench.answer(0).empty());
    // ... unless an id names a later request: those before it are answered.
    EXPECT_EQ(bench.answer(kFirst + 3), (std::vector<std::string>{"m2", "m3"}));
    EXPECT_EQ(bench.answer(0), (std::vector<std::string>{"m4"}));
    bench.answers.clear();
    EXPECT_EQ(bench.answers.awaited(), 0u);
    EXPECT_EQ(bench.answer(0), std::vector<std::string>{});
}

TEST(OscarMessages, MessagesThatAreNotDelivered) {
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
    conn.writer.setRequestId(6);
    CContactElement to(0);
    to.setContactId("1001");
    CMessageElement message(to, "hello");
    // The cookie's halves come from the injected source.
    const std::vector<uint32_t> draws = {0x00012345, 0xFFFF7ABC};
    size_t drawn = 0;
    conn.writer.setRandomSource([&] { return draws[drawn++ % draws.size()]; });
    const uint32_t first = 0x2345, second = 0x7ABC;
    conn.writer.sendMessage(message);
    ASSERT_EQ(conn.engine.frames.size(), 1u);
    const std::string body = ofr::u32(first) + ofr::u32(second) + ofr::u16(1) + ofr::u8(4) + "1001" +
                             ofr::u16(2) + ofr::u16(21) + ofr::bytes("05 01 00 04 01 02 01 01 01 01") +
                             ofr::u16(9) + ofr::u32(0) + "hello" + ofr::bytes("00 06 00 00");
    EXPECT_EQ(conn.engine.frames[0], ofr::flap(2, 0, ofr::snac(4, 6, 7, body)));
    EXPECT_EQ(conn.writer.getMessageCookie(), second);

    // A text longer than a receiver takes whole goes out as two messages.
    CMessageElement longMessage(to, std::string(1600, 'y'));
    EXPECT_TRUE(conn.writer.sendMessage(longMessage));
    ASSERT_EQ(conn.engine.frames.size(), 3u);
    EXPECT_EQ(OscarConnection::payload(conn.engine, 1).size(), 45u + 4 + kOscarTextLimit);
    EXPECT_EQ(OscarConnection::payload(conn.engine, 2).size(), 45u + 4 + 1600 - kOscarTextLimit);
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
    for (const auto& c : both) {
        TFixedBuf8<500> out;
        htmlEscape(out, des(c.plain));
        EXPECT_EQ(str(out), c.escaped);
        TFixedBuf8<500> back;
        htmlUnescape(out, back);
        EXPECT_EQ(str(back), c.plain);
    }
    const std::pair<std::string, std::string> unescapes[] = {
        {"&gtX", ">"}, {"a &g", "a &g"}, {"&", "&"}, {"&am", "&am"}, {"&amp", "&amp"}, {"&quot;", "&quot;"}};
    for (const auto& [in, plain] : unescapes) {
        TFixedBuf8<500> out;
        htmlUnescape(des(in), out);
        EXPECT_EQ(str(out), plain) << in;
    }
    // Cut at the capacity, never inside an entity.
    TFixedBuf8<5> small;
    EXPECT_FALSE(htmlEscape(small, des("ab<cd")));
    EXPECT_EQ(str(small), "abcd");
    // ... nor inside a character.
    TFixedBuf8<4> narrow;
    EXPECT_FALSE(htmlEscape(narrow, des("ab\xC3\xA9\xC3\xBC")));
    EXPECT_EQ(str(narrow), "ab\xC3\xA9");
    TFixedBuf8<3> odd;
    EXPECT_FALSE(htmlEscape(odd, des("ab\xC3\xA9")));
    EXPECT_EQ(str(odd), "ab");
}

} // namespace
