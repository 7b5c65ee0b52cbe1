/*
 * Drives the quick message composer against the scripted engine and a real connection manager,
 * with no main window. Each test opens a composer, calls service() so scripted engine callbacks
 * can arrive, then checks the widgets and the log of engine calls kept by dwyco_script. The
 * fixture routes the manager's send-status, progress, zap-stopped and video-frame callbacks to the
 * open form when the composition or UI id matches. ScriptedDialogs answers the message boxes each
 * test expects, and any box left unanswered fails the test at teardown. Parameterized tables cover
 * attachment types, send result codes and long pastes.
 */
#include "ComposeMessageForm.h"
#include "Editor.h"
#include "HtmlBound.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "QtTestEnvironment.h"
#include "RollPanel.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "Viewer.h"
#include "dwyco_script.h"
#include "kavioMessageBody.h"
#include "kavioUserMan.h"
#include "kavioVideoWindows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Registered during static initialization so a QApplication exists before any composer is built.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// The default recipient for open(). The long-paste test also reads saved messages back for this
// uid.
const std::string EchoUid = "6b6176696f6563686f31";

class ComposerTest : public ::testing::Test {
protected:
    // The script is reset and its default world loaded before the manager is created, so
    // Initialize runs against them. Twenty service steps let startup settle. The log is cleared
    // last, so each test sees only its own calls.
    void SetUp() override {
        dwyco_script::reset();
        dwyco_script::loadDefaultWorld();
        Settings = std::make_unique<TKAV2Settings>();
        man_ = std::make_unique<TKAV2ConMan>();
        ASSERT_TRUE(man_->Initialize(true, nullptr));
        service(20);
        // The test stands in for the main window's routing.
        man_->OnMessageSendStatus = [this](int comp, int code) {
            if (form_ && form_->CompID == comp)
                form_->SendResult(code);
        };
        man_->OnMessageSendProgress = [this](int comp, int percent, const std::string& text) {
            if (form_ && form_->CompID == comp)
                form_->SendProgress(text, percent);
        };
        man_->OnZapStopped = [this](int comp) {
            if (form_ && form_->CompID == comp)
                form_->RecordingStopped();
        };
        man_->OnVideoFrame = [this](int ui, void* pixels, int w, int h, int bpp) {
            if (form_ && form_->UIId == ui)
                form_->ShowFrame(ui, pixels, w, h, bpp);
        };
        dwyco_script::clearLog();
    }
    void TearDown() override {
        // If the form already deleted itself, data() is null and the delete does nothing. The form
        // goes before the manager and Settings, and unanswered dialogs are checked last.
        delete form_.data();
        man_.reset();
        Settings.reset();
        dwyco_script::reset();
        EXPECT_THAT(dialogs_.unanswered(), IsEmpty());
    }

    // Each step is one manager Service call followed by a pass of Qt events. The done flag is
    // ignored.
    void service(int steps) {
        for (int i = 0; i < steps; ++i) {
            bool done = false;
            man_->Service(done);
            QApplication::processEvents();
        }
    }

    // A composer to the user, shown and activated.
    TfrmComposeMessage& open(const std::string& uid = EchoUid) {
        // The form has no parent, and the QPointer tracks when it is deleted. processEvents lets
        // the show-time work run: the first test expects a composition and a picture recording
        // straight after open().
        form_ = new TfrmComposeMessage;
        form_->RecipientUID = uid;
        form_->SetRecipientName("Echo");
        form_->show();
        QApplication::processEvents();
        return *form_;
    }

    template <class T>
    T* child(const char* name) {
        // Returns null when no child has that name, and the tests dereference the result.
        return form_->findChild<T*>(name);
    }
    QPushButton* btn(const char* name) { return child<QPushButton>(name); }

    // Names of the composition calls logged so far.
    static std::vector<std::string> callNames() {
        // Only direct calls whose name contains "zap" are kept. For example,
        // dwyco_make_zap_composition and dwyco_zap_record are listed, while callbacks and
        // dwyco_pal_type are not.
        std::vector<std::string> names;
        for (const auto& c : dwyco_script::calls())
            if (!c.isCallback && c.name.find("zap") != std::string::npos)
                names.push_back(c.name);
        return names;
    }

