// A quick message to a pal of an external network, through the real main window on the default
// world, on a gateway that holds each message as a network does while the message waits for a
// switchboard or a sign-on, until the test tells its outcome as the gateway would.
#include "MainFormFixture.h"

#include "ComposeMessageForm.h"
#include "DirectoryForm.h"
#include "Editor.h"
#include "HeldGatewayControl.h"
#include "KAVIOConMan.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <fstream>

using namespace mainform_test;
using ::testing::IsEmpty;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr char kBuddy[] = "1001";
constexpr char kBuddyNick[] = "Buddy One";
// The gateway's id of ICQ.
constexpr uint32_t kIcqTransport = 0;

class ExternalSend : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        dwyco_script::setGatewayLibrary(HELD_GATEWAY_PATH);
        ASSERT_TRUE(gateway_.loaded());
        std::ofstream(KWFiles::AppFolder() + "eim.ini", std::ios::binary)
            << "ICQHost=127.0.0.1\r\nICQPort=5190\r\n";
        Settings->ICQName = "123456";
        Settings->ICQPassword = "Pa55w0rd-x9";
        Settings->UseICQ = true;
    }

    // The main window with ICQ on and the buddy online in the directory.
    TfrmDirectory& signedOn() {
        TfrmKAV2Main& f = loggedIn();
        f.ShowDirectory(true);
        EXPECT_TRUE(f.FDirectory);
        f.UpdateExternalIM(false);
        EXPECT_TRUE(runUntil([&] { return f.ConMan->ExternalIMStatus(DWYCO_EIM_ICQ) == 1; }));
        gateway_.list(kIcqTransport, kBuddy, kBuddyNick);
        EXPECT_TRUE(runUntil([&] { return buddyRow(*f.FDirectory) != nullptr; }));
        return *f.FDirectory;
    }
    static vcl::ListView* onlinePals(TfrmDirectory& d) { return d.findChild<vcl::ListView*>("lvPalsOnline"); }
    static QTreeWidgetItem* buddyRow(TfrmDirectory& d) {
        const auto found = onlinePals(d)->findItems(kBuddyNick, Qt::MatchExactly);
        return found.size() == 1 ? found.front() : nullptr;
    }

    kavio::test::HeldGatewayControl gateway_{HELD_GATEWAY_PATH};
};

// While the gateway holds the message the composer shows it being sent, however many service steps
// pass; a failure says "Send Failed!", keeps the text to send again and lists nothing as sent; the
// same text sent again and written by the gateway closes the composer.
TEST_F(ExternalSend, AHeldMessageIsNotSentUntilItLeavesAndAFailureKeepsItsText) {
    TfrmDirectory& d = signedOn();
    TfrmKAV2Main& f = form();
    onlinePals(d)->setFocus();
    onlinePals(d)->setCurrentItem(buddyRow(d));
    d.SendMessageTo(true);
    ASSERT_FALSE(f.FComposers.empty());
    QPointer<TfrmComposeMessage> composer = f.FComposers.back();
    ASSERT_TRUE(runUntil([&] { return composer && composer->CompID != -1; }));
    composer->richMessage->setFocus();
    QTest::keyClicks(composer->richMessage, "Are you there?");
    composer->btnSend->click();
    ASSERT_TRUE(runUntil([&] { return gateway_.held() == 1; }));
    EXPECT_EQ(gateway_.text(0), "Are you there?");
    const size_t steps = countOf("dwyco_service_channels");
    ASSERT_TRUE(runUntil([&] { return countOf("dwyco_service_channels") >= steps + 20; }));
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->isVisible());
    EXPECT_NE(composer->StatStatus->text(), "Message Sent!");
    EXPECT_FALSE(composer->btnSend->isEnabled()) << "still sending";

    // The gateway's word: it could not leave.
    ASSERT_TRUE(gateway_.tell(kIcqTransport, kBuddy, false));
    ASSERT_TRUE(runUntil([&] { return composer && composer->StatStatus->text() == "Send Failed!"; }));
    EXPECT_TRUE(composer->isVisible());
    EXPECT_TRUE(composer->btnSend->isEnabled());
    EXPECT_EQ(composer->richMessage->toPlainText(), "Are you there?");

    EXPECT_THAT(listedAsSent(f, kBuddyNick), IsEmpty());

    // Sent again, and this time written to the network's connection.
    composer->btnSend->click();
    ASSERT_TRUE(runUntil([&] { return gateway_.held() == 1; }));
    ASSERT_TRUE(gateway_.tell(kIcqTransport, kBuddy, true));
    EXPECT_TRUE(runUntil([&] { return composer.isNull() || !composer->isVisible(); }));
}

} // namespace
