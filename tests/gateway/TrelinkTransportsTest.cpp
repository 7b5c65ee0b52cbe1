// What every transport shares, driven through the exported functions over ICQ, AIM, MSN and Yahoo
// against their fake servers on loopback: presence, the supervision of lost, stalled and refused
// connections, and the refusal of an empty text. Each server speaks through the test's own coder;
// the library runs on this thread's loop, whose clock moves only when a test advances it.
#include "trelink.h"

#include "ClosingServer.h"
#include "EventLoop.h"
#include "FakeMsnService.h"
#include "FakeOscarScripts.h"
#include "FakeYahooServer.h"
#include "GatewayFakes.h"
#include "GatewayHost.h"
#include "GatewaySockets.h"
#include "LoopbackListener.h"
#include "LoopbackRelay.h"
#include "MsnTestTransports.h"
#include "PassportHosts.h"
#include "ServeUntil.h"
#include "SilentServer.h"
#include "StallWatch.h"
#include "StaticResolver.h"
#include "TempDir.h"
#include "TrelinkPump.h"
#include "VirtualClock.h"
#include "YahooChallenge.h"
#include "YmsgPackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ofr = kavio::test::oscar;
namespace fms = kavio::test::msn;
namespace ymsg = kavio::test::ymsg;

std::string num(int64_t n) {
    return std::to_string(n);
}

// A loopback port that takes no connection.
int closedPort() {
    const kavio::test::LoopbackListener listener;
    return listener.port();
}

// ---- the services ----

// One network's servers, and what the tests ask of them. Contacts are named as the host knows
// them: the buddy the tests watch and the marker that keeps time are on the list, the stranger is
// not.
class Service {
public:
    virtual ~Service() = default;
    virtual uint32_t id() const = 0;
    virtual std::string login() const = 0;
    virtual std::string password() const = 0;
    virtual int port() const = 0;
    virtual std::string buddy() const = 0;
    virtual std::string marker() const = 0;
    virtual std::string stranger() const = 0;
    // Scripts and starts the servers, which answer the login with a refusal when asked to.
    virtual void serve(bool refuseLogin) = 0;
    // As serve, with the server of the session behind the relay; the port the transport starts at.
    virtual int serveThrough(kavio::test::LoopbackRelay& relay) = 0;
    // As serve, but the servers stop before the last step of the sign-on: after the main session's
    // hello (OSCAR), before the answer to the own status (MSN), after the first part of the list
    // (Yahoo). The transport has said connected by then.
    virtual void serveQuietBeforeLastStep() = 0;
    // The server of the session stops answering (and reading) without closing the connection.
    virtual void stopAnswering() = 0;
    // No answer of the server's comes whole any more, while what the test pushes still comes:
    // behind a unit left open, the server stops reading (OSCAR, Yahoo), or its answers land
    // inside that unit (MSN, whose server pushes nothing once it stops answering).
    virtual void stopAnsweringButPush() { stopAnswering(); }
    // How often the transport sends a keep-alive.
    virtual uint64_t keepAlivePaceMs() const { return 180000; }
    // Bytes a second each way of a link over which the sign-on takes more than a minute.
    virtual int slowSignOnRate() const { return 10; }
    // A message counts as written only once the server has shown that it read it: false where the
    // protocol has nothing the server answers behind a message.
    virtual bool showsMessagesRead() const { return true; }
    // The sign-on has gone through the given number of times.
    virtual bool signedOn(int times) const = 0;
    // The server saying that the contact (any id) is online or offline.
    virtual std::string presence(const std::string& who, bool online) const = 0;
    // The first bytes of a unit of the protocol that announces many more.
    virtual std::string cutUnit() const = 0;
    virtual void pushBytes(const std::string& bytes) = 0;
    // Everything pushed so far has been written to the connection.
    virtual bool pushesWritten() const = 0;
    // The server ends the connection the transport is on.
    virtual void dropClient() = 0;
    // The servers the transport connects to first refuse every client while on.
    virtual void refuseClients(bool on) = 0;
    // Connections the first server has served.
    virtual int connections() const = 0;
    // Messages with the text that the server got for the contact.
    virtual int messagesTo(const std::string& who, const std::string& text) const = 0;
    // The transport closes the connection itself on a refused login, before the server can.
    virtual bool closesOnRefusal() const { return false; }
    // The server has answered every step of the sign-on, so bytes pushed now come whole between
    // its answers.
    virtual bool signOnAnswered() const { return true; }

    const std::vector<std::string>* calls = nullptr;

protected:
    size_t count(const std::string& call) const {
        return static_cast<size_t>(std::count(calls->begin(), calls->end(), call));
    }
};

class OscarService : public Service {
public:
    explicit OscarService(bool icq) : icq_(icq) {}
    uint32_t id() const override { return icq_ ? 0 : 2; }
    std::string login() const override { return icq_ ? "123456" : "myscreen"; }
    std::string password() const override { return "Pa55w0rd-x9"; }
    int port() const override { return loginServer_.port(); }
    std::string buddy() const override { return icq_ ? "1001" : "alice"; }
    std::string marker() const override { return icq_ ? "1002" : "bob"; }
    std::string stranger() const override { return icq_ ? "7777" : "stranger"; }

