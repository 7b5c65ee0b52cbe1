// ICQ and AIM accounts driven through the library's exported functions against fake login and BOS
// servers on loopback. The servers speak through the test's own frame coder; the library runs on
// this thread's loop, whose clock moves only when a test advances it.
#include "ServeUntil.h"
#include "TrelinkEventType.h"
#include "trelink.h"

#include "EventLoop.h"
#include "FakeOscarScripts.h"
#include "LoopbackRelay.h"
#include "StaticResolver.h"
#include "TempDir.h"
#include "TrelinkPump.h"
#include "VirtualClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace ofr = kavio::test::oscar;
using kavio::test::readFile;
using kavio::test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kPassword[] = "Pa55w0rd-x9";
constexpr uint16_t kVisibilityId = 0x1234;

// ---- the host ----

std::vector<std::string>* hostCalls = nullptr;
// What the host does on a call, inside the callback.
std::function<void(const std::string&)> hostReacts;

void put(const std::string& call) {
    if (hostCalls) {
        hostCalls->push_back(call);
    }
    if (hostReacts) {
        hostReacts(call);
    }
}

std::string text(const char* p, int32_t n) {
    return std::string(p, static_cast<size_t>(n));
}

std::string num(int64_t n) {
    return std::to_string(n);
}

HostCallbackTable hostTable() {
    HostCallbackTable t{};
    t.contactAdded = [](uint32_t id, const char* c, int32_t cl, const char* n, int32_t nl, int32_t s) {
        put("added " + num(id) + " " + text(c, cl) + " " + text(n, nl) + " " + num(s));
    };
    t.contactRemoved = [](uint32_t id, const char* c, int32_t cl) {
        put("removed " + num(id) + " " + text(c, cl));
    };
    t.messageReceived = [](uint32_t id, const char* c, int32_t cl, const char* m, int32_t ml) {
        put("message " + num(id) + " " + text(c, cl) + " " + text(m, ml));
    };
    t.statusChanged = [](uint32_t id, const char* c, int32_t cl, int32_t s) {
        put("status " + num(id) + " " + text(c, cl) + " " + num(s));
    };
    t.transportConnected = [](uint32_t id) { put("connected " + num(id)); };
    t.transportDisconnected = [](uint32_t id) { put("disconnected " + num(id)); };
    t.authorizationRequest = [](uint32_t id, const char* c, int32_t cl) {
        put("auth " + num(id) + " " + text(c, cl));
    };
    t.nickChanged = [](uint32_t id, const char* c, int32_t cl, const char* n, int32_t nl) {
        put("nick " + num(id) + " " + text(c, cl) + " " + text(n, nl));
    };
    t.userAddedToIgnorList = [](uint32_t id, const char* c, int32_t cl) {
        put("ignored " + num(id) + " " + text(c, cl));
    };
    t.userRemovedFromIgnorList = [](uint32_t id, const char* c, int32_t cl) {
        put("unignored " + num(id) + " " + text(c, cl));
    };
    t.notice = [](uint32_t id, int32_t code) { put("notice " + num(id) + " " + num(code)); };
    // Read only by a host of thirteen callbacks.
    t.messageOutcome = [](uint32_t id, const char* c, int32_t cl, int32_t written) {
        put("outcome " + num(id) + " " + text(c, cl) + " " + num(written));
    };
    return t;
}

// ---- what the server expects, from the protocol's layouts ----

std::string statusPayload(uint16_t word) {
    return ofr::snac(0x01, 0x1E, 0x1E, ofr::tlv(6, ofr::u8(0x10) + ofr::u8(0x01) + ofr::u16(word)));
}

std::string privacyPayload(uint8_t mode) {
    return ofr::snac(0x13, 0x09, 0xE50009,
                     ofr::u16(0) + ofr::u16(0) + ofr::u16(kVisibilityId) + ofr::u16(4) + ofr::u16(5) +
                         ofr::tlv(0xCA, ofr::u8(mode)));
}

std::string messagePayload(uint32_t requestId, const std::string& cookie, const std::string& to,
                           const std::string& body) {
    const auto t = static_cast<uint16_t>(body.size());
    return ofr::snac(0x04, 0x06, requestId,
                     cookie + ofr::u16(1) + ofr::u8(static_cast<uint8_t>(to.size())) + to + ofr::u16(2) +
                         ofr::u16(t + 16) + ofr::bytes("05 01 00 04 01 02 01 01 01 01") + ofr::u16(t + 4) +
                         ofr::u32(0) + body + ofr::bytes("00 03 00 00 00 06 00 00"));
}

std::string ackPayload(const std::string& cookie, const std::string& to, const std::string& body,
                       uint16_t sequence) {
    return ofr::snac(0x04, 0x0B, 0,
                     cookie + ofr::u16(2) + ofr::u8(static_cast<uint8_t>(to.size())) + to + ofr::u16(3) +
                         ofr::u16le(27) + ofr::u16le(8) + std::string(16, '\0') +
                         ofr::bytes("00 00 03 00 00 00 00") + ofr::u16le(sequence) + ofr::u16le(14) +
                         ofr::u16le(sequence) + std::string(12, '\0') + ofr::bytes("01 00 04 00") +
                         ofr::u16(0) + ofr::u16le(static_cast<uint16_t>(body.size() + 1)) + body +
                         ofr::u8(0) + ofr::u32(0) + ofr::bytes("FF FF FF 00"));
}

// "family/subtype" of a channel-2 frame, "ch<n>" of any other.
std::string nameOf(const ofr::Flap& f) {
    if (f.channel != 2) {
        return "ch" + num(f.channel);
    }
    const auto s = ofr::parseSnac(f.payload);
    if (!s) {
        return "?";
    }
    char name[16];
    std::snprintf(name, sizeof name, "%x/%x", s->family, s->subtype);
    return name;
}

// ---- the accounts ----

// One own-status change and the frames it must send: the whole payload, or only the frame's name
// where the payload is "".
struct StatusStep {
    int status;
    std::vector<std::pair<std::string, std::string>> frames;
};

struct Account {
    const char* name;
    uint32_t id;
    std::string login;
    // A stored contact who comes online and writes.
    std::string buddy;
    // What the host is told when the buddy arrives with the status word 0x0011 (occupied).
    int arrivalStatus;
    // The name in the manager's supervision lines.
    std::string noticeName;
    // Whether the account keeps offline messages and acknowledges channel-2 and -4 messages.
    bool icq;
    std::vector<StatusStep> statusSteps;
};

void PrintTo(const Account& a, std::ostream* os) {
    *os << a.name;
}

const Account kIcq{"ICQ",
                   toInt(TrelinkNetwork::Icq),
                   "123456",
                   "1001",
                   2,
                   "ICQ",
                   true,
                   {{6, {{"13/9", privacyPayload(3)}, {"1/1e", statusPayload(0x0100)}}},
                    {1, {{"1/1e", statusPayload(0x0000)}, {"13/9", privacyPayload(4)}}},
                    {2, {{"1/1e", statusPayload(0x0013)}}}}};
const Account kAim{"AIM",
                   toInt(TrelinkNetwork::Aim),
                   "myscreen",
                   "alice",
                   1,
                   "AOL",
                   false,
                   {{1, {{"1/1e", statusPayload(0x0000)}, {"1/11", ""}}},
                    {0, {{"1/1e", statusPayload(0x0000)}, {"1/11", ""}}}}};

using kavio::test::InFolder;

class OscarHost {
protected:
    void setUpHost() { hostCalls = &calls; }
    void tearDownHost() {
        hostReacts = nullptr;
        dllDeinit();
        hostCalls = nullptr;
    }

