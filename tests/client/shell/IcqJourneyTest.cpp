// An ICQ account end to end, through the real main window on the default world and the real
// gateway library, loaded by the engine as kavio5 loads it, against fake ICQ login and BOS
// servers on loopback: the options window starts the network, the directory shows its button
// on and its contacts as ICQ pals, a composer to such a pal is plain-only and its message
// reaches the server on channel 1, and the contact's reply is read in the message center.
#include "MainFormFixture.h"

#include "ComposeMessageForm.h"
#include "DirectoryForm.h"
#include "Editor.h"
#include "FakeOscarScripts.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KWIni.h"
#include "ListView.h"
#include "MessageCenterForm.h"
#include "OptionsForm.h"
#include "OscarFrames.h"
#include "RollPanel.h"
#include "Viewer.h"
#include "WhenModal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <atomic>
#include <fstream>
#include <ostream>

using namespace mainform_test;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
namespace ofr = kavio::test::oscar;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr char kLogin[] = "123456";
constexpr char kPassword[] = "Pa55w0rd-x9";
constexpr char kBuddy[] = "1001";
constexpr char kBuddyNick[] = "Buddy One";
constexpr char kBuddyRow[] = "Buddy One@ICQ";
constexpr int kIcqImage = 3; // the pal lists' ICQ picture

// What a server may or may not do on the way: the message of the day, the contact list in
// one reply or in two, a message kept offline for us, and the character set of the reply.
struct ServerWays {
    const char* name;
    ofr::MessageOfTheDay motd;
    bool listInTwoReplies;
    bool offlineMessage;
    uint16_t replyCharset; // 0 ASCII, 2 UCS-2BE
};

void PrintTo(const ServerWays& w, std::ostream* os) {
    *os << w.name;
}

const ServerWays kAllTaken{"optional steps taken", ofr::MessageOfTheDay::Before, true, true, 2};
const ServerWays kAllSkipped{"optional steps skipped", ofr::MessageOfTheDay::Absent, false, false, 0};

// The text in UCS-2BE (ASCII input only).
std::string ucs2(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += '\0';
        out += c;
    }
    return out;
}

class IcqJourney : public MainFormFixture, public ::testing::WithParamInterface<ServerWays> {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
#ifndef TRELINK_PATH
        GTEST_SKIP() << "the gateway library is not built";
#else
        dwyco_script::setGatewayLibrary(TRELINK_PATH);
#endif
        Settings->AutoAcceptQM = false;
        scriptServers();
    }

    // Hello and login, then a BOS server whose list holds a group, the buddy and the own entry.
    void scriptServers() {
        const ServerWays& w = GetParam();
        ofr::scriptIcqLogin(login_, "127.0.0.1:" + std::to_string(bos_.port()), std::string(256, '\x5A'));
        const std::string group = ofr::rosterItem("Friends", 3, 0, 1);
        const std::string buddy = ofr::rosterItem(kBuddy, 3, 7, 0, ofr::tlv(0x131, kBuddyNick));
        const std::string own = ofr::rosterItem("My Name", 3, 8, 0);
        std::vector<std::string> replies;
        if (w.listInTwoReplies)
            replies = {ofr::rosterReply({group, buddy}, 0), ofr::rosterReply({own}, 0x3DFC5381)};
        else
            replies = {ofr::rosterReply({group, buddy, own}, 0x3DFC5381)};
        std::vector<std::pair<uint32_t, std::string>> offline;
        if (w.offlineMessage)
            offline.emplace_back(1001u, "Left for you");
        ofr::scriptBos(bos_, replies, offline, w.motd);
        // When asked to, the buddy comes online as soon as the client says it is ready, at each
        // sign-on, as the fake server for trying kavio5 by hand has him do.
        bos_.onSnac(0x01, 0x02, [this](const ofr::Flap&) {
            std::vector<ofr::Reply> r;
            if (buddyOnlineAtReady_)
                r.push_back({2, ofr::buddyArrived(kBuddy, 0x0000)});
            return r;
        });
        login_.start();
        bos_.start();
        std::ofstream(KWFiles::AppFolder() + "eim.ini", std::ios::binary)
            << "ICQHost=127.0.0.1\r\nICQPort=" << login_.port() << "\r\n";
    }

    // Messages (4/06) that reached the BOS server.
    std::vector<ofr::Snac> messagesAtServer() const {
        return bos_.receivedSnacs(4, 6);
    }

    void enterAccount(TfrmKAV2Main& f) {
        kavio::test::whenModal<TfrmOptions>([](TfrmOptions& options) {
            options.txtICQUIN->setText(kLogin);
            options.txtICQPwd->setText(kPassword);
            options.chkUseICQ->setChecked(true);
            options.btnOk->click();
        });
        f.ShowOptions();
        EXPECT_TRUE(Settings->UseICQ);
        EXPECT_EQ(Settings->ICQName, kLogin);
    }

    static vcl::ListView* pals(TfrmDirectory& d, bool online) {
        return d.findChild<vcl::ListView*>(online ? "lvPalsOnline" : "lvPalsOffline");
    }
    static QTreeWidgetItem* palRow(TfrmDirectory& d, bool online, const QString& caption) {
        const auto found = pals(d, online)->findItems(caption, Qt::MatchExactly);
        return found.size() == 1 ? found.front() : nullptr;
    }
    // Reads the unread rows one after the other until the viewer shows the text; that row.
    // A selected row's message shows when the list's selection timer fires; each row is read only
    // after that, not within a time, which a busy machine can outlast.
    static QTreeWidgetItem* readRowShowing(TfrmMessageCenter& mc, const QString& text) {
        const auto* shows = mc.findChild<QTimer*>("timerDeselect");
        for (int i = 0; i < mc.lvUnread->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = mc.lvUnread->topLevelItem(i);
            mc.lvUnread->setCurrentItem(row, 0,
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            if (runUntil([&] { return !shows->isActive(); }) && mc.rvMessage->toPlainText().contains(text))
                return row;
        }
        return nullptr;
    }
    static bool plainOnly(const TfrmComposeMessage& c) {
        return c.PlainOnlyRecipient && !c.cboAttachType->isEnabled() && !c.btnRecord->isEnabled() &&
               !c.pnlVideoRollPanel->isVisible();
    }

    ofr::FakeOscarServer login_;
    ofr::FakeOscarServer bos_;
    std::atomic<bool> buddyOnlineAtReady_{false};
};