    void serve(bool refuseLogin) override { serveWithBosAt(refuseLogin, bos_.port()); }
    int serveThrough(kavio::test::LoopbackRelay& relay) override {
        relay.forwardTo(bos_.port());
        serveWithBosAt(false, relay.port());
        return port();
    }
    void serveQuietBeforeLastStep() override {
        // The main session's server says hello and then nothing.
        scriptLogin(bos_.port());
        bos_.onConnect({{1, ofr::u32(1)}});
        loginServer_.start();
        bos_.start();
    }
    void stopAnswering() override { bos_.stopReading(); }
    uint64_t keepAlivePaceMs() const override { return 60000; }
    void serveWithBosAt(bool refuseLogin, int bosPort) {
        if (refuseLogin)
            ofr::scriptLoginRefused(loginServer_, static_cast<int>(id()));
        else
            scriptLogin(bosPort);
        ofr::scriptBos(bos_,
                       {ofr::rosterReply({ofr::rosterItem("Friends", 3, 0, 1),
                                          ofr::rosterItem(buddy(), 3, 7, 0, ofr::tlv(0x131, "Buddy One")),
                                          ofr::rosterItem(marker(), 3, 8, 0, ofr::tlv(0x131, "Marker"))},
                                         0x3DFC5381)},
                       {}, ofr::MessageOfTheDay::After);
        loginServer_.start();
        bos_.start();
    }
    bool signedOn(int times) const override {
        // The idle time closes the sign-on.
        const auto frames = bos_.received();
        const auto idle = std::count_if(frames.begin(), frames.end(), [](const ofr::Flap& f) {
            const auto s = f.channel == 2 ? ofr::parseSnac(f.payload) : std::nullopt;
            return s && s->family == 1 && s->subtype == 0x11;
        });
        return count("transportConnected " + num(id())) >= static_cast<size_t>(times) && idle >= 2 * times;
    }
    std::string presence(const std::string& who, bool online) const override {
        return ofr::flap(2, 0x7000, online ? ofr::buddyArrived(who, 0x0000) : ofr::buddyDeparted(who));
    }
    std::string cutUnit() const override {
        // A frame of 1,000 bytes, of which ten come.
        return ofr::u8(0x2A) + ofr::u8(2) + ofr::u16(0x7000) + ofr::u16(1000) +
               ofr::snac(0x03, 0x0B, 0).substr(0, 10);
    }
    void scriptLogin(int bosPort) {
        const std::string bos = "127.0.0.1:" + num(bosPort);
        if (icq_)
            ofr::scriptIcqLogin(loginServer_, bos, std::string(256, '\x5A'));
        else
            ofr::scriptAimLogin(loginServer_, "4711", bos, std::string(256, '\x5A'));
    }
    void pushBytes(const std::string& bytes) override { bos_.pushBytes(bytes); }
    bool pushesWritten() const override { return bos_.pushesWritten(); }
    void dropClient() override {
        loginServer_.closeClient();
        bos_.closeClient();
    }
    void refuseClients(bool on) override { loginServer_.refuseClients(on); }
    int connections() const override { return loginServer_.connections(); }
    int messagesTo(const std::string& who, const std::string& text) const override {
        int n = 0;
        for (const ofr::Flap& f : bos_.received()) {
            const auto s = f.channel == 2 ? ofr::parseSnac(f.payload) : std::nullopt;
            const auto sent =
                s && s->family == 4 && s->subtype == 6 ? ofr::sentChannel1Text(*s) : std::nullopt;
            if (sent && sent->recipient == who && ofr::readable(*sent).find(text) != std::string::npos)
                ++n;
        }
        return n;
    }

private:
    bool icq_;
    ofr::FakeOscarServer loginServer_;
    ofr::FakeOscarServer bos_;
};

class MsnService : public Service {
public:
    uint32_t id() const override { return 1; }
    std::string login() const override { return service_->account.login; }
    std::string password() const override { return service_->account.password; }
    int port() const override { return service_->dispatch.port(); }
    std::string buddy() const override { return "bob@example.com"; }
    std::string marker() const override { return "dave@example.com"; }
    std::string stranger() const override { return "eve@example.com"; }

    void serve(bool refuseLogin) override {
        fms::MsnAccount account = listedAccount();
        account.refuseLogin = refuseLogin;
        serveAccount(std::move(account));
    }
    int serveThrough(kavio::test::LoopbackRelay& relay) override {
        fms::MsnAccount account = listedAccount();
        account.notificationAddress = "127.0.0.1:" + num(relay.port());
        serveAccount(std::move(account));
        relay.forwardTo(service_->notification.port());
        return port();
    }
    void serveQuietBeforeLastStep() override {
        fms::MsnAccount account = listedAccount();
        account.answerStatus = false;
        serveAccount(std::move(account));
    }
    void stopAnswering() override { service_->notification.stopAnswering(); }
    // A QNG (8 bytes) at each keep-alive fills the open message's 990 missing bytes far too
    // slowly to finish it.
    void stopAnsweringButPush() override {}
    bool signedOn(int times) const override {
        // The own status closes the sign-on.
        const auto chg = service_->notification.commands("CHG");
        return count("transportConnected 1") >= static_cast<size_t>(times) &&
               chg.size() >= static_cast<size_t>(times);
    }
    std::string presence(const std::string& who, bool online) const override {
        return online ? fms::msnLine({"NLN", "NLN", who, "Nick", "0"}) : fms::msnLine({"FLN", who});
    }
    std::string cutUnit() const override {
        // A message of 1,000 bytes, of which ten come.
        return fms::msnLine({"MSG", "Hotmail", "Hotmail", "1000"}) + "MIME-Versi";
    }
    void pushBytes(const std::string& bytes) override { service_->notification.push(bytes); }
    bool pushesWritten() const override { return service_->notification.pushesWritten(); }
    void dropClient() override { service_->notification.closeClient(); }
    void refuseClients(bool on) override { service_->dispatch.refuseClients(on); }
    int connections() const override { return service_->dispatch.connections(); }
    int messagesTo(const std::string& who, const std::string& text) const override {
        // The switchboard brings in the one contact of the account.
        if (who != service_->account.contact)
            return 0;
        const auto sent = service_->switchboard.commands("MSG");
        return static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](const auto& m) {
            return m.payload.find(text) != std::string::npos;
        }));
    }
    bool closesOnRefusal() const override { return true; }
    // The challenge after the first own status is the last step; its answer follows the client's.
    bool signOnAnswered() const override { return !service_->notification.commands("QRY").empty(); }