    // Hello, the login reply (or a refusal), and a BOS server whose contact list comes in two
    // replies: a group and the buddy, then "My Name" and the visibility item.
    void scriptServers(const Account& a, bool refuse = false, bool withList = true) {
        std::vector<std::string> list;
        if (withList) {
            list = {ofr::rosterReply({ofr::rosterItem("Friends", 3, 0, 1),
                                      ofr::rosterItem(a.buddy, 3, 7, 0, ofr::tlv(0x131, "Buddy One"))},
                                     0),
                    finalListReply()};
        }
        scriptServersWithList(a, list, refuse);
    }
    // As above, with the contact-list replies given (13/06 bodies).
    void scriptServersWithList(const Account& a, const std::vector<std::string>& list, bool refuse = false) {
        if (refuse) {
            ofr::scriptLoginRefused(loginServer, static_cast<int>(a.id));
        } else if (a.icq) {
            ofr::scriptIcqLogin(loginServer, bosAddress(), std::string(256, '\x5A'));
        } else {
            ofr::scriptAimLogin(loginServer, "4711", bosAddress(), std::string(256, '\x5A'));
        }
        ofr::scriptBos(bos, list, {{2002, "one"}, {3003, "two"}, {4004, "three"}}, motd);
        loginServer.start();
        bos.start();
    }
    static std::string finalListReply() {
        return ofr::rosterReply({ofr::rosterItem("My Name", 3, 8, 0), ofr::visibilityItem(kVisibilityId, 4)},
                                0x3DFC5381);
    }
    std::string bosAddress() const { return "127.0.0.1:" + num(bosVia ? bosVia : bos.port()); }

    uint32_t start(const Account& a, int logMode = 1, int attempts = 0) {
        EXPECT_EQ(dllInit(1, logMode, &table, callbacks), 0u);
        return startTransport(a.id, a.login.c_str(), static_cast<int32_t>(a.login.size()), password.c_str(),
                              static_cast<int32_t>(password.size()), "127.0.0.1", 9, loginServer.port(), 1,
                              attempts);
    }

    template <class Pred>
    bool pumpUntil(Pred pred) {
        for (int i = 0; i < 4000 && !pred(); ++i) {
            dllProcessEvents(5);
        }
        return pred();
    }
    // Moves virtual time on in 10 ms steps, serving the library at each.
    void advance(uint64_t ms) {
        for (uint64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            dllProcessEvents(0);
        }
    }

    size_t count(const std::string& call) const {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    bool called(const std::string& call) const { return count(call) > 0; }
    size_t framesToBos(const std::string& name) const {
        const auto frames = bos.received();
        return static_cast<size_t>(std::count_if(frames.begin(), frames.end(),
                                                 [&](const ofr::Flap& f) { return nameOf(f) == name; }));
    }
    // The whole sign-on is through: the host was told, the status and the closing idle time have
    // reached the server and, on ICQ, so has the delete request after the offline messages.
    bool signedOn(const Account& a) {
        return pumpUntil([&] {
            return called("connected " + num(a.id)) && framesToBos("1/11") >= 2 &&
                   (!a.icq || framesToBos("15/2") >= 2);
        });
    }
    // Waits for n more frames at the BOS server than it had at mark, and returns them.
    std::vector<ofr::Flap> framesAfter(size_t mark, size_t n) {
        pumpUntil([&] { return bos.receivedCount() >= mark + n; });
        const auto frames = bos.received();
        return std::vector<ofr::Flap>(frames.begin() + static_cast<long>(std::min(mark, frames.size())),
                                      frames.end());
    }
    // Sends an own-status request and waits until it has reached the server: every frame the
    // library sent before it has arrived too.
    void syncWithServer(uint32_t networkId) {
        const size_t before = framesToBos("1/1e");
        ASSERT_EQ(changeStatus(networkId, 1), 0u);
        ASSERT_TRUE(pumpUntil([&] { return framesToBos("1/1e") > before; }));
    }
    std::string orbiLog() const { return readFile(dir.file("orbi.log")); }

    TempDir dir;
    InFolder in{dir.path()};
    std::shared_ptr<win32::VirtualClock> clock = std::make_shared<win32::VirtualClock>();
    win32::EventLoop loop{clock, std::make_shared<win32::StaticResolver>()};
    ofr::FakeOscarServer loginServer;
    ofr::FakeOscarServer bos;
    std::vector<std::string> calls;
    HostCallbackTable table = hostTable();
    ofr::MessageOfTheDay motd = ofr::MessageOfTheDay::After;
    std::string password = kPassword;
    int32_t callbacks = 11;
    // The port the login server sends the client to for the BOS server (0: the BOS server's own).
    int bosVia = 0;
};

class TrelinkOscar : public OscarHost, public ::testing::TestWithParam<Account> {
protected:
    void SetUp() override { setUpHost(); }
    void TearDown() override { tearDownHost(); }
    const Account& a() const { return GetParam(); }
    std::string id() const { return num(a().id); }

    void signOn(int attempts = 0) {
        scriptServers(a());
        ASSERT_EQ(start(a(), 1, attempts), 0u);
        ASSERT_TRUE(signedOn(a()));
    }
    // The buddy comes online (occupied) and the host has been told.
    void buddyArrives() {
        bos.push({{2, ofr::buddyArrived(a().buddy, 0x0011)}});
        ASSERT_TRUE(pumpUntil(
            [&] { return called("status " + id() + " " + a().buddy + " " + num(a().arrivalStatus)); }));
    }
};

TEST_P(TrelinkOscar, SignsOnWithTheListInTwoRepliesAndTheOfflineMessages) {
    signOn();
    EXPECT_EQ(count("connected " + id()), 1u);
    std::vector<std::string> added;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(added),
                 [](const std::string& c) { return c.rfind("added ", 0) == 0; });
    EXPECT_EQ(added, (std::vector<std::string>{"added " + id() + " " + a().buddy + " Buddy One 0",
                                               "added " + id() + " myname My Name 0"}));
    // The group is kept by the library (event 32), with no host call.
    EXPECT_NE(orbiLog().find("__EVENT_ADD_GROUP_TO_CONTACT_LIST"), std::string::npos);
    EXPECT_EQ(getTransportState(a().id), 1u);
    EXPECT_EQ(isTransportStarted(a().id), 1u);

    // The configured status went out with the direct-connection data, on ICQ followed by the
    // visibility item of the list.
    const auto frames = bos.received();
    std::vector<std::string> names;
    for (const auto& f : frames) {
        names.push_back(nameOf(f));
    }
    const auto status = std::find(names.begin(), names.end(), "1/1e");
    ASSERT_NE(status, names.end());
    const auto at = static_cast<size_t>(status - names.begin());
    EXPECT_EQ(frames[at].payload.size(), 65u);
    if (a().icq) {
        ASSERT_LT(at + 1, frames.size());
        EXPECT_EQ(frames[at + 1].payload, privacyPayload(4));
    }

    std::vector<std::string> messages;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(messages),
                 [](const std::string& c) { return c.rfind("message ", 0) == 0; });
    if (a().icq) {
        EXPECT_EQ(messages, (std::vector<std::string>{"message 0 2002 Offline Msg:one",
                                                      "message 0 3003 Offline Msg:two",
                                                      "message 0 4004 Offline Msg:three"}));
    } else {
        EXPECT_TRUE(messages.empty());
    }
    // One request, one delete, and no second round even when the list is sent again (the message
    // behind it shows that the library has taken it).
    bos.push({{2, ofr::snac(0x13, 0x06, 0, finalListReply())},
              {2, ofr::channel1Message("cookie09", a().buddy, "next")}});
    ASSERT_TRUE(pumpUntil([&] { return called("message " + id() + " " + a().buddy + " next"); }));
    syncWithServer(a().id);
    EXPECT_EQ(framesToBos("15/2"), a().icq ? 2u : 0u);
    EXPECT_EQ(count("message 0 2002 Offline Msg:one"), a().icq ? 1u : 0u);
}

TEST_P(TrelinkOscar, ABuddyComesOnlineAndGoesOffline) {
    signOn();
    buddyArrives();
    bos.push({{2, ofr::buddyDeparted(a().buddy)}});
    EXPECT_TRUE(pumpUntil([&] { return called("status " + id() + " " + a().buddy + " 0"); }));
}