    kavio::test::TempHome home_;
    vcl::ScriptedDialogs dialogs_;
    std::unique_ptr<TKAV2ConMan> man_;
    QPointer<TfrmComposeMessage> form_;
};

TEST_F(ComposerTest, OpensWithAPictureTakenAtOnceAndShowsItsFrames) {
    TfrmComposeMessage& f = open();
    EXPECT_EQ(f.windowTitle(), "Quick Message Composer");
    EXPECT_FALSE(f.parentWidget());
    EXPECT_EQ(child<QLabel>("lblTo")->text(), "To:  Echo");
    EXPECT_EQ(f.AttachType(), TfrmComposeMessage::atPicture);
    EXPECT_THAT(callNames(), ElementsAre("dwyco_make_zap_composition", "dwyco_zap_record"));
    // The recording started at open is a single picture, marked by the "picture" argument "1".
    EXPECT_EQ(dwyco_script::calls("dwyco_zap_record").front().arg("picture"), "1");
    EXPECT_TRUE(f.RecordingPresent);
    ASSERT_NE(f.UIId, -1);
    // Frames reach the form through OnVideoFrame and ShowFrame while the manager is serviced. The
    // label is then sized to match the pixmap.
    service(20);
    EXPECT_FALSE(f.imgVideo->pixmap().isNull());
    EXPECT_EQ(f.imgVideo->size(), f.imgVideo->pixmap().size());
    // The strip's 30 pictures with their codes.
    ASSERT_EQ(f.ilEmoticons.size(), 30u);
    EXPECT_EQ(f.pumEmoticons->actions().at(17)->text(), "  :'-(");
}

TEST_F(ComposerTest, NoVideoSettingGivesNoPicture) {
    // With NoVideo set, the composer only makes the composition and never records.
    Settings->NoVideo = true;
    TfrmComposeMessage& f = open();
    EXPECT_EQ(f.AttachType(), TfrmComposeMessage::atNone);
    EXPECT_THAT(callNames(), ElementsAre("dwyco_make_zap_composition"));
    EXPECT_FALSE(f.RecordingPresent);
}

// Each row holds the value given to SetAttachType, whether the video panel ends rolled up, the
// state and caption of Record, the state of the self-timer, and the exact sequence of zap calls.
struct AttachCase {
    int type;
    bool rolled;
    bool record;
    const char* recordCaption;
    bool selfTimer;
    std::vector<std::string> calls;
};

// Names each parameter by its type number in gtest output.
void PrintTo(const AttachCase& c, std::ostream* os) {
    *os << "type " << c.type;
}

class AttachTypeTest : public ComposerTest, public ::testing::WithParamInterface<AttachCase> {};

TEST_P(AttachTypeTest, ButtonsCaptionsAndEngineCalls) {
    const AttachCase& c = GetParam();
    TfrmComposeMessage& f = open();
    service(20);
    // The log is cleared after opening, so only the calls caused by SetAttachType are compared.
    dwyco_script::clearLog();
    f.SetAttachType(c.type);
    EXPECT_EQ(f.pnlVideoRollPanel->Rolled(), c.rolled);
    EXPECT_EQ(btn("btnRecord")->isEnabled(), c.record);
    EXPECT_EQ(btn("btnRecord")->text().toStdString(), c.recordCaption);
    EXPECT_EQ(btn("btnSelfTimer")->isEnabled(), c.selfTimer);
    EXPECT_FALSE(btn("btnPlay")->isEnabled());
    EXPECT_EQ(callNames(), c.calls);
}

// Every type change stops, deletes and remakes the composition. Type 1 does this twice and then
// records a picture.
const std::vector<std::string> Fresh = {"dwyco_zap_stop", "dwyco_delete_zap_composition",
                                        "dwyco_make_zap_composition"};
const std::vector<std::string> FreshPicture = {
    "dwyco_zap_stop",  "dwyco_delete_zap_composition", "dwyco_make_zap_composition",
    "dwyco_zap_stop",  "dwyco_delete_zap_composition", "dwyco_make_zap_composition",
    "dwyco_zap_record"};