private:
    static fms::MsnAccount listedAccount() {
        fms::MsnAccount account;
        account.contacts = {"bob@example.com Bob%20B 11 1", "dave@example.com Dave 11 1",
                            "carol@example.com Carol 8"};
        account.online.clear();
        return account;
    }
    void serveAccount(fms::MsnAccount account) {
        service_ = std::make_unique<fms::FakeMsnService>(std::move(account),
                                                         std::string(passport::kGeneralLoginHost));
        msnTestPassportRoute() = {service_->caPem(), {service_->passportConnectTo()}};
    }

    std::unique_ptr<fms::FakeMsnService> service_;
};

class YahooService : public Service {
public:
    // Nothing a Yahoo server answers follows a message in order.
    bool showsMessagesRead() const override { return false; }
    static constexpr uint32_t kSession = 0x1234ABCD;
    static constexpr std::array<uint8_t, 4> kKey{0x31, 0x07, 0xC4, 0x9E};

    uint32_t id() const override { return 3; }
    std::string login() const override { return "MyYahooName"; }
    std::string password() const override { return "secret"; }
    int port() const override { return server_.port(); }
    std::string buddy() const override { return "alice"; }
    std::string marker() const override { return "carol"; }
    std::string stranger() const override { return "stranger"; }

    void serve(bool refuseLogin) override {
        server_.onService(
            76, [](const ymsg::Packet&) { return std::vector<std::string>{ymsg::packet(76, 1, 0, "")}; });
        server_.onService(87, [](const ymsg::Packet& p) {
            const std::string challenge = kavio::test::yahoo::challengeFor(kKey, 0, 3);
            return std::vector<std::string>{ymsg::packet(
                87, 1, kSession, {{"1", ymsg::values(p, "1").at(0)}, {"94", challenge}, {"13", "2"}})};
        });
        const std::string me = login();
        server_.onService(84, [refuseLogin, quiet = quietBeforeLastStep_, me](const ymsg::Packet&) {
            // A refused answer: the server closes the connection behind it.
            if (refuseLogin)
                return std::vector<std::string>{ymsg::packet(84, 0xFFFFFFFF, kSession, {{"66", "13"}})};
            // The first part of the list, with more announced that never comes.
            if (quiet)
                return std::vector<std::string>{
                    ymsg::packet(85, kListContinued, kSession, {{"87", "Friends:alice,bob\n"}})};
            return std::vector<std::string>{ymsg::packet(
                85, 0, kSession,
                {{"87", "Friends:alice,bob,carol\n"}, {"88", ""}, {"89", me}, {"3", me}, {"90", "1"}})};
        });
        server_.start();
    }
    int serveThrough(kavio::test::LoopbackRelay& relay) override {
        relay.forwardTo(server_.port());
        serve(false);
        return relay.port();
    }
    void serveQuietBeforeLastStep() override {
        quietBeforeLastStep_ = true;
        serve(false);
    }
    // Its whole sign-on is some 450 bytes.
    int slowSignOnRate() const override { return 5; }
    void stopAnswering() override { server_.stopReading(); }
    // The list closes the sign-on and brings the connected notice; a restart after a loss does not
    // tell the contacts it already told.
    bool signedOn(int times) const override {
        return count("transportConnected 3") >= static_cast<size_t>(times) &&
               count("contactAdded 3 carol carol 0") + count("contactAdded 3 carol carol 1") >= 1;
    }
    std::string presence(const std::string& who, bool online) const override {
        return online ? ymsg::packet(1, 0, kSession,
                                     {{"7", who}, {"10", "0"}, {"11", "0"}, {"17", "0"}, {"13", "1"}})
                      : ymsg::packet(2, 0, kSession, {{"7", who}});
    }
    std::string cutUnit() const override {
        // A message packet of 1,000 body bytes, of which ten come.
        return ymsg::packet(6, 1, kSession, std::string(1000, 'x')).substr(0, 30);
    }
    void pushBytes(const std::string& bytes) override { server_.push({bytes}); }
    bool pushesWritten() const override { return server_.pushesWritten(); }
    void dropClient() override { server_.closeClient(); }
    void refuseClients(bool on) override { server_.refuseClients(on); }
    int connections() const override { return server_.connections(); }
    int messagesTo(const std::string& who, const std::string& text) const override {
        int n = 0;
        for (const ymsg::Packet& p : server_.received(6)) {
            if (ymsg::values(p, "5") == std::vector<std::string>{who} &&
                ymsg::values(p, "14") == std::vector<std::string>{text})
                ++n;
        }
        return n;
    }

private:
    static constexpr uint32_t kListContinued = 5;
    ymsg::FakeYahooServer server_;
    bool quietBeforeLastStep_ = false;
};

struct Network {
    const char* name;
    std::function<std::unique_ptr<Service>()> make;
};

void PrintTo(const Network& n, std::ostream* os) {
    *os << n.name;
}

const Network kIcq{"ICQ", [] { return std::make_unique<OscarService>(true); }};
const Network kAim{"AIM", [] { return std::make_unique<OscarService>(false); }};
const Network kMsn{"MSN", [] { return std::make_unique<MsnService>(); }};
const Network kYahoo{"Yahoo", [] { return std::make_unique<YahooService>(); }};

class TrelinkTransports : public ::testing::TestWithParam<Network> {
protected:
    void SetUp() override {
        gwfake::record() = &host;
        service = GetParam().make();
        service->calls = &calls;
    }
    void TearDown() override {
        dllDeinit();
        gwfake::record() = nullptr;
    }