TEST_P(TrelinkOscar, ReceivesMessagesOnTheThreeChannels) {
    signOn();
    const std::string c1 = "cookie01", c2 = "cookie02", c4 = "cookie04", ft = "cookieFT";
    bos.push({{2, ofr::channel1Message(ft, a().buddy, "KAVIOGATEWAYFT001 part of a file transfer")},
              {2, ofr::channel1Message(c1, a().buddy, "<HTML><BODY>Hi &amp; bye</BODY></HTML>")},
              {2, ofr::channel2Message(c2, a().buddy, "second &lt;2&gt;", 0x0102)},
              {2, ofr::channel4Message(c4, a().buddy, 1001, "third")}});
    const std::string from = "message " + id() + " " + a().buddy + " ";
    ASSERT_TRUE(pumpUntil([&] { return called(from + "third"); }));
    // A frame sent afterwards has reached the server, so every acknowledgement has too.
    syncWithServer(a().id);

    std::vector<std::string> messages;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(messages), [](const std::string& c) {
        return c.rfind("message ", 0) == 0 && c.find("Offline") == std::string::npos;
    });
    // Only a text marked as HTML is read as HTML on ICQ; AIM reads every text so.
    const std::string second = a().icq ? "second &lt;2&gt;" : "second <2>";
    EXPECT_EQ(messages, (std::vector<std::string>{from + "Hi & bye", from + second, from + "third"}));

    std::vector<std::string> acks;
    for (const auto& f : bos.received()) {
        if (nameOf(f) == "4/b") {
            acks.push_back(f.payload);
        }
    }
    if (a().icq) {
        EXPECT_EQ(acks, (std::vector<std::string>{ackPayload(c2, a().buddy, "second &lt;2&gt;", 0x0102),
                                                  ackPayload(c4, a().buddy, "third", 0)}));
    } else {
        EXPECT_TRUE(acks.empty());
    }
}

TEST_P(TrelinkOscar, SendsAMessage) {
    signOn();
    buddyArrives();
    const size_t mark = bos.receivedCount();
    ASSERT_EQ(sendMessage(a().id, "a<b", 3, a().buddy.c_str(), static_cast<int32_t>(a().buddy.size())), 0u);
    // The message, asking for its acknowledgement, then an ICBM parameters request of an id of
    // its own, whose answer shows that the server has read the message.
    const auto frames = framesAfter(mark, 2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(nameOf(frames[1]), "4/4");
    EXPECT_NE(ofr::parseSnac(frames[1].payload)->requestId, 0u);
    const auto sent = ofr::parseSnac(frames[0].payload);
    ASSERT_TRUE(sent.has_value());
    ASSERT_GE(sent->body.size(), 8u);
    // The cookie is random and the request id counts: the rest is fixed.
    const std::string body = a().icq ? "a<b" : "a&lt;b";
    EXPECT_EQ(ofr::hex(frames[0].payload),
              ofr::hex(messagePayload(sent->requestId, sent->body.substr(0, 8), a().buddy, body)));
}

// "é", "ü" and "€" (outside Latin-1) cross as UTF-8 to the host and as UCS-2BE to the server.
TEST_P(TrelinkOscar, TextsInOtherCharactersRoundTrip) {
    signOn();
    buddyArrives();
    const std::string text = "\xC3\xA9\xC3\xBC\xE2\x82\xAC";
    const std::string ucs2 = ofr::bytes("00 E9 00 FC 20 AC");
    bos.push({{2, ofr::channel1Message("cookie01", a().buddy, text, 0)},
              {2, ofr::channel1Message("cookie02", a().buddy, ucs2, 2)},
              {2, ofr::channel1Message("cookie03", a().buddy, ofr::bytes("E9 FC"), 3)}});
    const std::string from = "message " + id() + " " + a().buddy + " ";
    ASSERT_TRUE(pumpUntil([&] { return count(from + text) == 2 && called(from + "\xC3\xA9\xC3\xBC"); }));

    const size_t mark = bos.receivedCount();
    ASSERT_EQ(sendMessage(a().id, text.c_str(), static_cast<int32_t>(text.size()), a().buddy.c_str(),
                          static_cast<int32_t>(a().buddy.size())),
              0u);
    const auto frames = framesAfter(mark, 1);
    ASSERT_FALSE(frames.empty());
    const std::string fragment = ofr::u16(0x0101) + ofr::u16(static_cast<uint16_t>(ucs2.size() + 4)) +
                                 ofr::u16(2) + ofr::u16(0) + ucs2;
    EXPECT_NE(frames.front().payload.find(fragment), std::string::npos) << ofr::hex(frames.front().payload);
}

// What a receiver makes of one AIM message's HTML entities.
std::string unescaped(const std::string& html) {
    std::string out;
    for (size_t i = 0; i < html.size();) {
        const auto entity = [&](const char* e) { return html.compare(i, std::strlen(e), e) == 0; };
        if (entity("&lt;")) {
            out += '<';
            i += 4;
        } else if (entity("&gt;")) {
            out += '>';
            i += 4;
        } else if (entity("&amp;")) {
            out += '&';
            i += 5;
        } else {
            out += html[i++];
        }
    }
    return out;
}

// A text longer than one message goes out in several, split between characters (and entities):
// each is one a receiving gateway delivers whole (1,499 bytes), and together they are the text.
TEST_P(TrelinkOscar, ALongTextArrivesWholeInSeveralMessages) {
    constexpr size_t kReceiverLimit = 1499;
    std::string markup;
    while (markup.size() < 3000) {
        markup += "<b>&x";
    }
    std::string cyrillic;
    for (int i = 0; i < 3000; ++i) {
        cyrillic += i % 2 ? "\xD0\xB6" : "\xD1\x8F";
    }
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"ASCII", std::string(3000, 'q')}, {"markup", markup.substr(0, 3000)}, {"Cyrillic", cyrillic}};
    signOn();
    buddyArrives();
    for (const auto& c : cases) {
        const size_t mark = framesToBos("4/6");
        ASSERT_EQ(sendMessage(a().id, c.text.c_str(), static_cast<int32_t>(c.text.size()), a().buddy.c_str(),
                              static_cast<int32_t>(a().buddy.size())),
                  0u);
        syncWithServer(a().id);
        std::string arrived;
        size_t seen = 0;
        for (const auto& f : bos.received()) {
            if (nameOf(f) != "4/6" || seen++ < mark) {
                continue;
            }
            const std::string piece = ofr::readable(*ofr::sentChannel1Text(*ofr::parseSnac(f.payload)));
            EXPECT_LE(piece.size(), kReceiverLimit) << c.name;
            arrived += a().icq ? piece : unescaped(piece);
        }
        EXPECT_GT(seen - mark, 1u) << c.name;
        EXPECT_EQ(arrived, c.text) << c.name;
    }
    EXPECT_FALSE(called("notice " + id() + " 4"));
}

// The mark of our own kind counts only inside the direct-connection data, where our writer puts
// it, never in a screen name or another TLV.
TEST_P(TrelinkOscar, OwnKindMarkOnlyWhereOurWriterPutsIt) {
    signOn();
    const std::string mark = "KV5";
    const std::string directInfo =
        ofr::tlv(0x0C, ofr::u32(0) + ofr::u32(0) + ofr::u8(4) + ofr::u16(8) + ofr::u32(0x1234) + ofr::u16(0) +
                           ofr::u16(0x55) + ofr::u32(1) + mark + ofr::u8(3) + std::string(10, '\0'));
    const std::string line = "Added new  OB+ User";
    const auto marked = [&] {
        const std::string log = orbiLog();
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++n;
        }
        return n;
    };
    bos.push({{2, ofr::buddyArrived("x" + mark + "fan", 0)},
              {2, ofr::buddyArrived(a().buddy, 0, {ofr::tlv(0x02, "status " + mark + " text")})}});
    ASSERT_TRUE(pumpUntil([&] { return called("status " + id() + " " + a().buddy + " 1"); }));
    syncWithServer(a().id);
    EXPECT_EQ(marked(), 0u);
    bos.push({{2, ofr::buddyArrived(a().buddy, 0x0011, {directInfo})}});
    EXPECT_TRUE(pumpUntil([&] { return marked() == 1; }));
}

