// The request-and-response connection: the answer is what arrived before the server closed.
#include "YahooHTTPNetwork.h"
#include "YahooTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace kavio::test::yahoo;
using ::testing::Contains;
using ::testing::ElementsAre;

// Installs a factory that hands out a RecordingEngine in place of a real socket, counts each
// engine it makes and keeps the last one. On connection the class sends a fixed request, and each
// response it receives is recorded.
class TestHttp : public CYahooHTTPNetwork {
public:
    TestHttp(IYahooOwner& owner, const CTransportSettings& settings) : CYahooHTTPNetwork(&owner, settings) {
        setEngineFactory([this](CSocketObserver&) {
            ++made;
            auto e = std::make_unique<RecordingEngine>();
            engine = e.get();
            return e;
        });
    }
    std::vector<std::string> responses;
    int connects = 0;
    int made = 0;
    RecordingEngine* engine = nullptr;

protected:
    void onConnected() override {
        ++connects;
        send(des("GET / HTTP/1.0\r\n\r\n"));
    }
    void onResponse(const TDesC8& response) override { responses.push_back(response.toString()); }
};

TEST(YahooHTTPNetwork, CollectsTheAnswerUntilTheServerCloses) {
    RecordingOwner owner;
    const CTransportSettings settings(3, "insider.example", 80, "me", "pw", 1, 0, 0);
    TestHttp http(owner, settings);
    // Nothing is sent before a connection exists; the attempt is only logged.
    http.send(des("too early"));
    EXPECT_THAT(owner.logs, Contains("YahooHTTP: Not Send Command (Transport Disconnected)"));
    http.connect();
    http.MeConnected();
    EXPECT_EQ(http.engine->stream, "GET / HTTP/1.0\r\n\r\n");
    for (char c : std::string("HTTP/1.0 200 OK\r\n\r\nbody")) {
        http.meByteReceived(static_cast<uint8_t>(c));
    }
    // The server closing the connection is what turns the collected bytes into one response.
    http.ConnectionFailed(2);
    EXPECT_THAT(http.responses, ElementsAre("HTTP/1.0 200 OK\r\n\r\nbody"));
    // A failure after the end changes nothing.
    http.ConnectionFailed(4);
    EXPECT_EQ(http.responses.size(), 1u);
}

TEST(YahooHTTPNetwork, AReadErrorBeforeTheConnectionRetriesThreeTimes) {
    RecordingOwner owner;
    const CTransportSettings settings(3, "insider.example", 80, "me", "pw", 1, 0, 0);
    TestHttp http(owner, settings);
    http.connect();
    // Five read errors before any connection leave 4 engines: the first one plus three retries.
    // The fifth error makes no new engine.
    for (int i = 0; i < 5; ++i) {
        http.readError("refused", 0x2751);
    }
    EXPECT_EQ(http.made, 4);
    EXPECT_THAT(owner.logs, Contains("YahooHTTP: Socket read error\n Msg: refused\n Error Code: 0x2751"));
}

} // namespace