    // Initialises the library on the first start, once the servers are up (MSN's transport takes
    // the Passport route when the library is initialised).
    // The transport connects first to port, or to the service's first server.
    uint32_t start(int attempts = 0, int port = 0, const std::string& host = "127.0.0.1") {
        EXPECT_EQ(dllInit(1, 1, &table, callbacks), 0u);
        const std::string login = service->login(), password = service->password();
        return startTransport(id(), login.c_str(), static_cast<int32_t>(login.size()), password.c_str(),
                              static_cast<int32_t>(password.size()), host.c_str(),
                              static_cast<int32_t>(host.size()), port ? port : service->port(), 1, attempts);
    }
    void signOn(int attempts = 0) {
        service->serve(false);
        ASSERT_EQ(start(attempts), 0u);
        ASSERT_TRUE(pumpUntil([&] { return service->signedOn(1); })) << ::testing::PrintToString(calls);
    }
    uint32_t id() const { return service->id(); }
    std::string status(const std::string& who, int s) const {
        return "statusChanged " + num(id()) + " " + who + " " + num(s);
    }

    template <class Pred>
    bool pumpUntil(Pred pred) {
        return kavio::test::serveUntil([] { dllProcessEvents(5); }, pred);
    }
    // Moves virtual time on in steps (100 ms unless given), serving the library at each. A timer
    // fires at the first step past its deadline.
    void advance(uint64_t ms, uint64_t step = 100) {
        for (uint64_t t = 0; t < ms; t += step) {
            clock->advance(step);
            dllProcessEvents(0);
        }
    }
    void presence(const std::string& who, bool online) { service->pushBytes(service->presence(who, online)); }
    // Everything the server sent before has been handled: the marker, on the list, comes online or
    // goes offline, and the host hears of it. What follows is sent in the same write.
    void syncWithServer(const std::string& behind = {}) {
        markerOnline = !markerOnline;
        const std::string heard = status(service->marker(), markerOnline ? 1 : 0);
        const size_t before = count(heard);
        service->pushBytes(service->presence(service->marker(), markerOnline) + behind);
        ASSERT_TRUE(pumpUntil([&] { return count(heard) > before; }));
    }
    // A unit cut short, then a byte every ten seconds for three minutes: a link that still carries
    // is alive. Once the bytes stop, the connection ends as lost a minute after the latest.
    void expectCutUnitEndsTheConnection() {
        // Nothing of the sign-on follows the cut unit: its bytes would be read into it.
        ASSERT_TRUE(pumpUntil([&] { return service->signOnAnswered(); }));
        syncWithServer();
        // The marker's presence comes in the same write, so the cut unit is there once it is heard.
        syncWithServer(service->cutUnit());
        constexpr uint64_t kTrickleMs = 10000;
        constexpr uint64_t kLimitMs = 60000;
        for (uint64_t t = 0; t < 3 * kLimitMs; t += kTrickleMs) {
            advance(kTrickleMs);
            service->pushBytes("x");
            // Written before the clock moves on, ten seconds of virtual time before the next one.
            ASSERT_TRUE(pumpUntil([&] { return service->pushesWritten(); }));
        }
        EXPECT_EQ(isTransportStarted(id()), 1u) << orbiLog();
        const uint64_t last = clock->tickMs();
        while (isTransportStarted(id()) == 1 && clock->tickMs() - last < 3 * kLimitMs)
            advance(100);
        const uint64_t lostAfter = clock->tickMs() - last;
        EXPECT_GE(lostAfter, kLimitMs) << "not before a minute";
        EXPECT_LE(lostAfter, kLimitMs + 1100) << orbiLog() << "a minute from the latest byte";
        EXPECT_TRUE(pumpUntil([&] { return count("notice " + num(id()) + " 7") == 1; }));
        EXPECT_EQ(isTransportStarted(id()), 0u);
    }
    // The attempt begun then ends at the sign-on deadline: the host hears that the server does not
    // answer, then of the loss.
    void expectSignOnEndsAtItsDeadline(uint64_t begun, size_t endedBefore = 0) {
        const std::string unanswered = "notice " + num(id()) + " 9";
        const std::string lost = "notice " + num(id()) + " 7";
        while (count(unanswered) == endedBefore && clock->tickMs() - begun < 2 * TRELINK_SIGN_ON_LIMIT_MS) {
            // What the transport wrote counts as leaving until the server's kernel has acknowledged
            // it, in real time: virtual time must not outrun that.
            ASSERT_TRUE(pumpUntil([] { return gwfake::sentAcknowledged(); }));
            advance(100);
        }
        const uint64_t endedAfter = clock->tickMs() - begun;
        EXPECT_GE(endedAfter, TRELINK_SIGN_ON_LIMIT_MS) << orbiLog();
        // Counted from when the last bytes written had left, which the socket's watch sees at its
        // next look, a second on at most; the manager looks every 2 s.
        EXPECT_LE(endedAfter, TRELINK_SIGN_ON_LIMIT_MS + 3100u);
        expectToldBefore(unanswered, lost);
        EXPECT_EQ(isTransportStarted(id()), 0u);
    }
    // The host heard first, then then.
    void expectToldBefore(const std::string& first, const std::string& then) {
        const auto told = std::find(calls.begin(), calls.end(), first);
        ASSERT_NE(told, calls.end()) << ::testing::PrintToString(calls);
        EXPECT_NE(std::find(told, calls.end(), then), calls.end()) << ::testing::PrintToString(calls);
    }
    // The library starts the transport again once the first back-off is over.
    void expectRestartAfterTheFirstBackOff() {
        const uint64_t lostAt = clock->tickMs();
        while (isTransportStarted(id()) == 0 && clock->tickMs() - lostAt < TRELINK_FIRST_RETRY_MS + 2100u)
            advance(100);
        EXPECT_EQ(isTransportStarted(id()), 1u);
    }
    // With keep-alives on, the session goes quiet at a unit boundary: it ends as gone quiet within
    // the keep-alive pace and a minute, the host hearing why and then of the loss, and the
    // transport signs on again.
    void expectQuietSessionEndsAndSignsOnAgain(const std::function<void()>& goQuiet) {
        ASSERT_EQ(keepAlive(1), 0u);
        ASSERT_TRUE(pumpUntil([&] { return service->signOnAnswered(); }));
        syncWithServer();
        goQuiet();
        const uint64_t begun = clock->tickMs();
        const uint64_t limit = service->keepAlivePaceMs() + CStallWatch::kStallLimitMs;
        // Fine steps: the keep-alive pace counts the supervision's 2 s expiries, each of which
        // would otherwise come up to a whole step late.
        while (isTransportStarted(id()) == 1 && clock->tickMs() - begun < 2 * limit) {
            // The keep-alive counts from when the server's kernel has acknowledged it, in real
            // time: the watch looks once a second, and virtual time must not outrun that.
            if (clock->tickMs() % 1000 == 0) {
                ASSERT_TRUE(pumpUntil([&] { return gwfake::sentAcknowledged(); }));
            }
            advance(20, 20);
        }
        EXPECT_LE(clock->tickMs() - begun, limit + 3000) << orbiLog();
        const std::string lost = "notice " + num(id()) + " 7";
        ASSERT_TRUE(pumpUntil([&] { return count(lost) == 1; })) << ::testing::PrintToString(calls);
        expectToldBefore("notice " + num(id()) + " 12", lost);
        expectRestartAfterTheFirstBackOff();
        EXPECT_TRUE(pumpUntil([&] { return service->signedOn(2); })) << ::testing::PrintToString(calls);
    }
    std::string orbiLog() const { return kavio::test::readFile(dir.file("orbi.log")); }
    size_t count(const std::string& call) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    size_t countStarting(const std::string& prefix) const {
        return static_cast<size_t>(std::count_if(
            calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    kavio::test::TempDir dir;
    kavio::test::InFolder in{dir.path()};
    std::shared_ptr<win32::VirtualClock> clock = std::make_shared<win32::VirtualClock>();
    win32::EventLoop loop{clock, std::make_shared<win32::StaticResolver>()};
    gwfake::HostRecord host;
    std::vector<std::string>& calls = host.calls;
    HostCallbackTable table = gwfake::recordingTable();
    int32_t callbacks = 11;
    std::unique_ptr<Service> service;
    bool markerOnline = false;
};

} // namespace

// Turning a network off and on again in the same process brings its contacts' presence back.
TEST_P(TrelinkTransports, AStopAndStartBringsPresenceBack) {
    signOn();
    presence(service->buddy(), true);
    ASSERT_TRUE(pumpUntil([&] { return count(status(service->buddy(), 1)) == 1; }));

    ASSERT_EQ(stopTransport(id()), 0u);
    ASSERT_TRUE(pumpUntil([&] { return count("transportDisconnected " + num(id())) == 1; }));
    ASSERT_EQ(start(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->signedOn(2); })) << ::testing::PrintToString(calls);
    presence(service->buddy(), true);
    EXPECT_TRUE(pumpUntil([&] { return count(status(service->buddy(), 1)) == 2; }));
    syncWithServer();
    EXPECT_EQ(count(status(service->buddy(), 0)), 0u);
}

// The host hears a status only of a contact on its list, and only when it changes: no offline for
// a contact it never had online, for the account itself, or for an id not on the list.
TEST_P(TrelinkTransports, NoStatusNobodyAskedFor) {
    signOn();
    presence(service->buddy(), false);
    presence(service->login(), false);
    presence(service->stranger(), true);
    presence(service->stranger(), false);
    syncWithServer();
    EXPECT_EQ(countStarting("statusChanged " + num(id()) + " " + service->buddy() + " "), 0u);
    EXPECT_EQ(countStarting("statusChanged " + num(id()) + " " + service->stranger() + " "), 0u);
    EXPECT_EQ(count(status(service->login(), 0)), 0u);

    // Online, then offline twice (as a server says when the contact signs on again): one offline.
    presence(service->buddy(), true);
    presence(service->buddy(), false);
    presence(service->buddy(), false);
    syncWithServer();
    EXPECT_EQ(count(status(service->buddy(), 1)), 1u);
    EXPECT_EQ(count(status(service->buddy(), 0)), 1u);
}

// A ten-second outage: the host hears of the loss at once, and three attempts, further apart each
// time, outlast it.
TEST_P(TrelinkTransports, ATenSecondOutageWithThreeAttemptsReconnects) {
    signOn(3);
    service->refuseClients(true);
    service->dropClient();
    ASSERT_TRUE(pumpUntil([&] { return isTransportStarted(id()) == 0; }));
    EXPECT_EQ(count("notice " + num(id()) + " 7"), 1u) << "told at the loss, before any attempt";

    // Each attempt meets the refusal before virtual time moves on.
    for (uint64_t t = 0; t < 10000; t += 100) {
        advance(100);
        ASSERT_TRUE(pumpUntil([&] { return isTransportStarted(id()) == 0 || getTransportState(id()) == 3; }));
    }
    service->refuseClients(false);
    for (int i = 0; i < 600 && count("transportConnected " + num(id())) < 2 && getTransportState(id()) != 3;
         ++i) {
        advance(100);
        pumpUntil(
            [&] { return isTransportStarted(id()) == 0 || count("transportConnected " + num(id())) == 2; });
    }
    EXPECT_EQ(count("transportConnected " + num(id())), 2u);
    EXPECT_EQ(count("notice " + num(id()) + " 8"), 0u);
    EXPECT_EQ(count("transportDisconnected " + num(id())), 0u);
    EXPECT_LE(service->connections(), 5);
}

// A network that is on keeps trying, however long the server is away: with the attempts the engine
// asks for, a 20 s outage and then a three-minute one each end in a reconnect, and the restarts,
// further apart each time, are never more than a minute apart.
TEST_P(TrelinkTransports, WithTheEnginesAttemptsEveryOutageEndsInAReconnect) {
    signOn(kavio::engine::GatewayHost::kReconnectAttempts);
    const std::string connected = "transportConnected " + num(id());
    int signOns = 1;
    for (const uint64_t outage : {20000u, 180000u}) {
        service->refuseClients(true);
        service->dropClient();
        ASSERT_TRUE(pumpUntil([&] { return isTransportStarted(id()) == 0; }));
        for (uint64_t t = 0; t < outage; t += 100) {
            advance(100);
            ASSERT_TRUE(
                pumpUntil([&] { return isTransportStarted(id()) == 0 || getTransportState(id()) == 3; }));
        }
        service->refuseClients(false);
        uint64_t waited = 0;
        while (waited <= 61000 && count(connected) == static_cast<size_t>(signOns)) {
            advance(100);
            waited += 100;
            pumpUntil([&] {
                return isTransportStarted(id()) == 0 || count(connected) > static_cast<size_t>(signOns);
            });
        }
        EXPECT_LE(waited, 60000u) << "after an outage of " << outage << " ms";
        ++signOns;
        ASSERT_TRUE(pumpUntil([&] { return service->signedOn(signOns); })) << ::testing::PrintToString(calls);
    }
    EXPECT_EQ(count("notice " + num(id()) + " 8"), 0u);
    EXPECT_EQ(countStarting("transportDisconnected " + num(id())), 0u);
}

// A unit of the protocol cut short, with the connection left open, then going on a byte every ten
// seconds for three minutes and never finishing: the connection lives while the bytes come and
// ends as lost a minute after the latest.
TEST_P(TrelinkTransports, AStalledConnectionEndsAsLost) {
    signOn();
    expectCutUnitEndsTheConnection();
}

// As above, after a unit that came in two reads and was finished with nothing open behind it.
TEST_P(TrelinkTransports, AStallAfterASplitUnitEndsAsLost) {
    signOn();
    ASSERT_TRUE(pumpUntil([&] { return service->signOnAnswered(); }));
    const std::string unit = service->presence(service->buddy(), true);
    const size_t half = unit.size() / 2;
    // The first half comes behind the marker's presence, so it has been read once that is heard.
    syncWithServer(unit.substr(0, half));
    service->pushBytes(unit.substr(half));
    ASSERT_TRUE(pumpUntil([&] { return count(status(service->buddy(), 1)) == 1; }));
    expectCutUnitEndsTheConnection();
}

// A server that accepts the connection and never answers: the attempt ends as lost a minute after
// it began, the host hearing that the server does not answer and then of the loss, and the
// transport tries again on a new connection once the first back-off is over.
TEST_P(TrelinkTransports, ASilentServerEndsTheSignOnAtItsDeadlineAndIsTriedAgain) {
    kavio::test::SilentServer silent;
    // The service's own servers stand by unused; the account is theirs.
    service->serve(false);
    const uint64_t begun = clock->tickMs();
    ASSERT_EQ(start(3, silent.port()), 0u);
    ASSERT_TRUE(pumpUntil([&] { return silent.connections() == 1; }));
    expectSignOnEndsAtItsDeadline(begun);
    // The attempt is cut off at once, not at its restart.
    EXPECT_TRUE(pumpUntil([&] { return silent.openConnections() == 0; }));

    // The restart is the library's own: once it has started the transport again, the server sees
    // the new connection.
    expectRestartAfterTheFirstBackOff();
    EXPECT_TRUE(pumpUntil([&] { return silent.connections() == 2; }))
        << "tried again after the first back-off";
    EXPECT_EQ(count("notice " + num(id()) + " 9"), 1u);
    EXPECT_EQ(count("notice " + num(id()) + " 8"), 0u);
    EXPECT_EQ(count("transportConnected " + num(id())), 0u);
}

// A server that stops before the last step of the sign-on, after the transport said connected
// (OSCAR after the main session's hello, MSN before it answers the own status, Yahoo after the
// first part of the list): the sign-on ends at its deadline as with a silent server, and the
// transport tries again.
TEST_P(TrelinkTransports, AServerQuietBeforeTheLastStepEndsTheSignOnAtItsDeadlineAndIsTriedAgain) {
    service->serveQuietBeforeLastStep();
    const uint64_t begun = clock->tickMs();
    ASSERT_EQ(start(3), 0u);
    ASSERT_TRUE(pumpUntil([&] { return count("transportConnected " + num(id())) == 1; }));
    expectSignOnEndsAtItsDeadline(begun);
    expectRestartAfterTheFirstBackOff();
    EXPECT_TRUE(pumpUntil([&] { return service->connections() == 2; }));

    // A hello alone is no sign-on: the next try waits twice as long, as after any failed one.
    ASSERT_TRUE(pumpUntil([&] { return count("transportConnected " + num(id())) == 2; }));
    expectSignOnEndsAtItsDeadline(clock->tickMs(), 1);
    const uint64_t lostAt = clock->tickMs();
    while (isTransportStarted(id()) == 0 && clock->tickMs() - lostAt < 2 * TRELINK_FIRST_RETRY_MS + 2100u)
        advance(100);
    EXPECT_EQ(isTransportStarted(id()), 1u);
    EXPECT_GE(clock->tickMs() - lostAt, 2 * TRELINK_FIRST_RETRY_MS);
}

// A link of 10 bytes a second each way (Yahoo 5) from the session's first byte on: the sign-on
// takes more than a minute, bytes arriving all along, and goes through without being cut.
TEST_P(TrelinkTransports, ASignOnOverASlowLinkThatStillCarriesGoesThrough) {
    const int rate = service->slowSignOnRate();
    kavio::test::LoopbackRelay relay{0, [this] { return clock->tickMs(); }};
    relay.setRate(rate);
    ASSERT_TRUE(pumpUntil([&] { return relay.pacing() == rate; }));
    const int port = service->serveThrough(relay);
    ASSERT_EQ(start(0, port), 0u);
    const uint64_t took = kavio::test::trelink::paceUntil(
        *clock, relay, 250, [&] { return service->signedOn(1); }, TRELINK_SIGN_ON_MOST_MS);
    ASSERT_TRUE(service->signedOn(1)) << orbiLog();
    EXPECT_GT(took, TRELINK_SIGN_ON_LIMIT_MS);
    EXPECT_EQ(countStarting("notice " + num(id())), 0u) << ::testing::PrintToString(calls);
    EXPECT_EQ(isTransportStarted(id()), 1u);
    EXPECT_EQ(relay.connections(), 1);
}

// With keep-alives on, a server whose answers stop while a byte still comes every 50 s, inside a
// unit that never finishes: the bytes keep it alive, but the keep-alive's answer never comes, so
// the connection ends as gone quiet five minutes after the keep-alive went, and the transport
// signs on again.
TEST_P(TrelinkTransports, ATrickleThatNeverBringsTheKeepAlivesAnswerEndsTheConnection) {
    signOn(3);
    ASSERT_EQ(keepAlive(1), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->signOnAnswered(); }));
    syncWithServer();
    service->stopAnsweringButPush();
    syncWithServer(service->cutUnit());
    const uint64_t quiet = clock->tickMs();
    const uint64_t limit = service->keepAlivePaceMs() + CStallWatch::kAnswerMostMs;
    constexpr uint64_t kTrickleMs = 50000;
    uint64_t nextByte = quiet + kTrickleMs;
    while (isTransportStarted(id()) == 1 && clock->tickMs() - quiet < 2 * limit) {
        // Fine steps, as the keep-alive pace counts the supervision's 2 s expiries.
        advance(20, 20);
        if (clock->tickMs() >= nextByte) {
            // Read before time moves on: the server's kernel may hold a lone byte back a while.
            service->pushBytes("x");
            ASSERT_TRUE(gwfake::bytesToRead(5000));
            dllProcessEvents(0);
            nextByte += kTrickleMs;
        }
    }
    const uint64_t endedAfter = clock->tickMs() - quiet;
    EXPECT_GE(endedAfter, CStallWatch::kAnswerMostMs);
    EXPECT_LE(endedAfter, limit + 3000) << orbiLog();
    const std::string lost = "notice " + num(id()) + " 7";
    ASSERT_TRUE(pumpUntil([&] { return count(lost) == 1; })) << ::testing::PrintToString(calls);
    expectToldBefore("notice " + num(id()) + " 12", lost);
    EXPECT_NE(orbiLog().find("no whole unit has come in the five minutes after a request"),
              std::string::npos);
    expectRestartAfterTheFirstBackOff();
    EXPECT_TRUE(pumpUntil([&] { return service->signedOn(2); })) << ::testing::PrintToString(calls);
}