// A status is reported once; a loss takes every online contact offline once before the reconnect,
// and the reconnect brings them back as a first sign-on does.
TEST_P(TrelinkOscar, PresenceFollowsALossAndTheReconnect) {
    signOn(1);
    buddyArrives();
    bos.push({{2, ofr::buddyArrived(a().buddy, 0x0011)}});
    syncWithServer(a().id);
    ASSERT_TRUE(pumpUntil([&] { return bos.receivedCount() > 0; }));
    const std::string online = "status " + id() + " " + a().buddy + " " + num(a().arrivalStatus);
    const std::string offline = "status " + id() + " " + a().buddy + " 0";
    EXPECT_EQ(count(online), 1u);

    bos.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return called(offline); }));
    EXPECT_EQ(count(offline), 1u);
    advance(2100);
    ASSERT_TRUE(pumpUntil([&] { return count("connected " + id()) == 2; }));
    ASSERT_TRUE(pumpUntil([&] { return framesToBos("1/11") >= 4; }));
    bos.push({{2, ofr::buddyArrived(a().buddy, 0x0011)}});
    EXPECT_TRUE(pumpUntil([&] { return count(online) == 2; }));
    EXPECT_EQ(count(offline), 1u);
}

// The connected notice comes on the BOS hello, before the sign-on is through: a message sent at
// once waits for the sign-on and then goes out once.
TEST_P(TrelinkOscar, AMessageSentAtTheConnectedNoticeWaitsForTheSignOn) {
    if (!a().icq) {
        GTEST_SKIP() << "AIM refuses a message to a contact it has as offline at the call";
    }
    signOn(1);
    bos.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return isTransportStarted(a().id) == 0; }));
    advance(2100);
    ASSERT_TRUE(pumpUntil([&] { return count("connected " + id()) == 2; }));
    const size_t sentBefore = framesToBos("4/6");
    ASSERT_EQ(sendMessage(a().id, "early", 5, a().buddy.c_str(), static_cast<int32_t>(a().buddy.size())), 0u);
    ASSERT_TRUE(pumpUntil([&] { return framesToBos("1/11") >= 4; }));
    EXPECT_TRUE(pumpUntil([&] { return framesToBos("4/6") == sentBefore + 1; }));
    syncWithServer(a().id);
    EXPECT_EQ(framesToBos("4/6"), sentBefore + 1);
    EXPECT_FALSE(called("notice " + id() + " 4"));
}

TEST_P(TrelinkOscar, SetsTheOwnStatus) {
    signOn();
    for (const StatusStep& step : a().statusSteps) {
        const size_t mark = bos.receivedCount();
        ASSERT_EQ(changeStatus(a().id, step.status), 0u);
        const auto frames = framesAfter(mark, step.frames.size());
        ASSERT_EQ(frames.size(), step.frames.size()) << "status " << step.status;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(nameOf(frames[i]), step.frames[i].first) << "status " << step.status;
            if (!step.frames[i].second.empty()) {
                EXPECT_EQ(ofr::hex(frames[i].payload), ofr::hex(step.frames[i].second))
                    << "status " << step.status;
            }
        }
    }
}

// ---- contact-list changes and authorization ----

// The payload of a list item request (13/08 add, 13/09 update, 13/0A delete).
std::string listItemPayload(uint16_t subtype, uint32_t requestId, const std::string& name, uint16_t group,
                            uint16_t item, uint16_t type, const std::string& tlvs = "") {
    return ofr::snac(0x13, subtype, requestId, ofr::rosterItem(name, group, item, type, tlvs));
}

class TrelinkOscarList : public TrelinkOscar {
protected:
    // The list has the group Friends (3) with the buddy (7) and "My Name" (8), and the group
    // Work (4) with "solo" (12) alone.
    void signOnWithList() {
        ofr::scriptListAcks(bos, [this](const ofr::Snac& request) { return resultFor(request); });
        scriptServersWithList(
            a(), {ofr::rosterReply({ofr::rosterItem("Friends", 3, 0, 1),
                                    ofr::rosterItem(a().buddy, 3, 7, 0, ofr::tlv(0x131, "Buddy One")),
                                    ofr::rosterItem("Work", 4, 0, 1), ofr::rosterItem("solo", 4, 12, 0)},
                                   0),
                  finalListReply()});
        ASSERT_EQ(start(a()), 0u);
        ASSERT_TRUE(signedOn(a()));
    }
    // Runs on the server's thread: "needauth" needs authorization the first time it is added.
    uint16_t resultFor(const ofr::Snac& request) {
        const bool needsAuthorization = request.subtype == 0x08 && request.body.substr(2, 8) == "needauth";
        return needsAuthorization && !authorizationAsked_.exchange(true) ? 0x0E : ofr::kListEditDone;
    }
    // Names of the frames the server got after mark, once count of them named last are in.
    std::vector<std::string> namesAfter(size_t mark, const std::string& last, size_t count) {
        pumpUntil([&] { return framesToBos(last) >= count; });
        std::vector<std::string> names;
        const auto frames = bos.received();
        for (size_t i = mark; i < frames.size(); ++i) {
            names.push_back(nameOf(frames[i]));
        }
        return names;
    }
    std::vector<std::string> callsAfter(size_t mark) const {
        return std::vector<std::string>(calls.begin() + static_cast<long>(mark), calls.end());
    }
    // The payloads of the frames named name that the server got after mark.
    std::vector<std::string> payloadsAfter(size_t mark, const std::string& name) const {
        std::vector<std::string> out;
        const auto frames = bos.received();
        for (size_t i = mark; i < frames.size(); ++i) {
            if (nameOf(frames[i]) == name) {
                out.push_back(ofr::hex(frames[i].payload));
            }
        }
        return out;
    }

    // The host call of a contact added with that nick: AIM keeps the screen name as the nick.
    std::string added(const std::string& contact, const std::string& nick) const {
        return "added " + id() + " " + contact + " " + (a().icq ? nick : contact) + " 0";
    }

    std::atomic<bool> authorizationAsked_{false};
};

TEST_P(TrelinkOscarList, AddingAContactListsItInItsGroup) {
    signOnWithList();
    const size_t mark = bos.receivedCount();
    const size_t callMark = calls.size();
    ASSERT_EQ(addUser(a().id, "newbuddy", 8, "New", 3), 0u);
    EXPECT_EQ(namesAfter(mark, "3/4", 1),
              (std::vector<std::string>{"13/11", "13/8", "13/9", "13/12", "3/4"}));
    EXPECT_EQ(callsAfter(callMark), std::vector<std::string>{added("newbuddy", "New")});
    // The group update lists the new buddy beside the others, under the id it was added with.
    const auto add = ofr::parseSnac(bos.received()[mark + 1].payload);
    ASSERT_TRUE(add.has_value());
    const std::string newItem = add->body.substr(2 + 8 + 2, 2);
    const auto update = payloadsAfter(mark, "13/9");
    ASSERT_EQ(update.size(), 1u);
    const std::string members = ofr::u16(7) + ofr::u16(8) + newItem;
    const auto listed = ofr::parseSnac(bos.received()[mark + 2].payload);
    ASSERT_TRUE(listed.has_value());
    const auto tlvs = ofr::parseTlvs(listed->body.substr(2 + 7 + 8));
    ASSERT_TRUE(tlvs.has_value());
    std::string got = tlvs->at(0).value;
    EXPECT_EQ(got.size(), members.size());
    for (size_t i = 0; i < members.size(); i += 2) {
        EXPECT_NE(got.find(members.substr(i, 2)), std::string::npos) << i;
    }
    EXPECT_NE(newItem, ofr::u16(0));
}

