// External networks through the real gateway library, loaded by the engine as it loads it for the
// client, against fake ICQ login and BOS servers on loopback. Everything the gateway reports
// reaches the test through the engine's service step only.
#include "EngineFixture.h"
#include "FakeOscarScripts.h"
#include "FakeYahooServer.h"
#include "HeldGatewayControl.h"
#include "OscarFrames.h"
#include "YmsgPackets.h"
#include "trelink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine_test::EngineFixture;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
namespace ofr = kavio::test::oscar;
namespace ymsg = kavio::test::ymsg;
namespace fs = std::filesystem;

constexpr char kLogin[] = "123456";
constexpr char kPassword[] = "Pa55w0rd-x9";
constexpr char kBuddy[] = "1001";

constexpr char kOddNick[] = "Two\r\nnetwork=0\\";
// The gateway's id of MSN.
constexpr uint32_t kMsnTransport = 1;

std::vector<std::string> eim;
std::vector<std::string> sends;
// What the client does inside the status callback.
std::function<void(const std::string&)> onEimDoes;

void onEim(int network, const char* text, int status) {
    eim.push_back(std::to_string(network) + ":" + text + ":" + std::to_string(status));
    if (onEimDoes)
        onEimDoes(eim.back());
}
std::vector<std::string> askers;
void onPalAuth(const char* uid, int len, int kind) {
    askers.push_back(std::string(uid, static_cast<size_t>(len)) + ":" + std::to_string(kind));
}
void onSendStatus(int comp, int code, void*) {
    sends.push_back(std::to_string(comp) + ":" + std::to_string(code));
}

#ifdef SILENT_GATEWAY_PATH
// The test's side of the silent gateway: the module the engine loads, opened again by its path.
class SilentGatewayControl {
public:
    // What say takes for the connected callback; any other value is a notice.
    static constexpr int32_t kHello = -1;

    SilentGatewayControl() : handle_(dlopen(SILENT_GATEWAY_PATH, RTLD_NOW)) {
        if (handle_) {
            say_ = reinterpret_cast<void (*)(uint32_t, int32_t)>(dlsym(handle_, "silentGatewaySay"));
            keepAlive_ = reinterpret_cast<int32_t (*)()>(dlsym(handle_, "silentGatewayKeepAlive"));
        }
    }
    ~SilentGatewayControl() {
        if (handle_)
            dlclose(handle_);
    }
    SilentGatewayControl(const SilentGatewayControl&) = delete;
    SilentGatewayControl& operator=(const SilentGatewayControl&) = delete;

    bool loaded() const { return say_ && keepAlive_; }
    // Told to the engine at its next service step, in the order said.
    void say(uint32_t transport, std::initializer_list<int32_t> what) {
        for (const int32_t w : what)
            say_(transport, w);
    }
    // The flag the engine last gave keepAlive; -1 for none.
    int32_t keepAlive() const { return keepAlive_(); }

private:
    void* handle_;
    void (*say_)(uint32_t, int32_t) = nullptr;
    int32_t (*keepAlive_)() = nullptr;
};
#endif

// Threads and sockets of this process, from /proc.
size_t threads() {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}
size_t sockets() {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(e.path(), ec).string().rfind("socket:", 0) == 0)
            ++n;
    }
    return n;
}

class ExternalNetworkTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        eim.clear();
        sends.clear();
        askers.clear();
        onEimDoes = nullptr;
#ifndef TRELINK_PATH
        GTEST_SKIP() << "the gateway library is not built";
#else
        dwyco_script::setGatewayLibrary(TRELINK_PATH);
