// The message center's viewer through the real main window on the default world.
#include "MainFormFixture.h"

#include "ComposeMessageForm.h"
#include "Editor.h"
#include "KAVBackupForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "ListView.h"
#include "MessageCenterForm.h"
#include "UserId.h"
#include "VideoImage.h"
#include "Viewer.h"
#include "dwyco.h"
#include "kavioUserMan.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextList>

#include <gmock/gmock.h>

#include <filesystem>

using namespace mainform_test;
using ::testing::HasSubstr;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const std::string EchoUid = "6b6176696f6563686f31";

class MessageCenterViewerMain : public MainFormFixture {
public:
    // Ends the client and its engine, as quitting the program does.
    void quitClient() {
        form_.reset();
        Settings.reset();
        dwyco_script::reset();
    }

protected:
    TfrmMessageCenter& center() {
        if (!form().FMessageCenter)
            form().ShowMessageCenter(true);
        return *form().FMessageCenter;
    }

    // Sends the composer's picture and text to the user with F9; the HTML is pasted after the text.
    void sendPicture(const std::string& name, const std::string& uid, const std::string& text,
                     const QString& pastedHtml = {}) {
        QPointer<TfrmComposeMessage> composer = KAVIOWinMan::ComposeMessage(name, "", uid, -1, "", "");
        ASSERT_TRUE(composer);
        ASSERT_TRUE(runUntil([&] { return !composer->imgVideo->pixmap().isNull(); }));
        composer->richMessage->setPlainText(QString::fromStdString(text));
        if (!pastedHtml.isEmpty()) {
            auto* data = new QMimeData;
            data->setHtml(pastedHtml);
            QApplication::clipboard()->setMimeData(data);
            composer->richMessage->moveCursor(QTextCursor::End);
            composer->richMessage->paste();
        }
        QApplication::setActiveWindow(composer);
        QTest::keyClick(composer, Qt::Key_F9);
        EXPECT_TRUE(runUntil([&] { return composer.isNull(); }));
    }

    // The messages the engine keeps for the user, saved and sent.
    static int storedMessages(const std::string& uid) {
        const auto id = UserId::fromHex(uid);
        DWYCO_LIST list = nullptr;
        if (!id || !dwyco_get_message_bodies(&list, reinterpret_cast<const char*>(id->bytes().data()),
                                             static_cast<int>(UserId::Size), 1))
            return 0;
        int rows = 0;
        dwyco_list_numelems(list, &rows, nullptr);
        dwyco_list_release(list);
        return rows;
    }