TEST_P(TrelinkOscarList, AnAddThatNeedsAuthorizationAsksForItAndAddsAgain) {
    signOnWithList();
    const size_t mark = bos.receivedCount();
    const size_t callMark = calls.size();
    ASSERT_EQ(addUser(a().id, "needauth", 8, "Need", 4), 0u);
    EXPECT_EQ(namesAfter(mark, "13/12", 2), (std::vector<std::string>{"13/11", "13/8", "13/12", "13/18",
                                                                      "13/11", "13/8", "13/9", "13/12"}));
    EXPECT_EQ(callsAfter(callMark), std::vector<std::string>{added("needauth", "Need")});
    EXPECT_EQ(
        payloadsAfter(mark, "13/18"),
        std::vector<std::string>{ofr::hex(ofr::snac(
            0x13, 0x18, 0x18, ofr::u8(8) + "needauth" + ofr::u16(15) + "Please, add me." + ofr::u16(0)))});
    // ICQ marks the re-add as awaiting authorization; AIM carries no TLVs.
    const auto adds = payloadsAfter(mark, "13/8");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[1].find(ofr::hex(ofr::tlv(0x66, ""))) != std::string::npos, a().icq);
}

TEST_P(TrelinkOscarList, RemovingTwoContactsOneTheLastOfItsGroup) {
    signOnWithList();
    const size_t mark = bos.receivedCount();
    const size_t callMark = calls.size();
    ASSERT_EQ(removeUser(a().id, "solo", 4), 0u);
    ASSERT_EQ(removeUser(a().id, a().buddy.c_str(), static_cast<int32_t>(a().buddy.size())), 0u);
    EXPECT_EQ(namesAfter(mark, "13/12", 2),
              (std::vector<std::string>{"13/11", "13/a", "13/9", "13/12", "13/11", "13/a", "13/9", "13/12"}));
    EXPECT_EQ(callsAfter(callMark),
              (std::vector<std::string>{"removed " + id() + " solo", "removed " + id() + " " + a().buddy}));
    EXPECT_EQ(
        payloadsAfter(mark, "13/9"),
        (std::vector<std::string>{
            ofr::hex(listItemPayload(0x09, 0x30009, "Work", 4, 0, 1, ofr::tlv(0xC8, ""))),
            ofr::hex(listItemPayload(0x09, 0x30009, "Friends", 3, 0, 1, ofr::tlv(0xC8, ofr::u16(8))))}));
}

TEST_P(TrelinkOscarList, RenamingAContact) {
    signOnWithList();
    const std::string buddy = a().buddy;
    const auto length = static_cast<int32_t>(buddy.size());
    if (!a().icq) {
        EXPECT_EQ(changeNick(a().id, buddy.c_str(), length, "Other", 5), 9u);
        return;
    }
    const size_t mark = bos.receivedCount();
    ASSERT_EQ(changeNick(a().id, buddy.c_str(), length, "Other", 5), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("nick " + id() + " " + buddy + " Other"); }));
    EXPECT_EQ(payloadsAfter(mark, "13/9"), std::vector<std::string>{ofr::hex(listItemPayload(
                                               0x09, 0x20009, buddy, 3, 7, 0, ofr::tlv(0x131, "Other")))});
}

TEST_P(TrelinkOscarList, TwoAddsInARowBothCompleteInOrder) {
    signOnWithList();
    const size_t mark = bos.receivedCount();
    const size_t callMark = calls.size();
    ASSERT_EQ(addUser(a().id, "first", 5, "First", 5), 0u);
    ASSERT_EQ(addUser(a().id, "second", 6, "Second", 6), 0u);
    EXPECT_EQ(namesAfter(mark, "3/4", 2),
              (std::vector<std::string>{"13/11", "13/8", "13/9", "13/12", "3/4", "13/11", "13/8", "13/9",
                                        "13/12", "3/4"}));
    EXPECT_EQ(callsAfter(callMark),
              (std::vector<std::string>{added("first", "First"), added("second", "Second")}));
    const auto adds = payloadsAfter(mark, "13/8");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_NE(adds[0].find(ofr::hex("first")), std::string::npos);
    EXPECT_NE(adds[1].find(ofr::hex("second")), std::string::npos);
}

// The host answers inside its callback: a grant to one asker, a refusal to one whose request came
// with the leading block.
TEST_P(TrelinkOscarList, ARequestReachesTheHostAndItsAnswerIsSent) {
    signOnWithList();
    // ICQ ids are numbers; an AIM screen name is normalised (lower case, no blanks).
    const std::string asker = a().icq ? "12345678" : "Asker One", askerId = a().icq ? "12345678" : "askerone";
    const std::string third = a().icq ? "23456" : "Third Asker", thirdId = a().icq ? "23456" : "thirdasker";
    hostReacts = [&](const std::string& call) {
        if (call == "auth " + id() + " " + askerId) {
            authorizationAnswer(a().id, askerId.c_str(), 8, 1);
        } else if (call == "auth " + id() + " 4711") {
            authorizationAnswer(a().id, "4711", 4, 0);
        }
    };
    const size_t mark = bos.receivedCount();
    bos.push({{2, ofr::authorizationRequest(asker, "please", ofr::LeadingBlock::None)},
              {2, ofr::addedYou(asker, ofr::LeadingBlock::Flagged)},
              {2, ofr::authorizationRequest("4711", "me too", ofr::LeadingBlock::Flagged)},
              {2, ofr::authorizationRequest(third, "hello", ofr::LeadingBlock::Unflagged)}});
    ASSERT_TRUE(pumpUntil([&] { return framesToBos("13/1a") == 2; }));
    EXPECT_EQ(payloadsAfter(mark, "13/1a"),
              (std::vector<std::string>{
                  ofr::hex(ofr::snac(0x13, 0x1A, 0x1A, ofr::u8(8) + askerId + ofr::u8(1) + ofr::u32(0))),
                  ofr::hex(ofr::snac(0x13, 0x1A, 0x1A, ofr::u8(4) + "4711" + ofr::u8(0) + ofr::u32(0)))}));
    EXPECT_EQ(count("auth " + id() + " " + askerId), 1u);
    // A block before the data is skipped also when no flag announces it.
    EXPECT_TRUE(pumpUntil([&] { return called("auth " + id() + " " + thirdId); }));
}

INSTANTIATE_TEST_SUITE_P(IcqAndAim, TrelinkOscarList, ::testing::Values(kIcq, kAim),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TrelinkOscar, ARefusedLoginStops) {
    scriptServers(a(), true);
    ASSERT_EQ(start(a()), 0u);
    ASSERT_TRUE(pumpUntil([&] { return called("notice " + id() + " 6"); }));
    EXPECT_EQ(isTransportStarted(a().id), 0u);
    // The manager's check ends the transport.
    advance(2100);
    EXPECT_EQ(getTransportState(a().id), 3u);
    EXPECT_TRUE(called("disconnected " + id()));
    EXPECT_EQ(count("notice " + id() + " 6"), 1u);
    EXPECT_FALSE(called("connected " + id()));
    EXPECT_FALSE(bos.accepted());
    EXPECT_EQ(loginServer.connections(), 1);
}

TEST_P(TrelinkOscar, AServerCloseReconnects) {
    signOn(1);
    bos.closeClient();
    ASSERT_TRUE(pumpUntil([&] { return isTransportStarted(a().id) == 0; }));
    EXPECT_NE(orbiLog().find(a().noticeName + ": DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT"),
              std::string::npos);
    EXPECT_EQ(loginServer.connections(), 1);

    // The supervision restarts the transport with a fresh object.
    advance(2100);
    EXPECT_TRUE(called("notice " + id() + " 7"));
    ASSERT_TRUE(pumpUntil([&] { return count("connected " + id()) == 2; }));
    EXPECT_EQ(loginServer.connections(), 2);
    EXPECT_EQ(bos.connections(), 2);
    EXPECT_EQ(isTransportStarted(a().id), 1u);
}

