/*
 * Tests an HTTP client's response parser, its header store, chunked logging and retry bookkeeping,
 * all without a network. ProbeClient overrides the client's hooks so a test can call sendRequest
 * and push reply bytes one at a time through meByteReceived. The test then calls ConnectionFailed
 * to end the exchange, and the probe records the reported responses and failures. LogRecorder
 * stands in for the event sink, so tests can check the exact log lines. A parameterised table
 * checks parseResponses on raw buffers, each with a start offset and an expected end position.
 */
#include "BaseClass.h"
#include "HTTPMessage.h"
#include "IEventSink.h"
#include "LogElement.h"
#include "OrbiHTTPClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;
using Lines = std::vector<std::pair<std::string, std::string>>;

namespace {

// Builds a TDes8 from the string's bytes and byte length, for calls that take descriptors.
TDes8 bytes(const std::string& text) {
    return TDes8(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}

// Keeps the text of every log entry.
class LogRecorder : public IEventSink {
public:
    // Only elements that are both CLogElement and flagged as Log events are kept; every other
    // event is ignored.
    void meEventReceived(CEventElement& element) override {
        if (auto* line = dynamic_cast<CLogElement*>(&element); line && element.is(TrelinkEvent::Log))
            entries.push_back(line->getText());
    }
    // Text sent straight to the sink lands in the same list, so entries keep both paths in arrival
    // order.
    void PrintLog(const std::string& text) override { entries.push_back(text); }
    // Contact lookups find nothing and added users are dropped, since these tests check only
    // logging.
    CContactElement* findContact(int, const std::string&) override { return nullptr; }
    void addOrbiUser(const CContactElement&) override {}

    std::vector<std::string> entries;
};

// Flattens the headers into name/value pairs in index order, so whole header lists compare with ==
// or ElementsAre.
Lines linesOf(const CHTTPMessage& m) {
    Lines out;
    for (int i = 0; i < m.getCount(); ++i)
        out.emplace_back(m.getHeaderName(i).toString(), m.getHeaderValue(i).toString());
    return out;
}

// A client without a worker: its requests go nowhere and the test plays the worker's part.
class ProbeClient : public COrbiHTTPClient {
public:
    explicit ProbeClient(IEventSink* sink = nullptr) : COrbiHTTPClient(sink) {}

    // Sends each character as one byte through meByteReceived, so the client's buffering sees the
    // reply arrive byte by byte.
    void feed(const std::string& reply) {
        for (char c : reply)
            meByteReceived(static_cast<uint8_t>(c));
    }

    // Gets one entry per responseReceived call, holding the headers as they stood at that call.
    std::vector<Lines> responses;
    int failures = 0;
    // Returned by getRequestHeaders; setting it false makes building the request fail.
    bool headersBuildable = true;

protected:
    void getObjectPath(TDes8& path) override { path.Copy(TDes8("/p")); }
    bool getRequestHeaders(std::string& headers) override {
        headers = "X: y\r\n";
        return headersBuildable;
    }
    // Copies the current headers at each callback, so each reply's headers stay separate in
    // responses.
    void responseReceived() override { responses.push_back(linesOf(getResponse())); }
    void requestFailed() override { ++failures; }
};

// One table row: the reply text given to parseResponses from start, the position it should return
// (-1 when the text is not HTTP), and the headers expected in order.
struct ParseCase {
    const char* what;
    std::string reply;
    int start;
    int position; // -2: the reply's length
    Lines lines;
};

// gtest uses PrintTo to name a failing parameter; printing only the description keeps long replies
// out of the output.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.what;
}

class ParseResponses : public ::testing::TestWithParam<ParseCase> {};

} // namespace

TEST_P(ParseResponses, SplitsEachLineAtItsFirstColon) {
    const ParseCase& c = GetParam();
    ProbeClient client;
    const TDes8 buffer = bytes(c.reply);
    // The result is the offset just past the parsed reply, or -1 when the text at start is not an
    // HTTP reply.
    const int position = client.parseResponses(buffer, c.start);
    EXPECT_EQ(position, c.position == -2 ? static_cast<int>(c.reply.size()) : c.position);
    EXPECT_EQ(linesOf(client.getResponse()), c.lines);
}

// The first reply is 53 bytes (20 for the status line, 31 for the Location line, 2 for the blank
// line), so the second one starts at offset 53.
const std::string kTwoReplies = "HTTP/1.1 302 Found\r\nLocation: https://b.example/x\r\n\r\n"
                                "HTTP/1.1 200 OK\r\nA: b\r\n\r\n";

