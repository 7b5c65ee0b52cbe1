// The directory's network buttons through the real main window on the default world and the
// real gateway library, against fake ICQ and AIM servers on loopback, some of them down (they
// refuse every client, so the network keeps trying): the button shows off, trying and on, says in
// its hint what the network is doing, and one click turns a trying or on network off, for good,
// and an off one on with the server eim.ini names at that moment. A click moves only its own
// network, and a network that ended by itself stays off until the user starts it.
#include "MainFormFixture.h"

#include "DirectoryForm.h"
#include "FakeOscarScripts.h"
#include "KAVIOConMan.h"
#include "OscarFrames.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolButton>

#include <gmock/gmock.h>

#include <fstream>
#include <ostream>

using namespace mainform_test;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
namespace ofr = kavio::test::oscar;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr char kLogin[] = "123456";
constexpr char kPassword[] = "Pa55w0rd-x9";
// The gateway's id of AIM, which the refusal frames carry.
constexpr int kAimTransport = 2;

class NetworkButtonFixture : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
#ifndef TRELINK_PATH
        GTEST_SKIP() << "the gateway library is not built";
#else
        dwyco_script::setGatewayLibrary(TRELINK_PATH);
#endif
        Settings->ICQName = kLogin;
        Settings->ICQPassword = kPassword;
        Settings->UseICQ = false;
        ofr::scriptIcqLogin(login_, "127.0.0.1:" + std::to_string(bos_.port()), std::string(256, '\x5A'));
        ofr::scriptBos(bos_, {ofr::rosterReply({ofr::rosterItem("My Name", 3, 8, 0)}, 0x3DFC5381)}, {});
        login_.start();
        bos_.start();
        down_.refuseClients(true);
        down_.start();
    }

    // eim.ini names these servers; AIM's only when given.
    static void pointAt(int icqPort, int aimPort = 0) {
        std::ofstream ini(KWFiles::AppFolder() + "eim.ini", std::ios::binary);
        ini << "ICQHost=127.0.0.1\r\nICQPort=" << icqPort << "\r\n";
        if (aimPort)
            ini << "AIMHost=127.0.0.1\r\nAIMPort=" << aimPort << "\r\n";
    }
    static std::string at(const ofr::FakeOscarServer& server) {
        return "127.0.0.1:" + std::to_string(server.port());
    }

    TfrmDirectory& directory() {
        TfrmKAV2Main& f = loggedIn();
        f.ShowDirectory(true);
        EXPECT_TRUE(f.FDirectory);
        return *f.FDirectory;
    }
    // Turns the networks on as Options' OK does.
    void applyNetworks() {
        form().UpdateExternalIM(false);
    }

    static QToolButton* button(TfrmDirectory& d, const char* name = "btnEIMICQ") {
        return d.findChild<QToolButton*>(name);
    }
    // Which holder's glyph the button shows.
    static std::string shown(TfrmDirectory& d, const QString& network = "ICQ") {
        const qint64 key = button(d, ("btnEIM" + network).toLatin1().constData())->icon().cacheKey();
        for (const char* look : {"on", "off", "trying"})
            if (d.findChild<QToolButton*>("btnEIM" + network + look)->icon().cacheKey() == key)
                return look;
        return "none";
    }
    static std::string hint(TfrmDirectory& d, const char* name = "btnEIMICQ") {
        return button(d, name)->toolTip().toStdString();
    }
    // The network failed at least once and waits to try again.
    static bool waitsToRetry(TfrmDirectory& d, const char* name = "btnEIMICQ") {
        return hint(d, name).find(", next try in ") != std::string::npos;
    }

    ofr::FakeOscarServer login_;
    ofr::FakeOscarServer bos_;
    ofr::FakeOscarServer down_;
};

// A state the button is in, what it shows and says, and what one click makes of it.
struct ButtonCase {
    const char* name;
    bool started;      // the network is on before the click
    bool serverUp;     // eim.ini names the working server, else the one that is down
    const char* shown; // the glyph before the click
    const char* hint;  // the hint before it, then the server's address after "... to "
    const char* after; // the glyph after it
    bool useAfter;     // "Connect to ICQ on Startup" after it
    const char* hintAfter;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name;
}