// A 13/06 body that makes a frame payload of exactly `size` bytes: the leading items, then buddies
// numbered on from `next` (name and nick TLV, the last one padded with a comment TLV), then the
// trailing items. The host calls the buddies must give go to `expected`.
std::string fullRosterReply(size_t size, const std::vector<std::string>& leading,
                            const std::vector<std::string>& trailing, uint32_t timestamp, int& next,
                            uint32_t networkId, std::vector<std::string>& expected) {
    constexpr size_t kFixed = 10 + 1 + 2 + 4; // SNAC header, version, count, time stamp
    constexpr size_t kBuddy = 2 + 6 + 8 + 4 + 10;
    std::vector<std::string> items = leading;
    size_t used = kFixed;
    for (const std::string& item : leading) {
        used += item.size();
    }
    for (const std::string& item : trailing) {
        used += item.size();
    }
    auto buddy = [&](const std::string* padding) {
        char name[8], nick[12];
        std::snprintf(name, sizeof name, "b%05d", next);
        std::snprintf(nick, sizeof nick, "Nick %05d", next);
        ++next;
        expected.push_back("added " + num(networkId) + " " + name + " " + nick + " 0");
        std::string tlvs = ofr::tlv(0x131, nick);
        if (padding) {
            tlvs += ofr::tlv(0x13C, *padding);
        }
        items.push_back(ofr::rosterItem(name, 3, static_cast<uint16_t>(next), 0, tlvs));
        used += items.back().size();
    };
    while (size - used >= 2 * kBuddy + 4) {
        buddy(nullptr);
    }
    const std::string padding(size - used - kBuddy - 4, 'c');
    buddy(&padding);
    items.insert(items.end(), trailing.begin(), trailing.end());
    const std::string body = ofr::rosterReply(items, timestamp);
    EXPECT_EQ(body.size() + 10, size);
    return body;
}

TEST_P(TrelinkOscar, AContactListInRepliesOfFullSizeDeliversEveryContact) {
    // Replies of 6,807 bytes, as real servers send them, the last one closing the list.
    constexpr size_t kReplySize = 6807;
    int next = 1;
    std::vector<std::string> expected;
    std::vector<std::string> list;
    list.push_back(
        fullRosterReply(kReplySize, {ofr::rosterItem("Friends", 3, 0, 1)}, {}, 0, next, a().id, expected));
    list.push_back(fullRosterReply(kReplySize, {}, {}, 0, next, a().id, expected));
    list.push_back(fullRosterReply(kReplySize, {}, {ofr::visibilityItem(kVisibilityId, 4)}, 0x3DFC5381, next,
                                   a().id, expected));
    scriptServersWithList(a(), list);
    ASSERT_EQ(start(a()), 0u);
    ASSERT_TRUE(signedOn(a()));
    std::vector<std::string> added;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(added),
                 [](const std::string& c) { return c.rfind("added ", 0) == 0; });
    EXPECT_GT(expected.size(), 600u);
    EXPECT_EQ(added, expected);
}

TEST_P(TrelinkOscar, AServerThatStopsReadingIsDroppedAsLostAndTheTransportReconnects) {
    signOn(1);
    buddyArrives(); // AIM sends only to a buddy online
    bos.stopReading();
    // The kernel's buffers fill first, then the socket's own bounded queue; the send that would
    // pass its bound fails and drops the connection, so later sends find no transport.
    const std::string text(400, 'x');
    constexpr int kMostSends = 100000; // some 50 MB: far beyond the buffers and the queue
    int sends = 0;
    while (sends < kMostSends &&
           sendMessage(a().id, text.c_str(), static_cast<int32_t>(text.size()), a().buddy.c_str(),
                       static_cast<int32_t>(a().buddy.size())) == 0) {
        if (++sends % 16 == 0) {
            dllProcessEvents(0);
        }
    }
    EXPECT_LT(sends, kMostSends);
    EXPECT_EQ(isTransportStarted(a().id), 0u);
    EXPECT_NE(orbiLog().find("CAIMReader::ConnectionFailed()=0x0002 (etc error)"), std::string::npos);

    // The supervision tells the host and starts the transport again.
    advance(2100);
    EXPECT_TRUE(called("notice " + id() + " 7"));
    ASSERT_TRUE(pumpUntil([&] { return count("connected " + id()) == 2; }));
    EXPECT_EQ(bos.connections(), 2);
    EXPECT_EQ(isTransportStarted(a().id), 1u);
}

TEST_P(TrelinkOscar, TheServersEndStops) {
    signOn(3);
    bos.push({{4, ""}});
    ASSERT_TRUE(pumpUntil([&] { return called("notice " + id() + " 5"); }));
    EXPECT_EQ(isTransportStarted(a().id), 0u);
    const std::string log = orbiLog();
    EXPECT_NE(log.find(a().noticeName + ": DISCONNECTION_STATUS_DISCONNECT\r\n"), std::string::npos);
    EXPECT_EQ(log.find("DISCONNECT_AND_RECONECT"), std::string::npos);

    advance(3000);
    EXPECT_EQ(getTransportState(a().id), 3u);
    EXPECT_TRUE(called("disconnected " + id()));
    EXPECT_EQ(loginServer.connections(), 1);
}

// The server's close ends the connection: what follows it in the stream is never read.
TEST_P(TrelinkOscar, ACloseFrameEndsTheConnectionOnce) {
    signOn(3);
    buddyArrives();
    bos.push(
        {{4, ""}, {2, ofr::channel1Message("cookie01", a().buddy, "after the close")}, {4, ""}, {4, ""}});
    ASSERT_TRUE(pumpUntil([&] { return called("notice " + id() + " 5"); }));
    advance(3000);
    ASSERT_TRUE(pumpUntil([&] { return bos.clientClosed(); }));
    EXPECT_EQ(count("notice " + id() + " 5"), 1u);
    EXPECT_EQ(count("notice " + id() + " 7"), 1u);
    EXPECT_EQ(count("disconnected " + id()), 1u);
    EXPECT_FALSE(called("message " + id() + " " + a().buddy + " after the close"));
    EXPECT_EQ(isTransportStarted(a().id), 0u);
}

// A frame longer than servers send (8 KB of payload) is a protocol error: the connection counts as
// lost, and nothing after it is read.
TEST_P(TrelinkOscar, AnOverlongFrameEndsTheConnectionAsLost) {
    signOn(1);
    buddyArrives();
    bos.push({{2, ofr::snac(0x13, 0x06, 0, std::string(8192 - 10 + 1, '\x2A'))},
              {2, ofr::channel1Message("cookie01", a().buddy, "after the long frame")}});
    ASSERT_TRUE(pumpUntil([&] { return isTransportStarted(a().id) == 0; }));
    const std::string log = orbiLog();
    EXPECT_THAT(log,
                HasSubstr("frame of 8193 bytes on channel 2 is over the limit of 8192, connection ended"));
    EXPECT_THAT(log, HasSubstr(a().noticeName + ": DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT"));
    EXPECT_FALSE(called("message " + id() + " " + a().buddy + " after the long frame"));
}

TEST_P(TrelinkOscar, StoppingSaysGoodbyeAndLetsGo) {
    signOn();
    ASSERT_EQ(stopTransport(a().id), 0u);
    EXPECT_TRUE(called("disconnected " + id()));
    ASSERT_TRUE(pumpUntil([&] { return bos.clientClosed(); }));
    const auto frames = bos.received();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(nameOf(frames.back()), "ch4");
    EXPECT_EQ(getTransportState(a().id), 3u);
}