// Only type 0 disables Record and the self-timer. Types 0 and 2 roll the video panel up, and types
// 0 and 1 caption Record as "&Refresh".
INSTANTIATE_TEST_SUITE_P(Table, AttachTypeTest,
                         ::testing::Values(AttachCase{0, true, false, "&Refresh", false, Fresh},
                                           AttachCase{1, false, true, "&Refresh", true, FreshPicture},
                                           AttachCase{2, true, true, "&Record", true, Fresh},
                                           AttachCase{3, false, true, "&Record", true, Fresh},
                                           AttachCase{4, false, true, "&Record", true, Fresh}));

TEST_F(ComposerTest, RecordingAudioThenStoppedOffersPlayAndStartOver) {
    TfrmComposeMessage& f = open();
    service(20);
    f.SetAttachType(TfrmComposeMessage::atAudioVideo);
    dwyco_script::clearLog();
    btn("btnRecord")->click();
    const auto record = dwyco_script::calls("dwyco_zap_record");
    ASSERT_EQ(record.size(), 1u);
    // Audio-with-video recording passes "1" for both the video and audio arguments.
    EXPECT_EQ(record[0].arg("video"), "1");
    EXPECT_EQ(record[0].arg("audio"), "1");
    EXPECT_TRUE(btn("btnStop")->isEnabled());
    EXPECT_FALSE(btn("btnRecord")->isEnabled());
    btn("btnStop")->click();
    // Play and Start Over are checked after servicing, once the stop has come back through
    // OnZapStopped to RecordingStopped.
    service(5);
    EXPECT_TRUE(btn("btnPlay")->isEnabled());
    EXPECT_TRUE(btn("btnStartOver")->isEnabled());
    EXPECT_FALSE(btn("btnStop")->isEnabled());
}

// The test drives the countdown through SelfTimerTimer directly. Ticks one to four show " 4" to "
// 1" and record nothing. The fifth tick records once, resets the caption to " 5", sets
// SelfTimerActive back to 0 and enables Close again.
TEST_F(ComposerTest, SelfTimerCountsDownAndTakesThePictureOnTheFifthTick) {
    TfrmComposeMessage& f = open();
    service(20);
    dwyco_script::clearLog();
    btn("btnSelfTimer")->click();
    EXPECT_TRUE(f.SelfTimerRunning());
    // SelfTimerActive is checked to be 1 while the countdown runs, and Close stays disabled until
    // it ends.
    EXPECT_EQ(SelfTimerActive, 1);
    EXPECT_FALSE(btn("btnClose")->isEnabled());
    std::vector<std::string> captions;
    for (int i = 0; i < 4; ++i) {
        f.SelfTimerTimer();
        captions.push_back(btn("btnSelfTimer")->text().toStdString());
    }
    EXPECT_THAT(captions, ElementsAre(" 4", " 3", " 2", " 1"));
    EXPECT_TRUE(dwyco_script::calls("dwyco_zap_record").empty());
    f.SelfTimerTimer();
    EXPECT_EQ(dwyco_script::calls("dwyco_zap_record").size(), 1u);
    EXPECT_EQ(btn("btnSelfTimer")->text(), " 5");
    EXPECT_FALSE(f.SelfTimerRunning());
    EXPECT_EQ(SelfTimerActive, 0);
    EXPECT_TRUE(btn("btnClose")->isEnabled());
}

// A second click during the countdown cancels it. The caption becomes "5" with no leading space,
// unlike the " 5" after a finished countdown. Two new compositions are logged after the cancel.
TEST_F(ComposerTest, CancelledSelfTimerShowsFiveAndStartsAFreshComposition) {
    TfrmComposeMessage& f = open();
    service(20);
    btn("btnSelfTimer")->click();
    f.SelfTimerTimer();
    dwyco_script::clearLog();
    btn("btnSelfTimer")->click();
    EXPECT_EQ(btn("btnSelfTimer")->text(), "5");
    EXPECT_FALSE(f.SelfTimerRunning());
    EXPECT_EQ(SelfTimerActive, 0);
    EXPECT_TRUE(btn("btnClose")->isEnabled());
    EXPECT_EQ(dwyco_script::calls("dwyco_make_zap_composition").size(), 2u);
}