    static void selectRow(vcl::ListView* list, int row) {
        list->setCurrentItem(list->topLevelItem(row), 0,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Shows the one saved message of the user's row and checks its picture is the test pattern,
    // upright: red along the top, blue down the left side.
    void expectPictureOfOnlyMessage(TfrmMessageCenter& mc, int userRow) {
        selectRow(mc.lvUsers, userRow);
        ASSERT_TRUE(runUntil([&] { return mc.lvMsg->topLevelItemCount() == 1; }));
        selectRow(mc.lvMsg, 0);
        ASSERT_TRUE(runUntil([&] { return !mc.imgVideo->Picture().isNull(); }));
        const QImage shown = mc.imgVideo->Picture();
        ASSERT_EQ(shown.size(), QSize(160, 120));
        const QColor top = shown.pixelColor(shown.width() / 2, 2);
        const QColor left = shown.pixelColor(2, shown.height() / 2);
        EXPECT_GT(top.red(), 180);
        EXPECT_LT(top.blue(), 80);
        EXPECT_GT(left.blue(), 180);
        EXPECT_LT(left.red(), 80);
    }

    // The row whose data is the text, or -1.
    static int rowOf(vcl::ListView* list, const std::string& data) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (vcl::ListView::Data(list->topLevelItem(i)).toString().toStdString() == data)
                return i;
        return -1;
    }

    // The user row of oneself. The engine's user list does not hold oneself: the row is made as
    // the list makes rows.
    static int selfRow(TfrmMessageCenter& mc, const std::string& self) {
        const int row = rowOf(mc.lvUsers, self);
        return row >= 0 ? row
                        : mc.lvUsers->indexOfTopLevelItem(mc.lvUsers->AddItem(
                              {"Me"}, TfrmMessageCenter::UserImageUser, QString::fromStdString(self)));
    }
};

TEST_F(MessageCenterViewerMain, EchosReplyIsListedUnreadThenRead) {
    TfrmKAV2Main& f = loggedIn();
    int arrived = 0;
    f.ConMan->OnNewQuickMessage = [&](TKAV2ConMan*) { ++arrived; };
    sendPicture("Echo", EchoUid, "Hello Echo");
    ASSERT_TRUE(runUntil([&] { return arrived == 1; }));

    TfrmMessageCenter& mc = center();
    ASSERT_TRUE(runUntil([&] { return mc.lvUnread->topLevelItemCount() == 1; }));
    QTreeWidgetItem* row = mc.lvUnread->topLevelItem(0);
    EXPECT_EQ(row->text(0).toStdString(), "Echo@Loopback");
    selectRow(mc.lvUnread, 0);
    ASSERT_TRUE(runUntil([&] { return mc.rvMessage->toPlainText().contains("Thanks for your message!"); }));
    EXPECT_EQ(vcl::ListView::ImageIndex(row), TfrmMessageCenter::RowRead);
    EXPECT_THAT(mc.rvMessage->toPlainText().toStdString(), HasSubstr("From: Echo@Loopback"));
}

TEST_F(MessageCenterViewerMain, APictureSentToOneselfShowsUprightFromTheSavedList) {
    TfrmKAV2Main& f = loggedIn();
    const std::string self = f.ConMan->UserMan->GetMyUid();
    dialogs_.answerMessageBox(vcl::mrOk, false, "sent locally");
    sendPicture("Me", self, "a picture of me");
    // The engine files it a service step or two after the composer closes.
    ASSERT_TRUE(runUntil([&] { return storedMessages(self) == 1; }));

    TfrmMessageCenter& mc = center();
    expectPictureOfOnlyMessage(mc, selfRow(mc, self));
    EXPECT_THAT(mc.rvMessage->toPlainText().toStdString(), HasSubstr("a picture of me"));
}

TEST_F(MessageCenterViewerMain, APastedListHeadingAndHighlightShowAsTheComposerHeldThem) {
    TfrmKAV2Main& f = loggedIn();
    const std::string self = f.ConMan->UserMan->GetMyUid();
    dialogs_.answerMessageBox(vcl::mrOk, false, "sent locally");
    sendPicture(
        "Me", self, "",
        QStringLiteral("<h2>Today</h2><ol><li>bread</li><li>milk<ol type=\"a\"><li>whole</li></ol></li>"
                       "<li><span style=\"background-color:#ffff00\">cheese</span></li></ol>"
                       "<p>H<sub>2</sub>O</p>"));
    ASSERT_TRUE(runUntil([&] { return storedMessages(self) == 1; }));
    TfrmMessageCenter& mc = center();
    selectRow(mc.lvUsers, selfRow(mc, self));
    ASSERT_TRUE(runUntil([&] { return mc.lvMsg->topLevelItemCount() == 1; }));
    selectRow(mc.lvMsg, 0);
    ASSERT_TRUE(runUntil([&] { return mc.rvMessage->toPlainText().contains("cheese"); }));

    // Each paragraph of the body as a reader sees it: its number or heading, and the text.
    std::vector<std::string> shown;
    bool highlighted = false;
    bool lowered = false;
    for (QTextBlock b = mc.rvMessage->document()->begin(); b.isValid(); b = b.next()) {
        QString line = b.text();
        if (const QTextList* list = b.textList())
            line = list->itemText(b) + u' ' + line;
        if (b.blockFormat().headingLevel() > 0)
            line = QStringLiteral("h%1 ").arg(b.blockFormat().headingLevel()) + line;
        shown.push_back(line.toStdString());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat c = it.fragment().charFormat();
            highlighted |= it.fragment().text() == u"cheese" && c.background().color() == QColor(Qt::yellow);
            lowered |=
                it.fragment().text() == u"2" && c.verticalAlignment() == QTextCharFormat::AlignSubScript;
        }
    }
    EXPECT_THAT(shown, ::testing::ElementsAre(::testing::StartsWith("[Click play"), "", "h2 Today",
                                              "1. bread", "2. milk", "a. whole", "3. cheese", "H2O"));
    EXPECT_TRUE(highlighted);
    EXPECT_TRUE(lowered);
}