TEST_P(TrelinkOscar, TheHostMayStopTheTransportInsideAMessageCallback) {
    signOn();
    const std::string first = "message " + id() + " " + a().buddy + " first";
    hostReacts = [&](const std::string& call) {
        if (call == first) {
            stopTransport(a().id);
            // A host that serves the library right away: the transport whose reader raised the
            // message is still below this callback and must outlive it.
            dllProcessEvents(0);
        }
    };
    bos.push({{2, ofr::channel1Message("cookie01", a().buddy, "first")},
              {2, ofr::channel1Message("cookie02", a().buddy, "second")}});
    ASSERT_TRUE(pumpUntil([&] { return bos.clientClosed(); }));
    for (int i = 0; i < 20; ++i) {
        dllProcessEvents(5);
    }
    // What came behind the stopping message reaches nobody.
    EXPECT_EQ(count(first), 1u);
    EXPECT_FALSE(called("message " + id() + " " + a().buddy + " second"));
    EXPECT_EQ(getTransportState(a().id), 3u);
}

TEST_P(TrelinkOscar, StoppingOnOneListItemEndsTheReplyThere) {
    signOn();
    const std::string first = "added " + id() + " bob bob 0";
    size_t stoppedAt = 0;
    hostReacts = [&](const std::string& call) {
        if (call == first) {
            stoppedAt = calls.size();
            stopTransport(a().id);
        }
    };
    bos.push(
        {{2, ofr::snac(0x13, 0x06, 0,
                       ofr::rosterReply(
                           {ofr::rosterItem("bob", 3, 21, 0), ofr::rosterItem("carol", 3, 22, 0)}, 0))}});
    ASSERT_TRUE(pumpUntil([&] { return bos.clientClosed(); }));
    for (int i = 0; i < 20; ++i) {
        dllProcessEvents(5);
    }
    // The stop's own notice is the last the host hears of the transport.
    ASSERT_GT(stoppedAt, 0u);
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(stoppedAt), calls.end()),
              std::vector<std::string>{"disconnected " + id()});
    EXPECT_EQ(getTransportState(a().id), 3u);
}

TEST_P(TrelinkOscar, AGoodbyeThatFailsReportsNothing) {
    signOn(3);
    // The server resets the connection unseen by the library: the goodbye of the stop fails.
    bos.resetClient();
    for (int i = 0; i < 2000 && !bos.clientReset(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(bos.clientReset());
    const size_t mark = calls.size();
    ASSERT_EQ(stopTransport(a().id), 0u);
    advance(3000);
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(mark), calls.end()),
              std::vector<std::string>{"disconnected " + id()});
    const std::string log = orbiLog();
    EXPECT_NE(log.find("CAIMReader::ConnectionFailed()=0x0002 (etc error)"), std::string::npos);
    EXPECT_EQ(log.find("DISCONNECTION_STATUS"), std::string::npos);
    EXPECT_EQ(getTransportState(a().id), 3u);
    EXPECT_EQ(loginServer.connections(), 1);
}