#endif
        ASSERT_TRUE(dwyco_init());
        service();
    }
    void TearDown() override {
        onEimDoes = nullptr;
        dwyco_exit();
        EngineFixture::TearDown();
    }

    fs::path file(const std::string& name) const {
        return home_.app().path() / name;
    }
    void pointIcqAt(int port) {
        pointAt("ICQ", port);
    }
    void pointAt(const std::string& network, int port, const std::string& host = "127.0.0.1") {
        std::ofstream(file("eim.ini"), std::ios::binary) << network << "Host=" << host << "\r\n"
                                                         << network << "Port=" << port << "\r\n";
    }

    // Hello and login, then a BOS server with a group, the buddy (named "Buddy One"), a contact
    // whose nick holds line breaks and a field, and the own entry; no offline messages.
    void scriptServers(bool refuse = false) {
        if (refuse) {
            ofr::scriptLoginRefused(login, 0);
        } else {
            ofr::scriptIcqLogin(login, "127.0.0.1:" + std::to_string(bos.port()), std::string(256, '\x5A'));
        }
        ofr::scriptBos(bos,
                       {ofr::rosterReply({ofr::rosterItem("Friends", 3, 0, 1),
                                          ofr::rosterItem(kBuddy, 3, 7, 0, ofr::tlv(0x131, "Buddy One")),
                                          ofr::rosterItem("2002", 3, 9, 0, ofr::tlv(0x131, kOddNick))},
                                         0),
                        ofr::rosterReply({ofr::rosterItem("My Name", 3, 8, 0)}, 0x3DFC5381)},
                       {});
        login.start();
        bos.start();
        pointIcqAt(login.port());
    }

    // Service steps until pred holds; the gateway is served without waiting, so the loop rests.
    template <class Pred>
    bool serveUntil(Pred pred) {
        for (int i = 0; i < 2000 && !pred(); ++i) {
            service();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return pred();
    }
    static bool seen(const std::string& status) {
        return std::find(eim.begin(), eim.end(), status) != eim.end();
    }
    // The network's state and what it is doing, as "state:words".
    static std::string state(int network = DWYCO_EIM_ICQ) {
        const char* what = nullptr;
        const int s = dwyco_eim_state(network, &what);
        return std::to_string(s) + ":" + (what ? what : "(none)");
    }

    void signOn() {
        scriptServers();
        dwyco_eim_set_acct_info(DWYCO_EIM_ICQ, kLogin, kPassword);
        ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_ICQ, onEim), 1);
        ASSERT_TRUE(serveUntil([] { return seen("1:Connected:1"); })) << ::testing::PrintToString(eim);
        ASSERT_TRUE(serveUntil([this] { return !palNamed("Buddy One").empty(); }));
    }

    // The uid of the pal with this name, empty when there is none.
    std::string palNamed(const std::string& name) {
        DWYCO_LIST pals = dwyco_pal_get_list();
        std::string found;
        for (int i = 0; i < rows(pals); ++i) {
            const std::string uid = text(pals, i, "");
            int cant = 0;
            DWYCO_LIST info = dwyco_uid_to_info(uid.data(), 10, &cant);
            if (text(info, 0, "000") == name)
                found = uid;
            dwyco_list_release(info);
        }
        dwyco_list_release(pals);
        return found;
    }
    static int online(const std::string& uid) {
        return dwyco_uid_status(uid.data(), 10) & 1;
    }

    int sendTo(const std::string& uid, const char* body, int special = -1) {
        const int comp = special < 0 ? dwyco_make_zap_composition(0)
                                     : dwyco_make_special_zap_composition(special, nullptr, nullptr, 0);
        const char* r[] = {uid.data()};
        EXPECT_EQ(dwyco_zap_send2(comp, r, 1, body, 0, onSendStatus, nullptr, nullptr, nullptr), 1);
        return comp;
    }

    // Messages (4/06) that reached the BOS server, as "channel:recipient".
    std::vector<ofr::Snac> messagesAtServer() const {
        return bos.receivedSnacs(4, 6);
    }

    // MSN through the held gateway, signed on, with Ann and Bob as pals; their uids.
    std::vector<std::string> signOnHeld() {
        dwyco_script::setGatewayLibrary(HELD_GATEWAY_PATH);
        pointAt("MSN", 1863);
        dwyco_eim_set_acct_info(DWYCO_EIM_MSN, "me@example.com", kPassword);
        EXPECT_EQ(dwyco_eim_start(DWYCO_EIM_MSN, onEim), 1);
        EXPECT_TRUE(serveUntil([] { return seen("3:Connected:1"); })) << ::testing::PrintToString(eim);
        dwyco_eim_pal_add(DWYCO_EIM_MSN, "ann@example.com", 15, "Ann", 3);
        dwyco_eim_pal_add(DWYCO_EIM_MSN, "bob@example.com", 15, "Bob", 3);
        return {palNamed("Ann"), palNamed("Bob")};
    }
    // Messages filed as sent to the pal.
    static int sentTo(const std::string& uid) {
        DWYCO_LIST saved = nullptr;
        dwyco_get_message_bodies(&saved, uid.data(), 10, 1);
        int sent = 0;
        for (int i = 0; i < rows(saved); ++i)
            sent += text(saved, i, "005") == "t" ? 1 : 0;
        dwyco_list_release(saved);
        return sent;
    }

    ofr::FakeOscarServer login;
    ofr::FakeOscarServer bos;
};