class NetworkButton : public NetworkButtonFixture, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(NetworkButton, ShowsTheStateSaysWhatTheNetworkDoesAndOneClickTurnsItOnOrOff) {
    const ButtonCase& c = GetParam();
    const ofr::FakeOscarServer& server = c.serverUp ? login_ : down_;
    pointAt(server.port());
    TfrmDirectory& d = directory();
    const auto withAddress = [&](const std::string& text) {
        return text.back() == ' ' ? text + at(server) : text;
    };
    if (c.started) {
        Settings->UseICQ = true;
        applyNetworks();
        ASSERT_TRUE(runUntil([&] { return shown(d) == c.shown; }, 20000)) << shown(d);
        // Trying means failing and waiting for the next try, not only the first connection.
        if (!c.serverUp) {
            ASSERT_TRUE(runUntil([&] { return waitsToRetry(d); }, 20000)) << hint(d);
        }
    }
    EXPECT_EQ(shown(d), c.shown);
    EXPECT_THAT(hint(d), StartsWith(withAddress(c.hint)));

    button(d)->click();
    ASSERT_TRUE(runUntil([&] { return shown(d) == c.after; }, 20000)) << shown(d);
    EXPECT_EQ(Settings->UseICQ, c.useAfter);
    EXPECT_THAT(hint(d), StartsWith(withAddress(c.hintAfter)));
}