TEST_P(IcqJourney, TheOptionsStartTheNetworkItsContactsArePalsAndMessagesGoBothWaysAsPlainText) {
    TfrmKAV2Main& f = loggedIn();
    f.ShowDirectory(true);
    ASSERT_TRUE(f.FDirectory);
    TfrmDirectory& d = *f.FDirectory;
    auto* icq = d.findChild<QToolButton*>("btnEIMICQ");
    const qint64 on = d.findChild<QToolButton*>("btnEIMICQon")->icon().cacheKey();

    // The user enters the ICQ account with "Use" ticked; OK starts the network.
    enterAccount(f);
    ASSERT_TRUE(runUntil([&] { return icq->icon().cacheKey() == on; }, 20000));

    // The server's contacts are pals with the ICQ picture; the own entry is listed too.
    ASSERT_TRUE(runUntil([&] { return palRow(d, false, kBuddyNick) != nullptr; }, 10000));
    EXPECT_EQ(vcl::ListView::ImageIndex(palRow(d, false, kBuddyNick)), kIcqImage);
    EXPECT_NE(palRow(d, false, "My Name"), nullptr);
    bos_.push({{2, ofr::buddyArrived(kBuddy, 0x0000)}});
    ASSERT_TRUE(runUntil([&] { return palRow(d, true, kBuddyNick) != nullptr; }, 10000));
    EXPECT_EQ(vcl::ListView::ImageIndex(palRow(d, true, kBuddyNick)), kIcqImage);
    EXPECT_EQ(palRow(d, false, kBuddyNick), nullptr);

    // A message from the pal's pop-up: the composer is plain-only, and the text reaches the
    // server as typed, on channel 1 to the contact.
    pals(d, true)->setFocus();
    pals(d, true)->setCurrentItem(palRow(d, true, kBuddyNick));
    QMenu* popup = d.findChild<QMenu*>("spumPalsOn");
    emit popup->aboutToShow();
    popup->findChild<QAction*>("spumPalsOn_SendMessage")->trigger();
    ASSERT_FALSE(f.FComposers.empty());
    QPointer<TfrmComposeMessage> composer = f.FComposers.back();
    ASSERT_TRUE(runUntil([&] { return composer && composer->CompID != -1; }));
    EXPECT_TRUE(plainOnly(*composer));
    composer->richMessage->setFocus();
    QTest::keyClicks(composer->richMessage, "Hello <b>ICQ</b> & you");
    composer->btnSend->click();
    ASSERT_TRUE(runUntil([&] { return !messagesAtServer().empty(); }, 10000));
    const auto sent = ofr::sentChannel1Text(messagesAtServer().front());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->recipient, kBuddy);
    EXPECT_EQ(sent->text, "Hello <b>ICQ</b> & you");
    EXPECT_TRUE(runUntil([&] { return composer.isNull() || !composer->isVisible(); }, 10000));

    // The contact answers: an unread message from the pal lights the indicator.
    const std::string reply = "<HTML>Got it: 2 &lt; 3, see <b>you</b></HTML>";
    const std::string wire = GetParam().replyCharset == 2 ? ucs2(reply) : reply;
    bos_.push({{2, ofr::channel1Message("cookie01", kBuddy, wire, GetParam().replyCharset)}});
    ASSERT_TRUE(runUntil([&] { return f.sbMain->ItemState("QM"); }, 10000));

    // The message center lists it under the pal's caption as unread; reading it shows the text
    // as plain text and marks it read.
    f.btnMessageCenter->click();
    ASSERT_TRUE(f.FMessageCenter);
    TfrmMessageCenter& mc = *f.FMessageCenter;
    const int expected = GetParam().offlineMessage ? 2 : 1;
    ASSERT_TRUE(runUntil([&] { return mc.lvUnread->topLevelItemCount() == expected; }));
    std::vector<std::string> users;
    for (int i = 0; i < mc.lvUsers->topLevelItemCount(); ++i)
        users.push_back(mc.lvUsers->topLevelItem(i)->text(0).toStdString());
    EXPECT_THAT(users, Contains(kBuddyNick));
    for (int i = 0; i < expected; ++i) {
        EXPECT_EQ(mc.lvUnread->topLevelItem(i)->text(0).toStdString(), kBuddyRow);
        EXPECT_EQ(vcl::ListView::ImageIndex(mc.lvUnread->topLevelItem(i)), TfrmMessageCenter::RowNew);
    }
    if (GetParam().offlineMessage) {
        EXPECT_NE(readRowShowing(mc, "Left for you"), nullptr);
    }
    QTreeWidgetItem* unread = readRowShowing(mc, "Got it");
    ASSERT_NE(unread, nullptr);
    const std::string shown = mc.rvMessage->toPlainText().toStdString();
    EXPECT_THAT(shown,
                AllOf(HasSubstr(std::string("From: ") + kBuddyRow), HasSubstr("Got it: 2 < 3, see you")));
    EXPECT_EQ(vcl::ListView::ImageIndex(unread), TfrmMessageCenter::RowRead);

    // Replying opens a plain-only composer to the pal.
    const size_t composers = f.FComposers.size();
    mc.btnReply->click();
    ASSERT_EQ(f.FComposers.size(), composers + 1);
    QPointer<TfrmComposeMessage> answer = f.FComposers.back();
    ASSERT_TRUE(runUntil([&] { return answer && answer->CompID != -1; }));
    EXPECT_TRUE(plainOnly(*answer));
    answer->close();
}