// As a user does it: 100,000 characters pasted into a quick message to Echo, sent, and seen whole
// in the message center's copy of the sent message.
TEST_F(MessageCenterViewerMain, AHundredThousandPastedCharactersSentToEchoShowWholeInTheMessageCenter) {
    TfrmKAV2Main& f = loggedIn();
    int arrived = 0;
    f.ConMan->OnNewQuickMessage = [&](TKAV2ConMan*) { ++arrived; };
    QString text;
    for (int i = 0; text.size() < 100000; ++i)
        text += QStringLiteral("line %1 of what was pasted\n").arg(i);
    text += QStringLiteral("the very last line");

    QPointer<TfrmComposeMessage> composer =
        KAVIOWinMan::ComposeMessage("Echo", "Loopback", EchoUid, -1, "", "");
    ASSERT_TRUE(composer);
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    composer->richMessage->paste();
    QApplication::setActiveWindow(composer);
    QTest::keyClick(composer, Qt::Key_F9);
    ASSERT_TRUE(runUntil([&] { return composer.isNull(); }));
    ASSERT_TRUE(runUntil([&] { return arrived == 1; }));

    TfrmMessageCenter& mc = center();
    mc.chkShowSentMessages->click();
    ASSERT_TRUE(runUntil([&] { return rowOf(mc.lvUsers, EchoUid) >= 0; }));
    selectRow(mc.lvUsers, rowOf(mc.lvUsers, EchoUid));
    ASSERT_TRUE(runUntil([&] { return mc.lvMsg->topLevelItemCount() >= 1; }));
    int sent = -1;
    for (int i = 0; i < mc.lvMsg->topLevelItemCount(); ++i)
        if (vcl::ListView::ImageIndex(mc.lvMsg->topLevelItem(i)) == TfrmMessageCenter::MessageSent)
            sent = i;
    ASSERT_GE(sent, 0);
    selectRow(mc.lvMsg, sent);
    ASSERT_TRUE(runUntil([&] { return mc.rvMessage->toPlainText().contains("line 0 of what was pasted"); }));
    const QString shown = mc.rvMessage->toPlainText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("the very last line"))) << shown.right(60).toStdString();
    EXPECT_EQ(shown.count(QStringLiteral(" of what was pasted")),
              text.count(QStringLiteral(" of what was pasted")));
}

// A backup with saved messages, restored on a new machine, shows the picture of a sent message.
TEST_F(MessageCenterViewerMain, ASentPictureShowsAfterARestoreIntoANewFolder) {
    kavio::test::TempDir archives;
    const std::string archive = archives.file("backup.kvb");
    const std::string servers = "ICQHost=127.0.0.1\r\nICQPort=5190\r\n";
    {
        loggedIn();
        kavio::test::writeFile(KWFiles::AppFolder() + "eim.ini", servers);
        sendPicture("Echo", EchoUid, "a picture for Echo");
        ASSERT_TRUE(runUntil([&] { return storedMessages(EchoUid) == 1; })); // the copy kept of it
        TfrmKAVBackup backup(true);
        backup.show();
        backup.chkIncludeSaved->setChecked(true);
        dialogs_.answerFileDialog(archive);
        dialogs_.answerMessageBox(vcl::mrOk, false, "The Backup Operation has Completed!");
        backup.btnBackup->click();
    }
    ASSERT_TRUE(std::filesystem::exists(archive));
    quitClient();

    // The new machine: an empty client folder that the backup program fills.
    kavio::test::TempHome machine;
    // The client there goes before its folder does, also when a check below ends the test.
    struct QuitFirst {
        MessageCenterViewerMain* test;
        ~QuitFirst() { test->quitClient(); }
    } quitFirst{this};
    {
        TfrmKAVBackup restore(false);
        restore.editFolder->setText(QString::fromStdString(machine.app().folder()));
        dialogs_.answerFileDialog(archive);
        dialogs_.answerMessageBox(vcl::mrOk, false, "The Restore Operation has Completed!");
        restore.btnRestore->click();
    }
    EXPECT_EQ(kavio::test::readFile(machine.app().file("eim.ini")), servers);

    // The client starts there as the fixture starts it.
    dwyco_script::loadDefaultWorld();
    KAVIOShareFiles::InstallMissing(KAVIOShareFiles::ShareFolder(), KWFiles::AppFolder());
    Settings = std::make_unique<TKAV2Settings>();
    Settings->FirstRun = false;
    loggedIn();
    TfrmMessageCenter& mc = center();
    mc.chkShowSentMessages->click();
    const int echo = rowOf(mc.lvUsers, EchoUid);
    ASSERT_GE(echo, 0);
    expectPictureOfOnlyMessage(mc, echo);
    EXPECT_THAT(mc.rvMessage->toPlainText().toStdString(), HasSubstr("a picture for Echo"));
}

} // namespace