TEST_F(ExternalNetworkTest, SignsOnAndTheListBecomesPalsOfTheNetworkWhosePresenceFollowsTheServer) {
    EXPECT_EQ(state(), "0:off");
    signOn();
    EXPECT_THAT(eim, ElementsAre("1:Connecting:2", "1:Signing on:2", "1:Connected:1"));
    EXPECT_EQ(state(), "1:connected to 127.0.0.1:" + std::to_string(login.port()));
    EXPECT_TRUE(dwyco_get_refresh_users());
    const std::string buddy = palNamed("Buddy One");
    ASSERT_FALSE(buddy.empty());
    EXPECT_FALSE(palNamed("My Name").empty());
    EXPECT_EQ(dwyco_pal_type(buddy.data(), 10), DWYCO_EIM_ICQ);
    EXPECT_EQ(online(buddy), 0);
    // A nick is data: its line breaks and fields stay in it, also once the files are read again.
    const std::string odd = palNamed(kOddNick);
    ASSERT_FALSE(odd.empty());
    EXPECT_EQ(dwyco_pal_type(odd.data(), 10), DWYCO_EIM_ICQ);

    bos.push({{2, ofr::buddyArrived(kBuddy, 0x0000)}});
    EXPECT_TRUE(serveUntil([&] { return online(buddy) == 1; }));
    bos.push({{2, ofr::buddyDeparted(kBuddy)}});
    EXPECT_TRUE(serveUntil([&] { return online(buddy) == 0; }));

    // Stopping takes every pal of the network offline; the pals stay.
    bos.push({{2, ofr::buddyArrived(kBuddy, 0x0000)}});
    ASSERT_TRUE(serveUntil([&] { return online(buddy) == 1; }));
    EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_ICQ), 1);
    service();
    EXPECT_EQ(eim.back(), "1:Stopped:0");
    EXPECT_EQ(state(), "0:off");
    EXPECT_EQ(online(buddy), 0);
    EXPECT_EQ(palNamed("Buddy One"), buddy);
    dwyco_exit();
    ASSERT_TRUE(dwyco_init());
    EXPECT_EQ(palNamed(kOddNick), odd);
    EXPECT_EQ(dwyco_pal_type(odd.data(), 10), DWYCO_EIM_ICQ);
}

TEST_F(ExternalNetworkTest, AMessageFromAContactIsAnUnreadPlainMessageFromThatPal) {
    signOn();
    const std::string buddy = palNamed("Buddy One");
    dwyco_set_rescan_messages(0);
    // An ICQ text not marked as HTML is plain; what the gateway hands on is kept as it is.
    bos.push({{2, ofr::channel1Message("cookie01", kBuddy, "a <b> & c\r\nname=x")}});
    ASSERT_TRUE(serveUntil([] { return dwyco_get_rescan_messages() != 0; }));

    DWYCO_LIST l = nullptr;
    dwyco_get_unsaved_messages(&l, buddy.data(), 10);
    ASSERT_EQ(rows(l), 1);
    const std::string id = text(l, 0, "002");
    dwyco_list_release(l);
    DWYCO_LIST b = nullptr;
    ASSERT_TRUE(dwyco_unsaved_message_to_body(&b, id.c_str()));
    // The text as the contact wrote it: no rich-text wrapping, nothing of it read as a field.
    EXPECT_EQ(text(b, 0, "009"), "a <b> & c\r\nname=x");
    dwyco_list_release(b);
    EXPECT_EQ(palNamed("Buddy One"), buddy);

    // Someone off the list is kept on record as a user of the network, not made a pal.
    dwyco_set_rescan_messages(0);
    bos.push({{2, ofr::channel1Message("cookie02", "4242", "who am I")}});
    ASSERT_TRUE(serveUntil([] { return dwyco_get_rescan_messages() != 0; }));
    DWYCO_LIST all = nullptr;
    dwyco_get_unsaved_messages(&all, nullptr, 0);
    ASSERT_EQ(rows(all), 2);
    const std::string stranger = text(all, 1, "000") == buddy ? text(all, 0, "000") : text(all, 1, "000");
    dwyco_list_release(all);
    EXPECT_EQ(dwyco_pal_type(stranger.data(), 10), DWYCO_EIM_ICQ);
    EXPECT_TRUE(palNamed("4242").empty());
}

TEST_F(ExternalNetworkTest, WhileANetworkRunsWhatTheServerSendsWakesTheHostThroughTheServiceHandle) {
    signOn();
    const std::string buddy = palNamed("Buddy One");
    // The server answers the sign-on's requests before it sends a frame pushed once it has the
    // sign-on's last one (idle time): once the host has read that, nothing is on its way.
    ASSERT_TRUE(serveUntil([this] { return !bos.receivedSnacs(0x01, 0x11).empty(); }));
    dwyco_set_rescan_messages(0);
    bos.push({{2, ofr::channel1Message("cookie01", kBuddy, "all answered")}});
    ASSERT_TRUE(serveUntil([] { return dwyco_get_rescan_messages() != 0; }));
    while (service() > 0) {
    }
    EXPECT_FALSE(handleReadableWithin(0)) << "nothing is due while the server is quiet: the host sleeps";
    bos.push({{2, ofr::buddyArrived(kBuddy, 0x0000)}});
    // A host that sleeps on the handle and serves what is pending each time it wakes hears it.
    for (int i = 0; i < 50 && online(buddy) != 1; ++i) {
        ASSERT_TRUE(handleReadableWithin(10000)) << "the gateway's socket wakes the host";
        while (service() > 0) {
        }
    }
    EXPECT_EQ(online(buddy), 1);
    EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_ICQ), 1);
    service();
    EXPECT_FALSE(handleReadableWithin(0)) << "a stopped network wakes nothing";
}