// With keep-alives on, a server that stops answering between two units, the connection left
// open, is found by the keep-alive it does not answer; the same for a relay between them that
// stops passing. Either way the transport signs on again.
TEST_P(TrelinkTransports, AServerQuietBetweenUnitsIsFoundByTheKeepAliveAndTriedAgain) {
    signOn(3);
    expectQuietSessionEndsAndSignsOnAgain([&] { service->stopAnswering(); });
}

TEST_P(TrelinkTransports, ARelayThatStopsPassingIsFoundByTheKeepAliveAndTriedAgain) {
    kavio::test::LoopbackRelay relay;
    const int port = service->serveThrough(relay);
    ASSERT_EQ(start(3, port), 0u);
    ASSERT_TRUE(pumpUntil([&] { return service->signedOn(1); })) << ::testing::PrintToString(calls);
    expectQuietSessionEndsAndSignsOnAgain([&] { relay.stopPassing(); });
    EXPECT_EQ(relay.connections(), 2);
}

// Every connection the transport holds has the kernel's link watch, so that a link that stops
// acknowledging ends it within about two minutes.
TEST_P(TrelinkTransports, EveryConnectionCarriesTheLinkWatch) {
    signOn();
    const std::vector<int> sockets = gwfake::gatewaySockets();
    ASSERT_FALSE(sockets.empty());
    for (const int fd : sockets)
        EXPECT_EQ(gwfake::linkOptionsOf(fd), gwfake::kWatchedLink);
}