INSTANTIATE_TEST_SUITE_P(
    States, NetworkButton,
    ::testing::Values(
        ButtonCase{"off", false, false, "off", "ICQ: off", "trying", true, "ICQ: connecting to "},
        ButtonCase{"trying", true, false, "trying", "ICQ: connecting to ", "off", false, "ICQ: off"},
        ButtonCase{"on", true, true, "on", "ICQ: connected to ", "off", false, "ICQ: off"}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

// AIM's servers: one that signs on, one that refuses the login, one that is down.
class OtherNetworkFixture : public NetworkButtonFixture {
protected:
    void SetUp() override {
        NetworkButtonFixture::SetUp();
        if (IsSkipped())
            return;
        Settings->AIMName = "someone";
        Settings->AIMPassword = kPassword;
        ofr::scriptAimLogin(aimLogin_, "4711", at(aimBos_), std::string(256, '\x5A'));
        ofr::scriptBos(aimBos_, {ofr::rosterReply({ofr::rosterItem("Friends", 3, 0, 1)}, 0x3DFC5381)}, {});
        ofr::scriptLoginRefused(aimRefusing_, kAimTransport);
        aimDown_.refuseClients(true);
        for (ofr::FakeOscarServer* server : {&aimLogin_, &aimBos_, &aimRefusing_, &aimDown_})
            server->start();
    }
    // Every connection AIM's login server at that port has seen, refused ones too.
    int aimAttempts(const ofr::FakeOscarServer& server) const {
        return server.connections() + server.refused();
    }

    ofr::FakeOscarServer aimLogin_;
    ofr::FakeOscarServer aimBos_;
    ofr::FakeOscarServer aimRefusing_;
    ofr::FakeOscarServer aimDown_;
};

enum class AimServer { Working, Refusing, Down };

// AIM's state when ICQ's button is clicked.
struct OtherCase {
    const char* name;
    AimServer server;
    bool started;      // AIM was turned on
    bool elsewhere;    // then its server ended the session (signed on elsewhere)
    const char* shown; // AIM's glyph, before and after
    const char* hint;  // AIM's hint, before and after
    bool keepsTrying;  // AIM tries on by itself, so its server's count moves anyway
};

void PrintTo(const OtherCase& c, std::ostream* os) {
    *os << c.name;
}

class OtherNetwork : public OtherNetworkFixture, public ::testing::WithParamInterface<OtherCase> {
protected:
    ofr::FakeOscarServer& aimServer(AimServer which) {
        return which == AimServer::Working    ? aimLogin_
               : which == AimServer::Refusing ? aimRefusing_
                                              : aimDown_;
    }
};

// ICQ's button turns ICQ on and off again; AIM stays as it was through both clicks, whether off,
// trying, on, or ended by itself: no wrong password sent again, no other session signed off.
TEST_P(OtherNetwork, AClickOnOneButtonLeavesTheOtherNetworkAsItWas) {
    const OtherCase& c = GetParam();
    ofr::FakeOscarServer& aim = aimServer(c.server);
    pointAt(login_.port(), aim.port());
    TfrmDirectory& d = directory();
    if (c.started) {
        Settings->UseAIM = true;
        applyNetworks();
        if (c.elsewhere) {
            ASSERT_TRUE(runUntil([&] { return shown(d, "AIM") == "on"; }, 20000)) << hint(d, "btnEIMAIM");
            aimBos_.push({{4, ""}});
        }
    }
    const auto asItWas = [&] {
        return shown(d, "AIM") == c.shown && hint(d, "btnEIMAIM").rfind(c.hint, 0) == 0;
    };
    ASSERT_TRUE(runUntil(asItWas, 20000)) << shown(d, "AIM") << " " << hint(d, "btnEIMAIM");
    const int attempts = aimAttempts(aim);

    button(d)->click();
    ASSERT_TRUE(runUntil([&] { return shown(d) == "on"; }, 20000)) << hint(d);
    button(d)->click();
    ASSERT_TRUE(runUntil([&] { return shown(d) == "off"; }, 20000)) << hint(d);

    EXPECT_TRUE(asItWas()) << shown(d, "AIM") << " " << hint(d, "btnEIMAIM");
    EXPECT_EQ(Settings->UseAIM, c.started);
    if (!c.keepsTrying) {
        EXPECT_EQ(aimAttempts(aim), attempts);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, OtherNetwork,
    ::testing::Values(
        OtherCase{"off", AimServer::Working, false, false, "off", "AOL: off", false},
        OtherCase{"trying", AimServer::Down, true, false, "trying", "AOL: connecting to ", true},
        OtherCase{"on", AimServer::Working, true, false, "on", "AOL: connected to ", false},
        OtherCase{"loginRefused", AimServer::Refusing, true, false, "off", "AOL: off (login refused)", false},
        OtherCase{"loggedInElsewhere", AimServer::Working, true, true, "off",
                  "AOL: off (logged in elsewhere)", false}),
    [](const ::testing::TestParamInfo<OtherCase>& info) { return std::string(info.param.name); });

using EndedNetwork = OtherNetworkFixture;

// A network that ended by itself stays off when Options are applied with its account unchanged;
// a changed account, or its own button, starts it again.
TEST_F(EndedNetwork, StaysOffUntilItsAccountChangesOrItsButtonIsClicked) {
    pointAt(login_.port(), aimRefusing_.port());
    TfrmDirectory& d = directory();
    Settings->UseAIM = true;
    applyNetworks();
    // The engine's own state, not the hint: a start makes the state trying at once, while the hint
    // may still read the last refusal until the start's report comes.
    const auto refusals = [&](int n) {
        return runUntil(
            [&] {
                const char* what = nullptr;
                dwyco_eim_state(DWYCO_EIM_AIM, &what);
                return aimRefusing_.connections() == n && what && std::string(what) == "off (login refused)";
            },
            20000);
    };
    ASSERT_TRUE(refusals(1)) << hint(d, "btnEIMAIM");

    // Options applied with ICQ turned on: ICQ signs on, AIM is left alone.
    Settings->UseICQ = true;
    applyNetworks();
    ASSERT_TRUE(runUntil([&] { return shown(d) == "on"; }, 20000)) << hint(d);
    EXPECT_EQ(aimRefusing_.connections(), 1);

    Settings->AIMPassword = "An0ther-pass";
    applyNetworks();
    ASSERT_TRUE(refusals(2)) << hint(d, "btnEIMAIM");

    button(d, "btnEIMAIM")->click();
    ASSERT_TRUE(refusals(3)) << hint(d, "btnEIMAIM");
    EXPECT_TRUE(Settings->UseAIM);
}

using NetworkButtonHint = NetworkButtonFixture;

// While the network waits to try again the hint says where it connects and when it tries next,
// and it is written afresh whenever it is shown, as the wait runs down.
TEST_F(NetworkButtonHint, SaysWhereTheNetworkConnectsAndWhenItTriesNext) {
    pointAt(down_.port());
    TfrmDirectory& d = directory();
    Settings->UseICQ = true;
    applyNetworks();
    // The hint as it was when it first counted down: a later read may find the wait run out.
    std::string counting;
    ASSERT_TRUE(runUntil(
        [&] {
            counting = hint(d);
            return counting.find(", next try in ") != std::string::npos;
        },
        20000))
        << counting;
    EXPECT_THAT(counting, MatchesRegex("ICQ: connecting to 127\\.0\\.0\\.1:[0-9]+; the server closed the "
                                       "connection, next try in [12] s"));
    EXPECT_THAT(counting, HasSubstr(at(down_)));

    QToolButton* icq = button(d);
    icq->setToolTip("stale");
    QHelpEvent asked(QEvent::ToolTip, QPoint(2, 2), icq->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(icq, &asked);
    EXPECT_THAT(hint(d), StartsWith("ICQ: connecting to " + at(down_)));
}

// A server that says hello and then nothing: until the sign-on is through the network is still
// trying, its button ringed, and its hint says that it signs on.
TEST_F(NetworkButtonHint, SaysThatTheNetworkSignsOnUntilItsSignOnIsThrough) {
    ofr::FakeOscarServer quietLogin;
    ofr::FakeOscarServer quietBos;
    ofr::scriptIcqLogin(quietLogin, at(quietBos), std::string(256, '\x5A'));
    quietBos.onConnect({{1, ofr::u32(1)}});
    quietLogin.start();
    quietBos.start();
    pointAt(quietLogin.port());
    TfrmDirectory& d = directory();
    Settings->UseICQ = true;
    applyNetworks();
    ASSERT_TRUE(runUntil([&] { return hint(d).rfind("ICQ: signing on to ", 0) == 0; }, 20000)) << hint(d);
    EXPECT_EQ(hint(d), "ICQ: signing on to " + at(quietLogin));
    EXPECT_EQ(shown(d), "trying");
}

// A click while the network waits to try again ends its tries. AIM, started after the click and
// pointed at a server that is down as well, tries again after ICQ would have: when it has, ICQ's
// server has seen no further try.
TEST_F(NetworkButtonHint, AClickWhileTryingEndsTheTries) {
    ofr::FakeOscarServer aimDown;
    aimDown.refuseClients(true);
    aimDown.start();
    pointAt(down_.port(), aimDown.port());
    Settings->AIMName = "someone";
    Settings->AIMPassword = kPassword;
    TfrmDirectory& d = directory();
    Settings->UseICQ = true;
    applyNetworks();
    ASSERT_TRUE(runUntil([&] { return waitsToRetry(d); }, 20000)) << hint(d);

    button(d)->click();
    const int triedBeforeTheClick = down_.refused();
    Settings->UseAIM = true;
    applyNetworks();
    ASSERT_TRUE(runUntil([&] { return aimDown.refused() == 2; }, 20000)) << hint(d, "btnEIMAIM");
    EXPECT_EQ(down_.refused(), triedBeforeTheClick);
    EXPECT_TRUE(runUntil([&] { return shown(d) == "off"; }));
    EXPECT_EQ(shown(d, "AIM"), "trying");
}

// The user's way out of a wrong server: stop the network that keeps trying, correct eim.ini, and
// start it again; the new server is used.
TEST_F(NetworkButtonHint, AStartAfterEimIniChangedUsesTheNewServer) {
    pointAt(down_.port());
    TfrmDirectory& d = directory();
    button(d)->click();
    ASSERT_TRUE(runUntil([&] { return waitsToRetry(d); }, 20000)) << hint(d);
    button(d)->click();
    ASSERT_TRUE(runUntil([&] { return shown(d) == "off"; }));
    EXPECT_FALSE(Settings->UseICQ);

    pointAt(login_.port());
    button(d)->click();
    ASSERT_TRUE(runUntil([&] { return shown(d) == "on"; }, 20000)) << hint(d);
    EXPECT_EQ(hint(d), "ICQ: connected to " + at(login_));
    EXPECT_EQ(login_.connections(), 1);
    EXPECT_TRUE(Settings->UseICQ);
}

} // namespace