// Leading blanks and line ends are skipped, and a non-HTTP status line gives -1. A line is split
// at its first colon only, and spaces or tabs after that colon are dropped. A line without a colon
// is skipped. Names are cut to 300 bytes and values to 500.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseResponses,
    ::testing::Values(
        ParseCase{"one line", "HTTP/1.1 200 OK\r\nA: b\r\n\r\n", 0, -2, {{"A", "b"}}},
        ParseCase{"status line only", "HTTP/1.1 200 OK\r\n\r\n", 0, -2, {}},
        ParseCase{"blanks and line ends before the reply",
                  "\r\n  HTTP/1.1 200 OK\r\nA: b\r\n\r\n",
                  0,
                  -2,
                  {{"A", "b"}}},
        ParseCase{"not HTTP", "FTP/1.1 200 OK\r\nA: b\r\n\r\n", 0, -1, {}},
        ParseCase{"too short to be HTTP", "\r\nHTT", 0, -1, {}},
        ParseCase{"line without a colon is skipped",
                  "HTTP/1.1 200 OK\r\nJunk line\r\nA: b\r\n\r\n",
                  0,
                  -2,
                  {{"A", "b"}}},
        ParseCase{"no blank after the colon ends at its own line",
                  "HTTP/1.1 200 OK\r\nX:y\r\nA: b\r\n\r\n",
                  0,
                  -2,
                  {{"X", "y"}, {"A", "b"}}},
        ParseCase{"value keeps its later colons",
                  "HTTP/1.1 302 Found\r\nLocation: https://h.example:443/p\r\n\r\n",
                  0,
                  -2,
                  {{"Location", "https://h.example:443/p"}}},
        ParseCase{"bare LF line ends", "HTTP/1.1 200 OK\nA: b\nC:\t d\n\n", 0, -2, {{"A", "b"}, {"C", "d"}}},
        ParseCase{"empty value", "HTTP/1.1 200 OK\r\nA:\r\n\r\n", 0, -2, {{"A", ""}}},
        ParseCase{
            "no empty line at the end", "HTTP/1.1 200 OK\r\nA: b\r\nC: d", 0, -2, {{"A", "b"}, {"C", "d"}}},
        ParseCase{"name over 300 and value over 500 are cut",
                  "HTTP/1.1 200 OK\r\n" + std::string(301, 'n') + ": " + std::string(501, 'v') + "\r\n\r\n",
                  0,
                  -2,
                  {{std::string(300, 'n'), std::string(500, 'v')}}},
        ParseCase{"first of two replies", kTwoReplies, 0, 53, {{"Location", "https://b.example/x"}}},
        ParseCase{"second of two replies", kTwoReplies, 53, -2, {{"A", "b"}}}));

// findHeader needs the whole name with the same letter case and returns -1 otherwise.
// getHeaderValue(-1) gives an empty value, and Clear drops committed headers.
TEST(HTTPMessage, FindHeaderCountsLetterCase) {
    CHTTPMessage m;
    const std::string name = "Location";
    m.setName(reinterpret_cast<const uint8_t*>(name.data()), static_cast<int>(name.size()));
    m.setValue(reinterpret_cast<const uint8_t*>("x"), 1);
    m.commit();
    EXPECT_EQ(m.findHeader(TDes8("Location")), 0);
    EXPECT_EQ(m.findHeader(TDes8("location")), -1);
    EXPECT_EQ(m.findHeader(TDes8("Locatio")), -1);
    EXPECT_EQ(m.getHeaderValue(-1).Length(), 0);
    m.Clear();
    EXPECT_EQ(m.findHeader(TDes8("Location")), -1);
}

// printLog logs 1500-byte pieces as separate entries: 3200 gives 1500, 1500, 200, and 1501 leaves
// a 1-byte tail. Cycling a to z makes any lost or reordered byte show up when the pieces are
// joined.
TEST(BaseClass, PrintLogSendsPiecesOfAtMost1500Bytes) {
    struct Case {
        size_t length;
        std::vector<size_t> pieces;
    };
    for (const Case& c :
         {Case{3200, {1500, 1500, 200}}, Case{1500, {1500}}, Case{1501, {1500, 1}}, Case{7, {7}}}) {
        SCOPED_TRACE(c.length);
        LogRecorder log;
        {
            // The inner scope destroys base before the last check, so its closing log line comes
            // after all the pieces.
            CBaseClass base(&log);
            std::string text;
            for (size_t i = 0; i < c.length; ++i)
                text += static_cast<char>('a' + i % 26);
            base.printLog(text);
            std::string joined;
            std::vector<size_t> sizes;
            for (const std::string& e : log.entries) {
                sizes.push_back(e.size());
                joined += e;
            }
            EXPECT_EQ(sizes, c.pieces);
            EXPECT_EQ(joined, text);
        }
        EXPECT_EQ(log.entries.back(), "CBaseClass: Closed");
    }
}

// findFrom returns the first match at or after start, or -1; from 5 only "c" is left.
// copyRange(dest, from, to, src) replaces dest with src[from, to), clipped to src's length and
// dest's capacity, and gives nothing when to is below from.
TEST(BaseClass, DescriptorHelpers) {
    const TDes8 text("abcabc");
    EXPECT_EQ(CBaseClass::findFrom(TDes8("bc"), 0, text), 1);
    EXPECT_EQ(CBaseClass::findFrom(TDes8("bc"), 2, text), 4);
    EXPECT_EQ(CBaseClass::findFrom(TDes8("x"), 0, text), -1);
    EXPECT_EQ(CBaseClass::findFrom(TDes8("bc"), 5, text), -1);

    TFixedBuf8<3> small;
    CBaseClass::copyRange(small, 1, 6, text);
    EXPECT_EQ(small.toString(), "bca");
    TFixedBuf8<10> dest;
    CBaseClass::copyRange(dest, 4, 99, text);
    EXPECT_EQ(dest.toString(), "bc");
    CBaseClass::copyRange(dest, 5, 2, text);
    EXPECT_EQ(dest.toString(), "");
}