// A server name that is not found, a port that takes no connection and a server that ends each
// connection as soon as it took it, orderly or with a reset: the host hears which, then of the
// loss, and the transport keeps trying.
TEST_P(TrelinkTransports, ANameNotFoundARefusedPortAndAClosingServerAreToldAsSuch) {
    service->serve(false);
    kavio::test::ClosingServer closing(kavio::test::ClosingServer::Manner::Orderly);
    kavio::test::ClosingServer resetting(kavio::test::ClosingServer::Manner::Reset);
    struct Case {
        const char* what;
        std::string host;
        int port;
        int notice;
    };
    const Case cases[] = {{"name not found", "nowhere.test", service->port(), 10},
                          {"refused", "127.0.0.1", closedPort(), 11},
                          {"closed at once", "127.0.0.1", closing.port(), 13},
                          {"reset at once", "127.0.0.1", resetting.port(), 13}};
    const std::string lost = "notice " + num(id()) + " 7";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        ASSERT_EQ(start(3, c.port, c.host), 0u);
        ASSERT_TRUE(pumpUntil([&] { return count(lost) == 1; })) << ::testing::PrintToString(calls);
        expectToldBefore("notice " + num(id()) + " " + num(c.notice), lost);
        advance(TRELINK_FIRST_RETRY_MS + 2100);
        EXPECT_TRUE(pumpUntil([&] { return count(lost) == 2; })) << "tried again";
        ASSERT_EQ(stopTransport(id()), 0u);
    }
}