TEST_P(TrelinkOscar, KeepAlivesOnlyOnceTheListIsIn) {
    scriptServers(a(), false, false);
    // The keep-alive rounds are a minute apart, counted for the whole process (each logs a line):
    // the transport starts 40 s after one, so that the next comes within its sign-on's minute.
    ASSERT_EQ(dllInit(1, 1, &table, 11), 0u);
    ASSERT_EQ(keepAlive(1), 0u);
    const auto rounds = [&] {
        const std::string log = orbiLog();
        size_t n = 0;
        for (size_t at = log.find("TimerExpired()"); at != std::string::npos;
             at = log.find("TimerExpired()", at + 1))
            ++n;
        return n;
    };
    for (int second = 0; second < 62 && rounds() == 0; ++second)
        advance(1000);
    ASSERT_EQ(rounds(), 1u);
    advance(40000);
    ASSERT_EQ(start(a()), 0u);
    // The last request of the handshake; the list never answers.
    ASSERT_TRUE(pumpUntil([&] { return framesToBos("9/2") == 1; }));
    advance(25000);
    ASSERT_EQ(rounds(), 2u) << "a round passed during the sign-on";
    // A frame sent afterwards has reached the server, so a keep-alive would have too. No status
    // was applied yet, so ICQ also leaves the invisible mode.
    const size_t mark = bos.receivedCount();
    ASSERT_EQ(changeStatus(a().id, 1), 0u);
    const auto frames = framesAfter(mark, 2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(nameOf(frames[1]), a().icq ? "13/9" : "1/11");
    EXPECT_EQ(framesToBos("ch5"), 0u);

    bos.push({{2, ofr::snac(0x13, 0x06, 0, finalListReply())}});
    ASSERT_TRUE(pumpUntil([&] { return framesToBos("1/11") >= 2; }));
    advance(62000);
    EXPECT_TRUE(pumpUntil([&] { return framesToBos("ch5") >= 1; }));
    for (const auto& f : bos.received()) {
        if (f.channel == 5) {
            EXPECT_TRUE(f.payload.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(IcqAndAim, TrelinkOscar, ::testing::Values(kIcq, kAim),
                         [](const auto& info) { return std::string(info.param.name); });

std::string motdName(ofr::MessageOfTheDay motd) {
    switch (motd) {
    case ofr::MessageOfTheDay::Before:
        return "MotdBefore";
    case ofr::MessageOfTheDay::Absent:
        return "NoMotd";
    case ofr::MessageOfTheDay::After:
        break;
    }
    return "MotdAfter";
}

// The sign-on against servers that send the message of the day after the versions reply, before
// it, or not at all.
class TrelinkOscarHandshake : public OscarHost,
                              public ::testing::TestWithParam<std::tuple<Account, ofr::MessageOfTheDay>> {
protected:
    void SetUp() override {
        setUpHost();
        motd = std::get<1>(GetParam());
    }
    void TearDown() override { tearDownHost(); }
};

TEST_P(TrelinkOscarHandshake, SignsOnAsksForTheRatesOnceAndCarriesPresenceAndMessages) {
    const Account& account = std::get<0>(GetParam());
    const std::string id = num(account.id);
    scriptServers(account);
    ASSERT_EQ(start(account), 0u);
    ASSERT_TRUE(signedOn(account));
    EXPECT_EQ(framesToBos("1/6"), 1u);
    EXPECT_TRUE(called("added " + id + " " + account.buddy + " Buddy One 0"));

    bos.push({{2, ofr::buddyArrived(account.buddy, 0x0011)},
              {2, ofr::channel1Message("cookie01", account.buddy, "hello")}});
    ASSERT_TRUE(pumpUntil([&] { return called("message " + id + " " + account.buddy + " hello"); }));
    EXPECT_TRUE(called("status " + id + " " + account.buddy + " " + num(account.arrivalStatus)));

    const size_t mark = bos.receivedCount();
    ASSERT_EQ(
        sendMessage(account.id, "hi", 2, account.buddy.c_str(), static_cast<int32_t>(account.buddy.size())),
        0u);
    const auto frames = framesAfter(mark, 1);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(nameOf(frames.front()), "4/6");
    EXPECT_EQ(framesToBos("1/6"), 1u);
}

// Messages sent as the host hears of the connection, before the list (in two replies) is in: the
// one to a contact on the list goes out once the sign-on is through, the other fails then.
TEST_P(TrelinkOscarHandshake, AMessageSentBeforeTheListGoesOutWhenTheSignOnCompletes) {
    const Account& account = std::get<0>(GetParam());
    const std::string id = num(account.id);
    std::vector<uint32_t> results;
    hostReacts = [&](const std::string& call) {
        if (call != "connected " + id) {
            return;
        }
        for (const std::string& to : {account.buddy, std::string("nobody")}) {
            results.push_back(
                sendMessage(account.id, "early", 5, to.c_str(), static_cast<int32_t>(to.size())));
        }
    };
    scriptServers(account);
    ASSERT_EQ(start(account), 0u);
    ASSERT_TRUE(signedOn(account));
    hostReacts = nullptr;
    EXPECT_EQ(results, (std::vector<uint32_t>{0, 0}));
    ASSERT_TRUE(pumpUntil([&] { return framesToBos("4/6") >= 1; }));
    syncWithServer(account.id);

    std::vector<std::string> names;
    std::vector<std::string> recipients;
    for (const auto& f : bos.received()) {
        names.push_back(nameOf(f));
        if (names.back() == "4/6") {
            const auto sent = ofr::sentChannel1Text(*ofr::parseSnac(f.payload));
            ASSERT_TRUE(sent.has_value());
            recipients.push_back(sent->recipient + " " + ofr::readable(*sent));
        }
    }
    EXPECT_EQ(recipients, (std::vector<std::string>{account.buddy + " early"}));
    const auto ready = std::find(names.begin(), names.end(), "1/2");
    EXPECT_LT(ready, std::find(names.begin(), names.end(), "4/6")) << "not before the client is ready";
    EXPECT_EQ(count("notice " + id + " 4"), 1u);
}

INSTANTIATE_TEST_SUITE_P(IcqAndAim, TrelinkOscarHandshake,
                         ::testing::Combine(::testing::Values(kIcq, kAim),
                                            ::testing::Values(ofr::MessageOfTheDay::After,
                                                              ofr::MessageOfTheDay::Before,
                                                              ofr::MessageOfTheDay::Absent)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    motdName(std::get<1>(info.param));
                         });

// The password in every log mode that writes orbi.log.
class TrelinkOscarLog : public OscarHost, public ::testing::TestWithParam<std::tuple<Account, int>> {
protected:
    void SetUp() override { setUpHost(); }
    void TearDown() override { tearDownHost(); }
};

TEST_P(TrelinkOscarLog, ThePasswordNeverReachesTheLog) {
    const auto& [account, logMode] = GetParam();
    scriptServers(account);
    ASSERT_EQ(start(account, logMode), 0u);
    ASSERT_TRUE(signedOn(account));
    ASSERT_EQ(stopTransport(account.id), 0u);
    dllProcessEvents(0);
    dllDeinit();

    const std::string log = orbiLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find(kPassword), std::string::npos);
    const std::string go = "go() initial  connection to: 127.0.0.1; Port=" + num(loginServer.port());
    EXPECT_NE(log.find(go), std::string::npos);
    // Only the fullest mode names the account, and then with the password masked.
    EXPECT_EQ(log.find(go + "; Login=" + account.login + "; Passw=********") != std::string::npos,
              logMode == 3);
}

// A one-letter password, and one that is also a word of the log, cost no line its text.
TEST_P(TrelinkOscarLog, PasswordsLikeLogTextLeaveTheLogAlone) {
    const auto& [account, logMode] = GetParam();
    scriptServers(account);
    for (const char* secret : {"x", "connection"}) {
        SCOPED_TRACE(secret);
        password = secret;
        std::filesystem::remove(dir.file("orbi.log"));
        ASSERT_EQ(start(account, logMode), 0u);
        ASSERT_TRUE(signedOn(account));
        ASSERT_EQ(stopTransport(account.id), 0u);
        dllProcessEvents(0);
        dllDeinit();
        calls.clear();

        std::string log = orbiLog();
        ASSERT_FALSE(log.empty());
        EXPECT_THAT(log, HasSubstr("go() initial  connection to: 127.0.0.1; Port="));
        // The one mask is the login line's, in the fullest mode.
        const std::string mask = "; Passw=********";
        if (const size_t at = log.find(mask); at != std::string::npos) {
            log.erase(at, mask.size());
        }
        EXPECT_THAT(log, Not(HasSubstr("*")));
        EXPECT_THAT(log, Not(HasSubstr("Passw=" + password)));
    }
}

// A slow link between the client and the BOS server: 100 bytes a second each way, paced by the
// test's virtual clock, after a sign-on at full speed.
class TrelinkOscarSlowLink : public OscarHost, public ::testing::Test {
protected:
    static constexpr int kBytesPerSecond = 100;
    static constexpr uint64_t kStepMs = 250;

    void SetUp() override {
        setUpHost();
        callbacks = 13;
        relay.forwardTo(bos.port());
        bosVia = relay.port();
        scriptServers(kIcq);
        ASSERT_EQ(start(kIcq), 0u);
        ASSERT_TRUE(signedOn(kIcq));
        relay.setRate(kBytesPerSecond);
        ASSERT_TRUE(pumpUntil([&] { return relay.pacing() == kBytesPerSecond; }));
    }
    void TearDown() override { tearDownHost(); }

    // Moves virtual time on until done holds, at most limit, as the relay passes its bytes.
    template <class Pred>
    uint64_t paceUntil(Pred done, uint64_t limit) {
        return kavio::test::trelink::paceUntil(*clock, relay, kStepMs, done, limit);
    }
    // No loss was told, and the transport is on the connection it signed on with.
    void expectStillConnected() {
        EXPECT_FALSE(called("notice 0 7")) << orbiLog();
        EXPECT_FALSE(called("notice 0 12"));
        EXPECT_EQ(isTransportStarted(kIcq.id), 1u);
        EXPECT_EQ(relay.connections(), 1);
    }

    kavio::test::LoopbackRelay relay{0, [this] { return clock->tickMs(); }};
};

// A 7,080-byte message frame takes 71 s to come in: bytes keep arriving, so the connection lives.
// The frame is read whole: its message is delivered (cut, as every long text is), and so is the
// short one behind it.
TEST_F(TrelinkOscarSlowLink, AFrameThatTakesOverAMinuteToComeIsReadWhole) {
    constexpr size_t kFrameSize = 7080; // with its 6-byte header
    const size_t around = ofr::channel1Message("cookie01", kIcq.buddy, "").size() + 6;
    const std::string text(kFrameSize - around, 'w');
    bos.push({{2, ofr::channel1Message("cookie01", kIcq.buddy, text)},
              {2, ofr::channel1Message("cookie02", kIcq.buddy, "behind")}});
    const std::string behind = "message 0 " + kIcq.buddy + " behind";
    const uint64_t took = paceUntil([&] { return called(behind); }, 180000);
    EXPECT_GT(took, 70000u);
    const std::string from = "message 0 " + kIcq.buddy + " ";
    std::vector<std::string> messages;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(messages),
                 [&](const std::string& c) { return c.rfind(from, 0) == 0; });
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].find(from + "wwww"), 0u);
    EXPECT_EQ(messages[1], behind);
    expectStillConnected();
}

// A 6,000-character message goes out in five parts, with the own-info request behind them, for
// over a minute; the server's answer comes after that. While its bytes still leave the message
// stays open, and it is told written once.
TEST_F(TrelinkOscarSlowLink, AMessageThatTakesOverAMinuteToLeaveIsToldWrittenOnce) {
    const std::string text(6000, 'q');
    const size_t mark = framesToBos("4/6");
    ASSERT_EQ(sendMessage(kIcq.id, text.c_str(), static_cast<int32_t>(text.size()), kIcq.buddy.c_str(),
                          static_cast<int32_t>(kIcq.buddy.size())),
              0u);
    const std::string written = "outcome 0 " + kIcq.buddy + " 1";
    const uint64_t took = paceUntil([&] { return called(written); }, 300000);
    EXPECT_GT(took, 60000u);
    // Nothing more is told in another minute.
    paceUntil([] { return false; }, 60000);
    EXPECT_EQ(count(written), 1u);
    EXPECT_FALSE(called("outcome 0 " + kIcq.buddy + " 0"));
    expectStillConnected();

    std::string arrived;
    size_t seen = 0;
    for (const auto& f : bos.received()) {
        if (nameOf(f) == "4/6" && seen++ >= mark)
            arrived += ofr::readable(*ofr::sentChannel1Text(*ofr::parseSnac(f.payload)));
    }
    EXPECT_EQ(seen - mark, 5u);
    EXPECT_EQ(arrived, text);
}

INSTANTIATE_TEST_SUITE_P(IcqAndAim, TrelinkOscarLog,
                         ::testing::Combine(::testing::Values(kIcq, kAim), ::testing::Values(1, 2, 3)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "Mode" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