TEST_F(ExternalNetworkTest, AQuickMessageToThePalGoesOutOnChannelOne) {
    signOn();
    const std::string buddy = palNamed("Buddy One");
    const int comp = sendTo(buddy, "hello <there>");
    ASSERT_TRUE(serveUntil([&] { return !messagesAtServer().empty() && !sends.empty(); }));
    const ofr::Snac m = messagesAtServer().front();
    ASSERT_GE(m.body.size(), 11u);
    // Cookie, then the channel and the recipient.
    EXPECT_EQ(m.body.substr(8, 2), ofr::u16(1));
    EXPECT_EQ(m.body.substr(10, 1 + sizeof kBuddy - 1), ofr::u8(sizeof kBuddy - 1) + kBuddy);
    EXPECT_THAT(m.body, HasSubstr("hello <there>"));
    EXPECT_THAT(sends, ElementsAre(std::to_string(comp) + ":1"));
}

TEST_F(ExternalNetworkTest, APalAddedHereIsAPalOfItsNetworkAndAMessageTheServerCannotTakeFails) {
    signOn();
    dwyco_eim_pal_add(DWYCO_EIM_ICQ, "7777", 4, "Seven", 5);
    const std::string seven = palNamed("Seven");
    ASSERT_FALSE(seven.empty());
    EXPECT_EQ(dwyco_pal_type(seven.data(), 10), DWYCO_EIM_ICQ);
    // The server has not confirmed the contact, so the gateway cannot send to it.
    const int comp = sendTo(seven, "anyone?");
    ASSERT_TRUE(serveUntil([] { return !sends.empty(); }));
    EXPECT_THAT(sends, ElementsAre(std::to_string(comp) + ":2"));
    EXPECT_THAT(messagesAtServer(), IsEmpty());
}

// On a gateway that holds each message, as one waiting for a switchboard: the engine counts none as
// sent and files none, however many service steps pass, until the gateway tells its outcome. A
// failed one is told failed and filed nowhere; each outcome is that of the first message waiting
// to its contact, whatever the other contacts' do.
TEST_F(ExternalNetworkTest, AQuickMessageIsSentOnlyOnceTheGatewayTellsItWasWritten) {
    kavio::test::HeldGatewayControl gateway(HELD_GATEWAY_PATH);
    ASSERT_TRUE(gateway.loaded());
    const std::vector<std::string> ids = signOnHeld();
    const std::string &ann = ids.at(0), &bob = ids.at(1);
    const int first = sendTo(ann, "first"), toBob = sendTo(bob, "to bob"), second = sendTo(ann, "second");
    ASSERT_TRUE(serveUntil([&] { return gateway.held() == 3; }));
    for (int i = 0; i < 20; ++i)
        service();
    EXPECT_THAT(sends, IsEmpty()) << "nothing is sent while the gateway holds it";
    EXPECT_EQ(sentTo(ann) + sentTo(bob), 0);

    ASSERT_TRUE(gateway.tell(kMsnTransport, "bob@example.com", true));
    ASSERT_TRUE(serveUntil([] { return sends.size() == 1; }));
    ASSERT_TRUE(gateway.tell(kMsnTransport, "ann@example.com", false));
    ASSERT_TRUE(serveUntil([] { return sends.size() == 2; }));
    ASSERT_TRUE(gateway.tell(kMsnTransport, "ann@example.com", true));
    ASSERT_TRUE(serveUntil([] { return sends.size() == 3; }));
    EXPECT_THAT(sends, ElementsAre(std::to_string(toBob) + ":1", std::to_string(first) + ":2",
                                   std::to_string(second) + ":1"));
    EXPECT_EQ(sentTo(bob), 1);
    EXPECT_EQ(sentTo(ann), 1) << "the second, not the failed first";
}

// A message the gateway never tells of fails by the engine's own backstop, which wakes a host that
// sleeps on the service handle; a word on it coming later changes nothing. Stopping the network
// fails what it held.
TEST_F(ExternalNetworkTest, AMessageTheGatewayNeverTellsOfFailsByTheBackstop) {
    kavio::test::HeldGatewayControl gateway(HELD_GATEWAY_PATH);
    ASSERT_TRUE(gateway.loaded());
    const std::vector<std::string> ids = signOnHeld();
    constexpr int kBackstopMs = 300;
    dwyco_script::setGatewaySendBackstop(kBackstopMs);
    const auto sentAt = std::chrono::steady_clock::now();
    const int comp = sendTo(ids.at(0), "never told");
    ASSERT_TRUE(serveUntil([&] { return gateway.held() == 1; }));
    while (service() > 0) {
    }
    for (int i = 0; i < 50 && sends.empty(); ++i) {
        ASSERT_TRUE(handleReadableWithin(10000)) << "the backstop wakes the host";
        service();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - sentAt, std::chrono::milliseconds(kBackstopMs));
    EXPECT_THAT(sends, ElementsAre(std::to_string(comp) + ":2"));
    ASSERT_TRUE(gateway.tell(kMsnTransport, "ann@example.com", true));
    for (int i = 0; i < 5; ++i)
        service();
    EXPECT_EQ(sends.size(), 1u);
    EXPECT_EQ(sentTo(ids.at(0)), 0);

    sends.clear();
    // Long enough that only the stop can fail it.
    dwyco_script::setGatewaySendBackstop(600000);
    const int held = sendTo(ids.at(1), "held");
    ASSERT_TRUE(serveUntil([&] { return gateway.held() == 1; }));
    EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_MSN), 1);
    ASSERT_TRUE(serveUntil([] { return !sends.empty(); }));
    EXPECT_THAT(sends, ElementsAre(std::to_string(held) + ":2"));
}