TEST_F(ComposerTest, ShowFrameDropsFramesThatDoNotFitAndConvertsFourBytes) {
    TfrmComposeMessage& f = open();
    // Cleared so the frames received during open() cannot make the pixmap non-null.
    f.imgVideo->clear();
    const std::vector<unsigned char> pixels(64 * 4, 0x80);
    struct Drop {
        const void* data;
        int w, h, bpp;
    };
    // Each of these frames must be dropped: null data, zero width, a height of 9000, and 2 or 1
    // bytes per pixel.
    for (const Drop d :
         {Drop{nullptr, 4, 4, 3}, Drop{pixels.data(), 0, 4, 3}, Drop{pixels.data(), 4, 9000, 3},
          Drop{pixels.data(), 4, 4, 2}, Drop{pixels.data(), 4, 4, 1}}) {
        f.ShowFrame(1, d.data, d.w, d.h, d.bpp);
        EXPECT_TRUE(f.imgVideo->pixmap().isNull()) << d.w << "x" << d.h << "x" << d.bpp;
    }
    // Two rows of B,G,R,X; the first is the bottom line.
    const unsigned char frame[] = {255, 0, 0, 9, 0, 0, 255, 9};
    // Rows are stored bottom-up in B,G,R,X order. The first row (255,0,0) is blue and becomes the
    // bottom pixel (0,1). The second row (0,0,255) is red and becomes the top pixel (0,0).
    f.ShowFrame(1, frame, 1, 2, 4);
    const QImage shown = f.imgVideo->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(1, 2));
    EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shown.pixel(0, 1)), QColor(0, 0, 255));
}

// Each row holds the code given to SendResult, the status text expected when the window stays open
// (null means it keeps "before"), and whether the window closes.
struct ResultCase {
    int code;
    const char* status; // nullptr: unchanged
    bool closes;
};

void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

class SendResultTest : public ComposerTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(SendResultTest, StatusAndWhetherTheWindowCloses) {
    const ResultCase& c = GetParam();
    TfrmComposeMessage& f = open();
    // Sets up an in-flight send. A result that leaves the window open must re-enable Send, hide
    // Cancel, show Close and clear Sending.
    f.Sending = true;
    f.StatStatus->setText("before");
    btn("btnSend")->setEnabled(false);
    f.SendResult(c.code);
    QApplication::processEvents();
    if (c.closes) {
        // A closing result may delete the form or only hide it, so either passes. The test returns
        // at once because f may now be dangling.
        EXPECT_TRUE(form_.isNull() || !form_->isVisible());
        return;
    }
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.StatStatus->text().toStdString(), c.status ? c.status : "before");
    EXPECT_TRUE(btn("btnSend")->isEnabled());
    EXPECT_FALSE(btn("btnCancel")->isVisible());
    EXPECT_TRUE(btn("btnClose")->isVisible());
    EXPECT_FALSE(f.Sending);
}

// Codes 1, 3 and 4 close the window. Codes 2 and 5 stay open with their own text, and the unknown
// code 7 shows "Unknown Error: 7".
INSTANTIATE_TEST_SUITE_P(Table, SendResultTest,
                         ::testing::Values(ResultCase{1, "Message Sent!", true},
                                           ResultCase{2, "Send Failed!", false}, ResultCase{3, nullptr, true},
                                           ResultCase{4, nullptr, true},
                                           ResultCase{5, "Message Couldn't be sent now.", false},
                                           ResultCase{7, "Unknown Error: 7", false}));

TEST_F(ComposerTest, SendsTheRichBodyAndClosesWhenTheEngineReportsItSent) {
    TfrmComposeMessage& f = open();
    service(20);
    // The text has a bare host name and angle brackets, which the checks below follow into the
    // Plain and Extended parts.
    f.richMessage->setPlainText("see www.kavio.example <plain> and </extended>");
    dwyco_script::clearLog();
    btn("btnSend")->click();
    const auto sends = dwyco_script::calls("dwyco_zap_send2");
    ASSERT_EQ(sends.size(), 1u);
    TkavioMessageBody body;
    body.SetRaw(sends[0].arg("text"));
    EXPECT_TRUE(body.IsExtended);
    // Spaces are put inside the brackets of the plain part, so "<plain>" is sent as "< plain >".
    // The extended part gets a body and a link for the www address.
    EXPECT_EQ(body.Plain, "see www.kavio.example < plain > and < /extended >");
    EXPECT_THAT(body.Extended, HasSubstr("<BODY"));
    EXPECT_THAT(body.Extended, HasSubstr("</BODY>"));
    EXPECT_THAT(body.Extended, HasSubstr("href=\"http://www.kavio.example\""));
    EXPECT_FALSE(btn("btnSend")->isEnabled());
    EXPECT_TRUE(btn("btnCancel")->isVisible());
    EXPECT_EQ(f.StatStatus->text(), "Contacting User ");
    // Ten service steps let the scripted send status reach SendResult, which closes and deletes
    // the composer.
    service(10);
    EXPECT_TRUE(form_.isNull());
}