// The directory made after the network has come up shows its button on all the same.
TEST_P(IcqJourney, ADirectoryOpenedAfterTheNetworkStartedShowsItsButtonOn) {
    Settings->ShowDirectory = false;
    TfrmKAV2Main& f = loggedIn();
    ASSERT_FALSE(f.FDirectory);
    enterAccount(f);
    ASSERT_TRUE(runUntil([&] { return f.ConMan->ExternalIMStatus(DWYCO_EIM_ICQ) == 1; }, 20000));
    f.ShowDirectory(true);
    ASSERT_TRUE(f.FDirectory);
    TfrmDirectory& d = *f.FDirectory;
    EXPECT_EQ(d.findChild<QToolButton*>("btnEIMICQ")->icon().cacheKey(),
              d.findChild<QToolButton*>("btnEIMICQon")->icon().cacheKey());
    EXPECT_EQ(d.findChild<QToolButton*>("btnEIMAIM")->icon().cacheKey(),
              d.findChild<QToolButton*>("btnEIMAIMoff")->icon().cacheKey());
}

// The buddy is online at each sign-on: turning the network off and on again from the directory
// shows him online again, not among the offline pals.
TEST_P(IcqJourney, APalOnlineAtSignOnIsOnlineAgainAfterTheNetworkIsTurnedOffAndOn) {
    buddyOnlineAtReady_ = true;
    TfrmKAV2Main& f = loggedIn();
    f.ShowDirectory(true);
    ASSERT_TRUE(f.FDirectory);
    TfrmDirectory& d = *f.FDirectory;
    enterAccount(f);
    ASSERT_TRUE(runUntil([&] { return palRow(d, true, kBuddyNick) != nullptr; }, 20000));

    d.findChild<QToolButton*>("btnEIMICQ")->click();
    ASSERT_TRUE(runUntil([&] { return f.ConMan->ExternalIMStatus(DWYCO_EIM_ICQ) == 0; }, 10000));
    ASSERT_TRUE(runUntil([&] { return palRow(d, true, kBuddyNick) == nullptr; }, 10000));
    d.findChild<QToolButton*>("btnEIMICQ")->click();
    ASSERT_TRUE(runUntil([&] { return f.ConMan->ExternalIMStatus(DWYCO_EIM_ICQ) == 1; }, 20000));
    EXPECT_TRUE(runUntil([&] { return palRow(d, true, kBuddyNick) != nullptr; }, 10000));
    EXPECT_EQ(palRow(d, false, kBuddyNick), nullptr);
}