// The engine's own backstop waits past the gateway's longest send time: up to that the word on a
// message is the gateway's, and a message it says nothing of fails only after it.
TEST_F(ExternalNetworkTest, TheBackstopWaitsLongerThanTheGatewaysLongestSend) {
    kavio::test::HeldGatewayControl gateway(HELD_GATEWAY_PATH);
    ASSERT_TRUE(gateway.loaded());
    const std::vector<std::string> ids = signOnHeld();
    const int told = sendTo(ids.at(0), "told at the most");
    const int untold = sendTo(ids.at(1), "never told");
    ASSERT_TRUE(serveUntil([&] { return gateway.held() == 2; }));
    dwyco_script::skipGatewayTime(TRELINK_SEND_MOST_MS);
    for (int i = 0; i < 5; ++i)
        service();
    EXPECT_THAT(sends, IsEmpty()) << "the gateway may still tell";
    ASSERT_TRUE(gateway.tell(kMsnTransport, "ann@example.com", true));
    ASSERT_TRUE(serveUntil([] { return sends.size() == 1; }));
    EXPECT_THAT(sends, ElementsAre(std::to_string(told) + ":1"));
    EXPECT_EQ(sentTo(ids.at(0)), 1);

    dwyco_script::skipGatewayTime(60000);
    ASSERT_TRUE(serveUntil([] { return sends.size() == 2; }));
    EXPECT_EQ(sends.back(), std::to_string(untold) + ":2");
    EXPECT_EQ(sentTo(ids.at(1)), 0);
}

// Yahoo takes the additions and the authorization answers that the OSCAR networks do not yet.
TEST_F(ExternalNetworkTest, OnYahooAnAuthorizationRequestReachesTheClientAndItsAnswerAndAnAddedPalTheServer) {
    constexpr char kLogin[] = "myyahooname";
    constexpr uint32_t kSession = 0x1234ABCD;
    // A challenge as the service words it (key 31 07 C4 9E, table 0).
    constexpr char kChallenge[] =
        "o%3/w+p(-)z-h|8%z%r*4*j(-)l/g|i/m|n/j*x(^)q&r*4/s&c|8|i(*)2-x^z%2+q+x&u(%)";
    ymsg::FakeYahooServer yahoo;
    yahoo.onService(76,
                    [](const ymsg::Packet&) { return std::vector<std::string>{ymsg::packet(76, 1, 0, "")}; });
    yahoo.onService(87, [&](const ymsg::Packet&) {
        return std::vector<std::string>{
            ymsg::packet(87, 1, kSession, {{"1", kLogin}, {"94", kChallenge}, {"13", "2"}})};
    });
    yahoo.onService(84, [&](const ymsg::Packet&) {
        return std::vector<std::string>{ymsg::packet(85, 0, kSession,
                                                     {{"87", "Friends:alice\n"},
                                                      {"88", ""},
                                                      {"89", kLogin},
                                                      {"3", kLogin},
                                                      {"90", "1"},
                                                      {"100", "0"}})};
    });
    yahoo.onService(131, [&](const ymsg::Packet& p) {
        return std::vector<std::string>{
            ymsg::packet(131, 1, kSession,
                         {{"1", kLogin}, {"7", ymsg::values(p, "7").at(0)}, {"65", "Friends"}, {"66", "0"}})};
    });
    yahoo.start();
    pointAt("Yahoo", yahoo.port());
    dwyco_set_pal_auth_callback(onPalAuth);
    dwyco_eim_set_acct_info(DWYCO_EIM_YAHOO, kLogin, kPassword);
    ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_YAHOO, onEim), 1);
    ASSERT_TRUE(serveUntil([this] { return seen("4:Connected:1") && !palNamed("alice").empty(); }))
        << ::testing::PrintToString(eim);

    yahoo.push({ymsg::packet(15, 1, kSession, {{"1", kLogin}, {"3", "eve"}})});
    ASSERT_TRUE(serveUntil([] { return !askers.empty(); }));
    const std::string eve = askers[0].substr(0, 10);
    EXPECT_EQ(askers[0].substr(10), ":1");
    EXPECT_EQ(dwyco_pal_type(eve.data(), 10), DWYCO_EIM_YAHOO);
    // The client refuses with the special message of kind 2.
    const int comp = sendTo(eve, "", 2);
    ASSERT_TRUE(serveUntil([&] { return !yahoo.received(134).empty() && !sends.empty(); }));
    EXPECT_EQ(ymsg::values(yahoo.received(134)[0], "7"), std::vector<std::string>{"eve"});
    EXPECT_THAT(sends, ElementsAre(std::to_string(comp) + ":1"));

    dwyco_eim_pal_add(DWYCO_EIM_YAHOO, "Dave", 4, "Dave", 4);
    const std::string dave = palNamed("Dave");
    ASSERT_FALSE(dave.empty());
    EXPECT_EQ(dwyco_pal_type(dave.data(), 10), DWYCO_EIM_YAHOO);
    ASSERT_TRUE(serveUntil([&] { return !yahoo.received(131).empty(); }));
    EXPECT_EQ(ymsg::values(yahoo.received(131)[0], "7"), std::vector<std::string>{"Dave"});
    // The server's answer names him only by his screen name, "dave"; the name given stays. His
    // presence, written behind the answer, shows the answer was heard.
    yahoo.push(
        {ymsg::packet(1, 0, kSession, {{"7", "dave"}, {"10", "0"}, {"11", "0"}, {"17", "0"}, {"13", "1"}})});
    ASSERT_TRUE(serveUntil([&] { return online(dave) == 1; }));
    EXPECT_EQ(palNamed("Dave"), dave);
}