TEST_F(ComposerTest, APalOfAnOutsideNetworkGetsAPlainOnlyBodyAndNoAttachment) {
    const std::string icqPal = "0102030405060708090a";
    // The scripted pal type makes the recipient plain-only. The body is then sent exactly as
    // typed, brackets included, with no recording and the attachment box disabled.
    dwyco_script::setResult("dwyco_pal_type", 1);
    TfrmComposeMessage& f = open(icqPal);
    EXPECT_TRUE(f.PlainOnlyRecipient);
    EXPECT_EQ(f.AttachType(), TfrmComposeMessage::atNone);
    EXPECT_FALSE(f.cboAttachType->isEnabled());
    EXPECT_FALSE(btn("btnRecord")->isEnabled());
    EXPECT_TRUE(dwyco_script::calls("dwyco_zap_record").empty());
    f.richMessage->setPlainText("hi <plain>");
    btn("btnSend")->click();
    const auto sends = dwyco_script::calls("dwyco_zap_send2");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].arg("text"), "hi <plain>");
}

TEST_F(ComposerTest, SendingToOneselfIsSentLocallyOnlyWhenTheSendCallSucceeds) {
    const std::string own = man_->UserMan->GetMyUid();
    {
        TfrmComposeMessage& f = open(own);
        service(20);
        // The queued 0 makes the first send call fail once. That raises the "could not be sent"
        // box and leaves the composer open and unsent. The second composer gets the default result
        // and closes after the "sent locally" box.
        dwyco_script::queueResult("dwyco_zap_send2", 0);
        dialogs_.answerMessageBox(vcl::mrOk, false, "could not be sent");
        btn("btnSend")->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(btn("btnSend")->isEnabled());
        EXPECT_FALSE(f.Sent);
        f.close();
    }
    // The closed first composer finishes closing before form_ is pointed at a new one.
    QApplication::processEvents();
    open(own);
    service(20);
    dialogs_.answerMessageBox(vcl::mrOk, false, "sent locally");
    btn("btnSend")->click();
    QApplication::processEvents();
    EXPECT_TRUE(form_.isNull());
}

TEST_F(ComposerTest, CloseRequestAsksOnlyWithUnsentTextAndCleansUpTheComposition) {
    // An untouched composer asks nothing and deletes its composition.
    open();
    // Read before closing, because the composer deletes itself and form_ turns null.
    int comp = form_->CompID;
    dwyco_script::clearLog();
    form_->close();
    QApplication::processEvents();
    EXPECT_TRUE(form_.isNull());
    ASSERT_EQ(dwyco_script::calls("dwyco_delete_zap_composition").size(), 1u);
    // The deleted composition is the one this composer made.
    EXPECT_EQ(dwyco_script::calls("dwyco_delete_zap_composition")[0].arg("comp_id"), std::to_string(comp));

    // With text: No keeps it open, Yes closes it.
    open();
    form_->richMessage->setPlainText("unsent");
    dialogs_.answerMessageBox(vcl::mrNo, false, "Are you sure you wish to Cancel?");
    form_->close();
    QApplication::processEvents();
    ASSERT_FALSE(form_.isNull());
    EXPECT_TRUE(form_->isVisible());
    // The question belongs to the composer, so focus comes back to it.
    EXPECT_EQ(dialogs_.messageBoxes().back().owner, form_.data());
    // Yes to the second question closes the composer.
    dialogs_.answerMessageBox(vcl::mrYes, false, "This message has not been sent,");
    form_->close();
    QApplication::processEvents();
    EXPECT_TRUE(form_.isNull());

    // While sending: no question; the send is cancelled.
    open();
    service(20);
    form_->richMessage->setPlainText("going");
    btn("btnSend")->click();
    // Closing while a send is under way asks no question even though there is text. It cancels the
    // send and deletes the composition once each.
    comp = form_->CompID;
    dwyco_script::clearLog();
    form_->close();
    QApplication::processEvents();
    EXPECT_TRUE(form_.isNull());
    EXPECT_EQ(dwyco_script::calls("dwyco_zap_send_cancel").size(), 1u);
    EXPECT_EQ(dwyco_script::calls("dwyco_delete_zap_composition").size(), 1u);
}