// A transport that has connected has no deadline left: two minutes on, it is still on.
TEST_P(TrelinkTransports, AConnectedTransportOutlivesTheSignOnDeadline) {
    signOn();
    advance(2 * TRELINK_SIGN_ON_LIMIT_MS);
    syncWithServer();
    EXPECT_EQ(isTransportStarted(id()), 1u);
    EXPECT_EQ(countStarting("notice " + num(id())), 0u) << ::testing::PrintToString(calls);
}

// A message to a contact on the list, sent as the host hears of the connection: before the list
// is in on some networks. It goes out once the sign-on is through, or the call says it failed;
// it is never taken and then lost.
TEST_P(TrelinkTransports, AMessageSentAtTheConnectedNoticeIsNeverLost) {
    const std::string connected = "transportConnected " + num(id());
    const std::string to = service->buddy();
    uint32_t result = 0xFFFF;
    host.onCall = [&](const std::string& call) {
        if (call == connected && result == 0xFFFF)
            result = sendMessage(id(), "early", 5, to.c_str(), static_cast<int32_t>(to.size()));
    };
    signOn();
    host.onCall = nullptr;
    syncWithServer();
    if (result == 0) {
        EXPECT_TRUE(pumpUntil([&] { return service->messagesTo(to, "early") == 1; }));
        EXPECT_EQ(count("notice " + num(id()) + " 4"), 0u);
    } else {
        EXPECT_TRUE(result == 7 || result == 9) << result;
        EXPECT_EQ(service->messagesTo(to, "early"), 0);
    }
}

