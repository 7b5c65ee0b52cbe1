// A quick message to a pal of an external network, through the real main window on the default
// world, on a gateway that holds each message as a network does while the message waits for a
// switchboard or a sign-on, until the test tells its outcome as the gateway would.
#include "HeldIcqFixture.h"

#include "ComposeMessageForm.h"
#include "DirectoryForm.h"
#include "Editor.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

using namespace mainform_test;
using ::testing::IsEmpty;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr char kBuddy[] = "1001";
constexpr char kBuddyNick[] = "Buddy One";

class ExternalSend : public HeldIcqFixture {
protected:
    // The main window with ICQ on and the buddy online in the directory.
    TfrmDirectory& signedOn() {
        TfrmKAV2Main& f = loggedIn();
        f.ShowDirectory(true);
        EXPECT_TRUE(f.FDirectory);
        signOnIcq(f);
        gateway_.list(kIcqTransport, kBuddy, kBuddyNick);
        EXPECT_TRUE(runUntil([&] { return buddyRow(*f.FDirectory) != nullptr; }));
        return *f.FDirectory;
    }
    static vcl::ListView* onlinePals(TfrmDirectory& d) { return d.findChild<vcl::ListView*>("lvPalsOnline"); }
    static QTreeWidgetItem* buddyRow(TfrmDirectory& d) {
        const auto found = onlinePals(d)->findItems(kBuddyNick, Qt::MatchExactly);
        return found.size() == 1 ? found.front() : nullptr;
    }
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