TEST_F(ComposerTest, EscapeInTheOpenAttachmentListOnlyClosesTheList) {
    open();
    form_->activateWindow();
    form_->richMessage->setPlainText("unsent");
    form_->cboAttachType->setFocus();
    // The list is opened as a popup, so the first Escape goes to the popup rather than the form.
    form_->cboAttachType->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QWidget* list = form_->cboAttachType->view();
    // No question is scripted: asking one fails the test.
    QTest::keyClick(list, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_FALSE(form_.isNull());
    EXPECT_TRUE(form_->isVisible());

    // With the list closed, Escape asks again.
    dialogs_.answerMessageBox(vcl::mrNo, false, "Are you sure you wish to Cancel?");
    QTest::keyClick(form_->cboAttachType, Qt::Key_Escape);
    QApplication::processEvents();
    // Pending reads 0 once the scripted answer has been used, which proves the question was asked.
    EXPECT_EQ(dialogs_.pending(), 0u) << "Escape on the form asks";
    EXPECT_TRUE(form_->isVisible());
}

TEST_F(ComposerTest, SendProgressShowsTheGaugeAndText) {
    TfrmComposeMessage& f = open();
    // Progress shows the gauge at the given percent, puts the text in the status bar, and leaves
    // timContact inactive.
    f.SendProgress("Contacting User...", 10);
    EXPECT_TRUE(child<QProgressBar>("fgProgress")->isVisible());
    EXPECT_EQ(child<QProgressBar>("fgProgress")->value(), 10);
    EXPECT_EQ(f.StatStatus->text(), "Contacting User...");
    EXPECT_FALSE(f.timContact->isActive());
}

// With a directory the chooser lists the pals: the main window's composer tests.
TEST_F(ComposerTest, ForwardingWithoutTheDirectoryOffersNobodyAndRefusesToSend) {
    // Here the recipient comes from the forward setup, not from open(). Without a directory, the
    // chooser is visible but empty and the attachment box is disabled. Sending is refused with a
    // box, and no send call is logged.
    form_ = new TfrmComposeMessage;
    form_->StartForward("m1");
    form_->ForwardUID = EchoUid;
    form_->SetForwardText("Forwarded Message:hello");
    form_->show();
    QApplication::processEvents();
    EXPECT_TRUE(form_->cboTo->isVisible());
    EXPECT_EQ(form_->cboTo->count(), 0);
    EXPECT_THAT(form_->UidList, IsEmpty());
    EXPECT_FALSE(form_->cboAttachType->isEnabled());
    EXPECT_EQ(dwyco_script::calls("dwyco_make_forward_zap_composition").size(), 1u);
    dialogs_.answerMessageBox(vcl::mrOk, false, "Please select a User to send the message to.");
    btn("btnSend")->click();
    EXPECT_TRUE(dwyco_script::calls("dwyco_zap_send2").empty());
}

// A forwarded body is a peer's text: the composer shows it cut to the bound of the viewer. The
// text put in the editor is the user's to send, and stays whole.
TEST_F(ComposerTest, AForwardedBodyIsShownCutToTheBoundAndTheEditorsTextIsWhole) {
    form_ = new TfrmComposeMessage;
    form_->StartForward("m1");
    // The forwarded text is 10 MiB. The quote is 100,000 characters plus its heading, and must
    // reach the editor unchanged.
    const std::string huge(10 << 20, 'x');
    const std::string quote = std::string("You wrote:\n") + std::string(100000, 'q');
    form_->SetForwardText(huge);
    form_->SetMessageText(quote);
    form_->show();
    QApplication::processEvents();
    // The expected view is MaxPlainSize x's, a newline, and the bound's cut line.
    const QString cut = QString(richtext::HtmlBound::MaxPlainSize, u'x') + u'\n' +
                        QLatin1String(richtext::HtmlBound::CutLine);
    // Without the places to wrap the viewer puts into the long word.
    EXPECT_EQ(form_->memoForward->toPlainText().remove(QChar(0x200B)), cut);
    EXPECT_EQ(form_->richMessage->toPlainText().toStdString(), quote);
}

// Each row holds the name for gtest output, whether the clipboard holds HTML or plain text, and
// whether the status must show FormatsLeftOutText after the paste.
struct PasteCase {
    const char* name;
    bool html;
    bool formatsLeftOut;
};
void PrintTo(const PasteCase& c, std::ostream* os) {
    *os << c.name;
}

class LongPasteTest : public ComposerTest, public ::testing::WithParamInterface<PasteCase> {};

// 103,000 characters in 1,200 lines pasted as plain text, and 470,000 characters of HTML: the
// message sent and its copy in the message file hold all of the text.
TEST_P(LongPasteTest, IsSentAndSavedWhole) {
    const PasteCase& c = GetParam();
    QString lines;
    // Numbered lines are appended until the text first reaches 103,000 characters. A final line
    // without a newline then marks the end.
    for (int i = 0; lines.size() < 103000; ++i)
        lines += QStringLiteral("line %1 of a long paste, kept whole to the end\n").arg(i);
    lines += QStringLiteral("the very last line");
    // The clipboard takes ownership of the mime data when setMimeData is called.
    auto* data = new QMimeData;
    if (c.html) {
        QString html = QStringLiteral("<html><body>");
        for (const QString& line : lines.split(u'\n'))
            html += QStringLiteral("<p><span style=\"color:#204080\"><b>") + line.toHtmlEscaped() +
                    QStringLiteral("</b></span>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</p>\n");
        html += QStringLiteral("</body></html>");
        // Ensures the HTML case really is large, well past 200,000 characters.
        ASSERT_GT(html.size(), 200000);
        data->setHtml(html);
    } else {
        data->setText(lines);
    }

    TfrmComposeMessage& f = open();
    service(20);
    QApplication::clipboard()->setMimeData(data);
    f.richMessage->setFocus();
    f.richMessage->paste();
    EXPECT_EQ(f.StatStatus->text() == TfrmComposeMessage::FormatsLeftOutText, c.formatsLeftOut);
    // The HTML version pads each line with &nbsp;, so non-breaking spaces are turned into plain
    // spaces before comparing.
    const QString typed = f.richMessage->toPlainText().replace(QChar::Nbsp, u' ');
    ASSERT_TRUE(typed.startsWith(QStringLiteral("line 0 of a long paste"))) << typed.left(80).toStdString();
    ASSERT_TRUE(typed.trimmed().endsWith(QStringLiteral("the very last line")));
    ASSERT_GE(typed.count(u'\n'), 1200);

    btn("btnSend")->click();
    // Up to 200 single service steps are run, until the sent status closes the composer.
    for (int i = 0; i < 200 && !form_.isNull(); ++i)
        service(1);
    ASSERT_TRUE(form_.isNull());

    std::vector<std::string> sent;
    // Collects only sent rows. It is set after sending, so only the rows reported by
    // GetMessagesForUser are seen.
    man_->OnMessageRow = [&sent](const std::string& Body, const std::string&, const std::string&, bool Sent) {
        if (Sent)
            sent.push_back(Body);
    };
    man_->GetMessagesForUser(EchoUid);
    ASSERT_EQ(sent.size(), 1u);
    TkavioMessageBody body;
    body.SetRaw(sent[0]);
    ASSERT_TRUE(body.IsExtended);
    const QString plain = QString::fromStdString(body.Plain).replace(QChar::Nbsp, u' ');
    // Every original line must appear in the saved plain part. Neither part may contain the cut
    // line, so nothing was cut.
    for (const QString& line : lines.split(u'\n'))
        ASSERT_TRUE(plain.contains(line)) << line.toStdString();
    EXPECT_THAT(body.Plain, Not(HasSubstr(richtext::HtmlBound::CutLine)));
    EXPECT_THAT(body.Extended, HasSubstr("the very last line"));
    EXPECT_THAT(body.Extended, Not(HasSubstr(richtext::HtmlBound::CutLine)));
}

// Only the HTML paste reports that formats were left out.
INSTANTIATE_TEST_SUITE_P(Table, LongPasteTest,
                         ::testing::Values(PasteCase{"plain", false, false}, PasteCase{"html", true, true}));

} // namespace