// A nick that is only the screen name, however the network spells it, names nothing: the name
// the user gave stays. A nick that is a name of its own renames the pal. The held gateway hands
// the nick on as spelt here (the Yahoo transport lower-cases names before the engine sees them).
TEST_F(ExternalNetworkTest, ANickThatIsOnlyTheScreenNameKeepsTheNameGiven) {
    kavio::test::HeldGatewayControl gateway(HELD_GATEWAY_PATH);
    ASSERT_TRUE(gateway.loaded());
    signOnHeld();
    const std::string screen = "dave", given = "Dave Given";
    const struct {
        const char* nick;
        const char* named;
    } cases[] = {
        {"DAVE", "Dave Given"},
        {"da ve", "Dave Given"},
        {" Da Ve", "Dave Given"},
        {"Davey Jones", "Davey Jones"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nick);
        dwyco_eim_pal_add(DWYCO_EIM_MSN, screen.data(), static_cast<int>(screen.size()), given.data(),
                          static_cast<int>(given.size()));
        const std::string dave = palNamed(given);
        ASSERT_FALSE(dave.empty());
        gateway.list(kMsnTransport, screen, c.nick);
        ASSERT_TRUE(serveUntil([&] { return online(dave) == 1; }));
        EXPECT_EQ(palNamed(c.named), dave);
        gateway.unlist(kMsnTransport, screen);
        ASSERT_TRUE(serveUntil([&] { return online(dave) == 0; }));
    }
}

// A refused login ends the network: nothing is left to stop, and a start, even at once, tries again.
TEST_F(ExternalNetworkTest, ARefusedLoginEndsTheNetworkAndAStartTriesAgain) {
    scriptServers(true);
    dwyco_eim_set_acct_info(DWYCO_EIM_ICQ, kLogin, kPassword);
    ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_ICQ, onEim), 1);
    ASSERT_TRUE(serveUntil([] { return seen("1:Login refused:0"); })) << ::testing::PrintToString(eim);
    EXPECT_THAT(eim, ElementsAre("1:Connecting:2", "1:Login refused:0"));
    EXPECT_EQ(state(), "0:off (login refused)");
    EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_ICQ), 0);

    eim.clear();
    ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_ICQ, onEim), 1);
    ASSERT_TRUE(serveUntil([] { return seen("1:Login refused:0"); })) << ::testing::PrintToString(eim);
    EXPECT_THAT(eim, ElementsAre("1:Connecting:2", "1:Login refused:0"));
    EXPECT_EQ(login.connections(), 2);
}

// While its server closes every connection at once (it accepts and resets it) a started network
// keeps trying: it says where it connects, why the last try failed and when the gateway tries
// next, each pause twice the one before; a stop ends the tries.
TEST_F(ExternalNetworkTest, ANetworkWhoseServerIsDownTriesAgainAndSaysWhen) {
    login.refuseClients(true);
    login.start();
    pointIcqAt(login.port());
    const std::string where = "connecting to 127.0.0.1:" + std::to_string(login.port());
    const std::string closed = "1:The server closed the connection:2";
    dwyco_eim_set_acct_info(DWYCO_EIM_ICQ, kLogin, kPassword);
    ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_ICQ, onEim), 1);
    EXPECT_EQ(state(), "2:" + where);
    ASSERT_TRUE(serveUntil([&] { return seen(closed); })) << ::testing::PrintToString(eim);
    EXPECT_THAT(state(),
                MatchesRegex("2:" + where + "; the server closed the connection, next try in [12] s"));
    const auto losses = [&] { return std::count(eim.begin(), eim.end(), closed); };
    ASSERT_TRUE(serveUntil([&] { return losses() == 2; })) << ::testing::PrintToString(eim);
    EXPECT_EQ(login.refused(), 2);
    EXPECT_THAT(state(),
                MatchesRegex("2:" + where + "; the server closed the connection, next try in [34] s"));

    EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_ICQ), 1);
    EXPECT_EQ(state(), "0:off");
    service();
    EXPECT_EQ(eim.back(), "1:Stopped:0");
}