// sendRequest counts as attempt 1. The first two ConnectionFailed calls each log "reconnecting"
// and the new attempt number. The third reaches three attempts and calls requestFailed exactly
// once.
TEST(OrbiHTTPClient, ThreeSilentAttemptsThenRequestFailedOnce) {
    LogRecorder log;
    ProbeClient client(&log);
    client.sendRequest();
    EXPECT_EQ(client.getState(), COrbiHTTPClient::State::Running);
    client.ConnectionFailed(0);
    client.ConnectionFailed(0);
    EXPECT_EQ(client.failures, 0);
    client.ConnectionFailed(0);
    EXPECT_EQ(client.failures, 1);
    EXPECT_EQ(client.getAttempts(), 3);
    EXPECT_THAT(log.entries,
                ElementsAre("COrbiHTTPClient: reconnecting", "2", "COrbiHTTPClient: reconnecting", "3"));
}

// The second request's reply must be parsed as its own, so responses[1] holds "second" and not the
// first reply again.
TEST(OrbiHTTPClient, EachRequestParsesOnlyItsOwnReply) {
    ProbeClient client;
    client.sendRequest();
    client.feed("HTTP/1.1 200 OK\r\nA: first\r\n\r\n");
    client.ConnectionFailed(0);
    client.sendRequest();
    client.feed("HTTP/1.1 200 OK\r\nA: second\r\n\r\n");
    client.ConnectionFailed(0);
    ASSERT_EQ(client.responses.size(), 2u);
    EXPECT_THAT(client.responses[1], ElementsAre(Pair("A", "second")));
}

// Both replies arrive in one stream with a trailing line end, and responseReceived is called for
// each, in order.
TEST(OrbiHTTPClient, TwoRepliesInOneBufferGoToTheSubclassInOrder) {
    ProbeClient client;
    client.sendRequest();
    client.feed(kTwoReplies + "\r\n");
    client.ConnectionFailed(0);
    ASSERT_EQ(client.responses.size(), 2u);
    EXPECT_THAT(client.responses[0], ElementsAre(Pair("Location", "https://b.example/x")));
    EXPECT_THAT(client.responses[1], ElementsAre(Pair("A", "b")));
}

// Once any bytes have arrived, even non-HTTP ones, a lost connection is not retried: there is no
// response, no failure and still one attempt.
TEST(OrbiHTTPClient, AReplyIsNeverRetried) {
    ProbeClient client;
    client.sendRequest();
    client.feed("garbage");
    client.ConnectionFailed(0);
    EXPECT_THAT(client.responses, IsEmpty());
    EXPECT_EQ(client.failures, 0);
    EXPECT_EQ(client.getAttempts(), 1);
}

// When getRequestHeaders returns false, requestFailed is called inside sendRequest and the client
// does not stay Running.
TEST(OrbiHTTPClient, HeadersThatCannotBeBuiltFailTheRequestAtOnce) {
    ProbeClient client;
    client.headersBuildable = false;
    client.sendRequest();
    EXPECT_EQ(client.failures, 1);
    EXPECT_NE(client.getState(), COrbiHTTPClient::State::Running);
}

// A 3000-byte value overflows the receive buffer, which is logged once rather than for every byte
// that does not fit.
TEST(OrbiHTTPClient, AnOverfullReplyIsCutWithOneLogLine) {
    LogRecorder log;
    ProbeClient client(&log);
    client.sendRequest();
    client.feed("HTTP/1.1 200 OK\r\nA: " + std::string(3000, 'v') + "\r\n\r\n");
    int full = 0;
    for (const std::string& e : log.entries)
        full += e == "COrbiHTTPClient: ReceivedData is Full";
    EXPECT_EQ(full, 1);
}

// The hidden name is matched regardless of letter case. The reply dump shows asterisks in place of
// its value, while the parsed response is still delivered.
TEST(OrbiHTTPClient, TheReplyDumpMasksHiddenHeaders) {
    LogRecorder log;
    ProbeClient client(&log);
    client.hideHeaderInLog("Authentication-Info");
    client.sendRequest();
    client.feed("HTTP/1.1 200 OK\r\nauthentication-info: Passport1.4 from-PP='t=SECRET'\r\nA: b\r\n\r\n");
    client.ConnectionFailed(0);
    ASSERT_EQ(client.responses.size(), 1u);
    std::string all;
    for (const std::string& e : log.entries)
        all += e;
    EXPECT_THAT(all, HasSubstr("Receive Data:"));
    EXPECT_THAT(all, HasSubstr("authentication-info: ********\r\nA: b\r\n"));
    EXPECT_THAT(all, Not(HasSubstr("SECRET")));
}