// A host of thirteen callbacks hears that a message was written once it reached the connection,
// and that one to a contact not on the list failed; no notice 4 comes.
TEST_P(TrelinkTransports, EachMessageIsToldWrittenOrFailed) {
    callbacks = 13;
    signOn();
    // Online, as MSN and AIM take messages only to contacts who are.
    presence(service->buddy(), true);
    ASSERT_TRUE(pumpUntil([&] { return count(status(service->buddy(), 1)) == 1; }));
    const std::string to = service->buddy(), stranger = service->stranger();
    ASSERT_EQ(sendMessage(id(), "hello", 5, to.c_str(), static_cast<int32_t>(to.size())), 0u);
    ASSERT_EQ(sendMessage(id(), "lost", 4, stranger.c_str(), static_cast<int32_t>(stranger.size())), 0u);
    const std::string written = "messageOutcome " + num(id()) + " " + to + " 1";
    const std::string failed = "messageOutcome " + num(id()) + " " + stranger + " 0";
    ASSERT_TRUE(pumpUntil([&] { return count(written) == 1 && count(failed) == 1; }))
        << ::testing::PrintToString(calls);
    EXPECT_TRUE(pumpUntil([&] { return service->messagesTo(to, "hello") == 1; }));
    syncWithServer();
    EXPECT_EQ(countStarting("messageOutcome "), 2u);
    EXPECT_EQ(count("notice " + num(id()) + " 4"), 0u);
}

// A message sent while the server has stopped reading, the connection left open, sits in a
// buffer: it is never told written, and fails when the keep-alive finds the connection gone quiet.
TEST_P(TrelinkTransports, AMessageSentWhileTheServerIsQuietFailsWithTheConnection) {
    if (!service->showsMessagesRead())
        GTEST_SKIP() << "nothing follows a message that the server answers";
    callbacks = 13;
    signOn(3);
    presence(service->buddy(), true);
    ASSERT_TRUE(pumpUntil([&] { return count(status(service->buddy(), 1)) == 1; }));
    const std::string to = service->buddy();
    expectQuietSessionEndsAndSignsOnAgain([&] {
        service->stopAnswering();
        ASSERT_EQ(sendMessage(id(), "hello", 5, to.c_str(), static_cast<int32_t>(to.size())), 0u);
    });
    EXPECT_EQ(count("messageOutcome " + num(id()) + " " + to + " 0"), 1u) << ::testing::PrintToString(calls);
    EXPECT_EQ(count("messageOutcome " + num(id()) + " " + to + " 1"), 0u);
}

// An empty text is refused, whatever the transport.
TEST_P(TrelinkTransports, AnEmptyTextIsRefused) {
    signOn();
    const std::string to = service->buddy();
    EXPECT_EQ(sendMessage(id(), "", 0, to.c_str(), static_cast<int32_t>(to.size())), 10u);
    EXPECT_EQ(sendMessage(id(), "", 4, to.c_str(), static_cast<int32_t>(to.size())), 10u);
}

// A refused login is told once, also when the server closes the connection behind its answer.
TEST_P(TrelinkTransports, ARefusedLoginIsToldOnce) {
    service->serve(true);
    ASSERT_EQ(start(3), 0u);
    ASSERT_TRUE(pumpUntil([&] { return count("notice " + num(id()) + " 6") == 1; }));
    service->dropClient();
    // Where the transport closed first, the server's close reaches nothing.
    if (!service->closesOnRefusal()) {
        ASSERT_TRUE(pumpUntil([&] { return orbiLog().find("ConnectionFailed") != std::string::npos; }));
    }
    advance(5000);
    EXPECT_EQ(count("transportDisconnected " + num(id())), 1u);
    EXPECT_EQ(count("notice " + num(id()) + " 6"), 1u);
    EXPECT_EQ(count("notice " + num(id()) + " 7"), 0u);
    EXPECT_EQ(service->connections(), 1);
}

INSTANTIATE_TEST_SUITE_P(Networks, TrelinkTransports, ::testing::Values(kIcq, kAim, kMsn, kYahoo),
                         [](const auto& info) { return std::string(info.param.name); });