// A message that the network cannot take is not filed as sent: the message center lists no
// sent row for the pal, and the composer keeps the text ready to be sent again.
TEST_P(IcqJourney, AFailedSendIsNotFiledAsSentAndCanBeSentAgain) {
    TfrmKAV2Main& f = loggedIn();
    f.ShowDirectory(true);
    ASSERT_TRUE(f.FDirectory);
    TfrmDirectory& d = *f.FDirectory;
    enterAccount(f);
    ASSERT_TRUE(runUntil([&] { return palRow(d, false, kBuddyNick) != nullptr; }, 20000));

    // The user switches ICQ off with its button; the pal stays listed.
    d.findChild<QToolButton*>("btnEIMICQ")->click();
    ASSERT_TRUE(runUntil([&] { return f.ConMan->ExternalIMStatus(DWYCO_EIM_ICQ) != 1; }, 10000));
    ASSERT_NE(palRow(d, false, kBuddyNick), nullptr);
    Settings->NoNagMC = true;
    KWIni::WriteInteger(Settings->IniFile, "General", "OfflineNote", 1);

    pals(d, false)->setFocus();
    pals(d, false)->setCurrentItem(palRow(d, false, kBuddyNick));
    d.SendMessageTo(true);
    ASSERT_FALSE(f.FComposers.empty());
    QPointer<TfrmComposeMessage> composer = f.FComposers.back();
    ASSERT_TRUE(runUntil([&] { return composer && composer->CompID != -1; }));
    composer->richMessage->setFocus();
    QTest::keyClicks(composer->richMessage, "Are you there?");
    const size_t sends = countOf("dwyco_zap_send2");
    composer->btnSend->click();
    ASSERT_TRUE(runUntil([&] { return composer && composer->StatStatus->text() == "Send Failed!"; }, 10000));
    EXPECT_TRUE(composer->isVisible());
    EXPECT_TRUE(composer->btnSend->isEnabled());
    EXPECT_EQ(composer->richMessage->toPlainText(), "Are you there?");

    // The message center, sent messages shown: nothing to the pal is listed as sent.
    EXPECT_THAT(listedAsSent(f, kBuddyNick), ::testing::IsEmpty());

    // With the network back on and the pal online again (his list is in), the same composer sends
    // the kept text, and it reaches the server.
    buddyOnlineAtReady_ = true;
    d.findChild<QToolButton*>("btnEIMICQ")->click();
    ASSERT_TRUE(runUntil([&] { return palRow(d, true, kBuddyNick) != nullptr; }, 20000));
    ASSERT_TRUE(composer);
    composer->btnSend->click();
    EXPECT_EQ(countOf("dwyco_zap_send2"), sends + 2);
    ASSERT_TRUE(runUntil([&] { return !messagesAtServer().empty(); }, 10000));
    const auto resent = ofr::sentChannel1Text(messagesAtServer().front());
    ASSERT_TRUE(resent);
    EXPECT_EQ(resent->text, "Are you there?");
    EXPECT_TRUE(runUntil([&] { return composer.isNull() || !composer->isVisible(); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(Servers, IcqJourney, ::testing::Values(kAllTaken, kAllSkipped));

} // namespace
