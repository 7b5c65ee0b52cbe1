/*
 * Tests COrbiServerConnection against a local FakeMsnServer on the gateway's event loop. Sinks
 * serves as both the status sink and the data sink: it counts connects and losses and collects the
 * bytes it receives one at a time. connect() starts the connection, write() sends on it, and the
 * tests pump the loop until the fake server or the sinks show the effect.
 */
#include "OrbiServerConnection.h"
#include "EventLoop.h"
#include "FakeMsnServer.h"
#include "OrbiListener.h"
#include "ServeUntil.h"
#include "TempDir.h"
#include "TransportManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

struct Sinks : IOrbiStatusSink, IOrbiDataSink {
    void connected() override { ++connects; }
    void connectionLost() override { ++losses; }
    void byteReceived(uint8_t byte) override { bytes += static_cast<char>(byte); }
    int connects = 0;
    int losses = 0;
    std::string bytes;
};

class OrbiServerConnectionTest : public ::testing::Test {
protected:
    template <class Pred>
    bool pumpUntil(Pred pred) {
        return kavio::test::serveUntil([&] { loop.processEvents(5); }, pred);
    }

    kavio::test::TempDir dir;
    win32::EventLoop loop;
    COrbiListener listener{nullptr, 0};
    CTransportManager manager{&listener, CTransportFactory{}};
    Sinks sinks;
};

} // namespace

// Built without a host and port, the connection fails connect() at once and calls neither sink.
TEST_F(OrbiServerConnectionTest, WithoutAHostNothingIsConnected) {
    COrbiServerConnection connection(sinks, sinks, &manager);
    EXPECT_FALSE(connection.connect());
    EXPECT_TRUE(connection.isClosed());
    EXPECT_EQ(sinks.connects + sinks.losses, 0);
}

TEST_F(OrbiServerConnectionTest, PassesTheBytesOnAndReportsTheEndOnce) {
    kavio::test::msn::FakeMsnServer server;
    server.start();
    COrbiServerConnection connection(u"127.0.0.1", static_cast<uint32_t>(server.port()), sinks, sinks,
                                     &manager);
    ASSERT_TRUE(connection.connect());
    ASSERT_TRUE(pumpUntil([&] { return sinks.connects == 1 && server.openConnections() == 1; }));
    EXPECT_FALSE(connection.isClosed());

    connection.write(TDes8("PNG\r\n"));
    ASSERT_TRUE(pumpUntil([&] { return !server.received().empty(); }));
    EXPECT_EQ(server.received()[0].line(), "PNG");

    server.push("hello");
    ASSERT_TRUE(pumpUntil([&] { return sinks.bytes == "hello"; }));
    server.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return sinks.losses == 1; }));
    // A failure reported after the server has already closed adds no second loss, and the
    // connection stays closed.
    connection.ConnectionFailed(4);
    EXPECT_EQ(sinks.losses, 1);
    EXPECT_TRUE(connection.isClosed());
}