// The server ends the session (signed on elsewhere): the network is off and stays off, though
// the gateway tells of the ended connection as well.
TEST_F(ExternalNetworkTest, ASignOnElsewhereEndsTheNetwork) {
    signOn();
    eim.clear();
    bos.push({{4, ""}});
    ASSERT_TRUE(serveUntil([] { return seen("1:Logged in elsewhere:0"); })) << ::testing::PrintToString(eim);
    EXPECT_THAT(eim, ElementsAre("1:Logged in elsewhere:0"));
    EXPECT_EQ(state(), "0:off (logged in elsewhere)");
    EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_ICQ), 0);
}

TEST_F(ExternalNetworkTest, ALostServerIsReportedAndTheClientMayStopTheNetworkThen) {
    signOn();
    const std::string buddy = palNamed("Buddy One");
    bos.push({{2, ofr::buddyArrived(kBuddy, 0x0000)}});
    ASSERT_TRUE(serveUntil([&] { return online(buddy) == 1; }));
    // The client stops the network from inside the status callback.
    onEimDoes = [](const std::string& status) {
        if (status == "1:The server closed the connection:2") {
            EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_ICQ), 1);
        }
    };
    bos.closeClient();
    ASSERT_TRUE(serveUntil([] { return seen("1:Stopped:0"); })) << ::testing::PrintToString(eim);
    EXPECT_THAT(eim, ElementsAre("1:Connecting:2", "1:Signing on:2", "1:Connected:1",
                                 "1:The server closed the connection:2", "1:Stopped:0"));
    EXPECT_EQ(online(buddy), 0);
}

// An attempt that failed where the gateway says why (the server did not answer the sign-on, its
// name was not found, the connection was refused or went quiet): once the gateway tells of the
// loss, the network tries on, and what it does says why until it connects.
TEST_F(ExternalNetworkTest, AFailedAttemptSaysWhy) {
    dwyco_script::setGatewayLibrary(SILENT_GATEWAY_PATH);
    struct Case {
        const char* host; // the stand-in gateway fails each attempt on it as the name says
        const char* told;
        const char* hint;
    };
    const Case cases[] = {
        {"127.0.0.1", "The server does not answer", "the server does not answer"},
        {"unknown.test", "The name was not found", "the name was not found"},
        {"refused.test", "The connection was refused", "the connection was refused"},
        {"quiet.test", "The connection went quiet", "the connection went quiet"},
        {"closed.test", "The server closed the connection", "the server closed the connection"},
    };
    dwyco_eim_set_acct_info(DWYCO_EIM_ICQ, kLogin, kPassword);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        pointAt("ICQ", 5190, c.host);
        const std::string where = std::string("2:connecting to ") + c.host + ":5190";
        eim.clear();
        ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_ICQ, onEim), 1);
        const std::string told = std::string("1:") + c.told + ":2";
        ASSERT_TRUE(serveUntil([&] { return seen(told); })) << ::testing::PrintToString(eim);
        EXPECT_THAT(eim, ElementsAre("1:Connecting:2", told));
        EXPECT_THAT(state(), MatchesRegex(where + "; " + c.hint + ", next try in [12] s"));

        // A start afresh has heard nothing yet.
        EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_ICQ), 1);
        ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_ICQ, onEim), 1);
        EXPECT_EQ(state(), where);
        EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_ICQ), 1);
        service();
    }
}

// A server quiet after every hello. While a try signs on the network is still trying, and says so
// with why the last try failed; the try that ends there counts as failed, so the wait before the
// next grows as the gateway's does. Only a sign-on that goes through puts the network on and brings
// the count back, so the next loss waits the first wait again. The engine switched the gateway's
// keep-alives on when it started it.
TEST_F(ExternalNetworkTest, ATryThatSaysHelloAndNoMoreCountsAsFailed) {
#ifndef SILENT_GATEWAY_PATH
    GTEST_SKIP() << "the silent gateway is not built";
#else
    constexpr uint32_t kIcqTransport = 0;
    constexpr int32_t kSignOnUnanswered = 9, kLost = 7, kSignedOn = 14, kQuiet = 12;
    dwyco_script::setGatewayLibrary(SILENT_GATEWAY_PATH);
    SilentGatewayControl gateway;
    ASSERT_TRUE(gateway.loaded());
    pointAt("ICQ", 5190, "hello.test");
    const std::string where = "hello.test:5190";
    dwyco_eim_set_acct_info(DWYCO_EIM_ICQ, kLogin, kPassword);
    ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_ICQ, onEim), 1);
    EXPECT_EQ(gateway.keepAlive(), 1) << "keep-alives on";
    EXPECT_EQ(state(), "2:connecting to " + where);

    const auto heard = [](const std::string& status) {
        return static_cast<size_t>(std::count(eim.begin(), eim.end(), status));
    };
    // The wait after each failed try in a row, in whole seconds: 2, 4, 8.
    for (const char* wait : {"[12]", "[34]", "[78]"}) {
        SCOPED_TRACE(wait);
        const size_t helloes = heard("1:Signing on:2");
        gateway.say(kIcqTransport, {SilentGatewayControl::kHello});
        ASSERT_TRUE(serveUntil([&] { return heard("1:Signing on:2") == helloes + 1; }))
            << ::testing::PrintToString(eim);
        EXPECT_THAT(state(), MatchesRegex("2:signing on to " + where + "(; the server does not answer)?"));
        const size_t losses = heard("1:The server does not answer:2");
        gateway.say(kIcqTransport, {kSignOnUnanswered, kLost});
        ASSERT_TRUE(serveUntil([&] { return heard("1:The server does not answer:2") == losses + 1; }));
        EXPECT_THAT(state(), MatchesRegex("2:connecting to " + where +
                                          "; the server does not answer, next try in " + wait + " s"));
    }
    EXPECT_FALSE(seen("1:Connected:1"));

    gateway.say(kIcqTransport, {SilentGatewayControl::kHello, kSignedOn});
    ASSERT_TRUE(serveUntil([] { return seen("1:Connected:1"); })) << ::testing::PrintToString(eim);
    EXPECT_EQ(state(), "1:connected to " + where);
    gateway.say(kIcqTransport, {kQuiet, kLost});
    ASSERT_TRUE(serveUntil([] { return seen("1:The connection went quiet:2"); }));
    EXPECT_THAT(state(),
                MatchesRegex("2:connecting to " + where + "; the connection went quiet, next try in [12] s"));
#endif
}

TEST_F(ExternalNetworkTest, StopAndExitLeaveNoThreadNorSocket) {
    scriptServers();
    const size_t threadsBefore = threads();
    const size_t socketsBefore = sockets();
    dwyco_eim_set_acct_info(DWYCO_EIM_ICQ, kLogin, kPassword);
    ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_ICQ, onEim), 1);
    ASSERT_TRUE(serveUntil([] { return seen("1:Connected:1"); }));
    EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_ICQ), 1);
    dwyco_exit();
    // The fake servers close their side once they see the end.
    EXPECT_TRUE(serveUntil([&] { return sockets() <= socketsBefore; }))
        << sockets() << " > " << socketsBefore;
    EXPECT_LE(threads(), threadsBefore);
    // A second exit and a fresh start find a clean engine.
    dwyco_exit();
    ASSERT_TRUE(dwyco_init());
}

TEST_F(ExternalNetworkTest, AGatewayThatCannotBeLoadedIsReportedAndNothingElseChanges) {
    dwyco_script::setGatewayLibrary((home_.app().path() / "libtrelink.so").string());
    pointIcqAt(1);
    dwyco_eim_set_acct_info(DWYCO_EIM_ICQ, kLogin, kPassword);
    ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_ICQ, onEim), 1);
    service();
    ASSERT_EQ(eim.size(), 1u);
    EXPECT_THAT(eim[0], StartsWith("1:The gateway library could not be loaded"));
    EXPECT_THAT(eim[0], HasSubstr(":0"));
    EXPECT_EQ(dwyco_eim_stop(DWYCO_EIM_ICQ), 0);
}

TEST_F(ExternalNetworkTest, TheServersFileIsWrittenWithTheUsualServersOwnerOnly) {
    dwyco_script::setGatewayLibrary("");
    dwyco_eim_set_acct_info(DWYCO_EIM_AIM, "someone", kPassword);
    ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_AIM, onEim), 1);
    service();
    EXPECT_THAT(eim, ElementsAre("2:No gateway library is set:0"));
    const std::string written = kavio::test::readFile(file("eim.ini"));
    EXPECT_THAT(written, HasSubstr("ICQHost=login.icq.com\r\n"));
    EXPECT_THAT(written, HasSubstr("AIMPort=5190\r\n"));
    struct stat st {};
    ASSERT_EQ(stat(file("eim.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A port that is no port is named, and nothing starts.
    eim.clear();
    std::ofstream(file("eim.ini"), std::ios::binary) << "AIMHost=127.0.0.1\r\nAIMPort=99999\r\n";
    ASSERT_EQ(dwyco_eim_start(DWYCO_EIM_AIM, onEim), 1);
    service();
    EXPECT_THAT(eim, ElementsAre("2:The AIM server in eim.ini is not valid:0"));
}

} // namespace
