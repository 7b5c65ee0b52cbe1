// The picture e-mail window through the real main window on the default world: its picture,
// the self-timer, the send checks, a send to the fake mail server, and which window the main
// window hands a recorded frame to.
#include "MainFormFixture.h"

#include "ComposeMessageForm.h"
#include "ContactsForm.h"
#include "FakeMailServer.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KWHTMLMail.h"
#include "ListView.h"
#include "MailTransport.h"
#include "MessageCenterForm.h"
#include "MimeReader.h"
#include "PreviewForm.h"
#include "TempDir.h"
#include "VideoImage.h"
#include "WhenModal.h"
#include "emailForm.h"
#include "kavioUserMan.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <thread>

using namespace mainform_test;
using kavio::test::FakeMailOptions;
using kavio::test::FakeMailServer;
using kavio::test::MimePart;
using kavio::test::ParseMime;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Registers the Qt environment with Google Test, which takes ownership of it.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Rows of B,G,R bytes, all one colour.
std::vector<unsigned char> plainFrame(int width, int height, unsigned char b, unsigned char g,
                                      unsigned char r) {
    // Three bytes per pixel, e.g. plainFrame(8, 6, 0, 0, 255) gives 48 pixels and 144 bytes, each
    // pixel blue 0, green 0, red 255.
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {b, g, r});
    return pixels;
}

// A fixture for the e-mail window, driving it directly and checking both the engine call log and
// what the fake mail server received.
class EmailWindow : public MainFormFixture {
protected:
    // A logged-in client with its self view off, and an e-mail window that has taken its
    // first picture from a one-frame recording.
    TfrmEmail* opened() {
        TfrmKAV2Main& f = loggedIn();
        // With the self view off, the window must record its own one-frame picture; with it on,
        // the picture comes from the self view, as the next test shows.
        f.ShowSelfView(false);
        // Clearing the log makes the counts below start at the window's opening.
        dwyco_script::clearLog();
        KAVIOWinMan::ShowEmailForm();
        auto* email = qobject_cast<TfrmEmail*>(KAVIOWinMan::FindForm("TfrmEmail"));
        EXPECT_TRUE(email);
        if (!email)
            return nullptr;
        // watched_ is a QPointer, so it becomes null once a send or a close has destroyed the
        // window.
        watched_ = email;
        EXPECT_TRUE(
            runUntil([&] { return !email->imgVideo->Picture().isNull() && email->CaptureUIId == -1; }));
        return email;
    }
    void TearDown() override {
        // The window is deleted before the base TearDown; if it is already gone the pointer is
        // null and the delete does nothing.
        delete watched_.data();
        MainFormFixture::TearDown();
    }
    // The settings a person confirmed in the settings dialog.
    static void configure(TfrmEmail& email, const std::string& server) {
        // configure marks the settings as confirmed; the send-check table sets the flag again
        // afterwards to reach the missing-settings refusal.
        email.Mail->SettingsConfigured = true;
        email.Mail->MailServer = server;
        email.Mail->From = "Ann Example";
        email.Mail->ReplyTo = "ann@example.org";
    }
    // What is left in the client folder of a send's files.
    static std::vector<std::string> sendLeftovers() {
        // Files in the client folder named mail-*, email* or the logo file; an empty result after
        // a send or a refusal means none of them was left behind.
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(Settings->AppFolder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("mail-") || name.starts_with("email") || name == "kaviologo.jpg")
                found.push_back(name);
        }
        return found;
    }

    QPointer<TfrmEmail> watched_;
};

TEST_F(EmailWindow, TakesAOneFramePictureOnFirstActivation) {
    TfrmEmail* email = opened();
    ASSERT_TRUE(email);
    EXPECT_THAT(callNames(), Contains("dwyco_make_zap_composition"));
    const auto record = dwyco_script::calls("dwyco_zap_record");
    ASSERT_EQ(record.size(), 1u);
    // The recording is limited to one frame of video.
    EXPECT_EQ(record[0].arg("frame_limit"), "1");
    EXPECT_EQ(record[0].arg("video"), "1");
    // The frame ended the recording: the composition is gone.
    EXPECT_EQ(countOf("dwyco_delete_zap_composition"), 1u);
    EXPECT_EQ(email->CompID, -1);
    // The picture widget is sized to the picture it holds.
    EXPECT_EQ(email->imgVideo->size(), email->imgVideo->Picture().size());
    EXPECT_EQ(email->windowTitle(), "Send E-mail Message");
    EXPECT_EQ(email->edSubject->text(), "KAVIO Picture E-mail");
    EXPECT_FALSE(email->memoStatus->isVisible());
    EXPECT_TRUE(email->MessageText().empty()) << "the hint text is never sent";
}

TEST_F(EmailWindow, WhileTheSelfViewRunsThePictureIsItsOwn) {
    TfrmKAV2Main& f = loggedIn();
    ASSERT_TRUE(runUntil([&] { return f.FPreview && !f.FPreview->imgVideo->Picture().isNull(); }));
    dwyco_script::clearLog();
    KAVIOWinMan::ShowEmailForm();
    auto* email = qobject_cast<TfrmEmail*>(KAVIOWinMan::FindForm("TfrmEmail"));
    ASSERT_TRUE(email);
    watched_ = email;
    ASSERT_TRUE(runUntil([&] { return !email->imgVideo->Picture().isNull(); }));
    // No composition is made: the open self view supplies the picture.
    EXPECT_EQ(countOf("dwyco_make_zap_composition"), 0u);
}

// The self-timer disables the buttons, shows live preview frames, counts down on each tick and
// records one frame when it reaches the end.
TEST_F(EmailWindow, SelfTimerCountsDownShowsLiveFramesAndThenTakesThePicture) {
    TfrmEmail* email = opened();
    ASSERT_TRUE(email);
    email->btnSelfTimer->click();
    EXPECT_TRUE(email->SelfTimerRunning());
    // SelfTimerActive is 1 while the countdown runs and drops back to 0 when it ends or is
    // stopped.
    EXPECT_EQ(SelfTimerActive, 1);
    EXPECT_FALSE(email->btnSend->isEnabled());
    EXPECT_FALSE(email->btnCancel->isEnabled());
    EXPECT_FALSE(email->btnRecapture->isEnabled());
    // The timer switched the preview on: own-camera frames reach the window.
    const std::vector<unsigned char> red = plainFrame(8, 6, 0, 0, 255);
    form().PreviewFrameHandler(77, const_cast<unsigned char*>(red.data()), 8, 6, 3);
    EXPECT_EQ(email->imgVideo->Picture().size(), QSize(8, 6));
    // The frame's B,G,R bytes 0,0,255 must come out as pure red, which checks the byte order used
    // by the preview path.
    EXPECT_EQ(QColor(email->imgVideo->Picture().pixel(0, 0)), QColor(255, 0, 0));

    // The test is the clock: no loop runs between the ticks.
    dwyco_script::clearLog();
    std::vector<std::string> captions;
    // Five ticks count the caption from " 4" down to " 0" without recording; the sixth ends the
    // countdown, resets the caption to " 5" and starts one recording.
    for (int i = 0; i < 5; ++i) {
        email->SelfTimerTimer();
        captions.push_back(email->btnSelfTimer->text().toStdString());
    }
    EXPECT_THAT(captions, ElementsAre(" 4", " 3", " 2", " 1", " 0"));
    EXPECT_TRUE(email->SelfTimerRunning());
    EXPECT_EQ(countOf("dwyco_zap_record"), 0u);
    email->SelfTimerTimer();
    EXPECT_EQ(email->btnSelfTimer->text(), " 5");
    EXPECT_FALSE(email->SelfTimerRunning());
    EXPECT_EQ(SelfTimerActive, 0);
    EXPECT_TRUE(email->btnSend->isEnabled());
    EXPECT_TRUE(email->btnCancel->isEnabled());
    EXPECT_EQ(countOf("dwyco_zap_record"), 1u);
    ASSERT_TRUE(runUntil([&] { return email->CaptureUIId == -1; }));
    EXPECT_NE(email->imgVideo->Picture().size(), QSize(8, 6)) << "the recorded frame replaced the live one";
}

TEST_F(EmailWindow, PressedAgainTheSelfTimerStops) {
    TfrmEmail* email = opened();
    ASSERT_TRUE(email);
    email->btnSelfTimer->click();
    email->SelfTimerTimer();
    email->btnSelfTimer->click();
    // Stopped by a second press, the caption reads "5" without the leading space that the
    // countdown captions carry.
    EXPECT_EQ(email->btnSelfTimer->text(), "5");
    EXPECT_FALSE(email->SelfTimerRunning());
    EXPECT_EQ(SelfTimerActive, 0);
    EXPECT_TRUE(email->btnSend->isEnabled());
    EXPECT_TRUE(email->btnRecapture->isEnabled());
}

// One row of the refused-send table: whether settings are confirmed, the To and Subject texts, the
// box text expected, and the field expected to get focus.
struct SendCheck {
    bool configured;
    const char* to;
    const char* subject;
    const char* message;
    const char* focus; // the field that takes the focus; nullptr: none
};

// Google Test prints a failing row with this, so the row shows as its expected message.
void PrintTo(const SendCheck& c, std::ostream* os) {
    *os << c.message;
}

class EmailSendChecks : public EmailWindow, public ::testing::WithParamInterface<SendCheck> {};

TEST_P(EmailSendChecks, RefuseWithAMessageAndSendNothing) {
    const SendCheck& c = GetParam();
    FakeMailServer server;
    TfrmEmail* email = opened();
    ASSERT_TRUE(email);
    configure(*email, server.smtpServer());
    // The flag is set after configure, so only the first row sends with unconfirmed settings.
    email->Mail->SettingsConfigured = c.configured;
    email->txtTo->setText(c.to);
    email->edSubject->setText(c.subject);
    // Activating the window makes the focus check meaningful, since focus is only given within an
    // active window.
    email->activateWindow();
    dialogs_.answerMessageBox(vcl::mrOk, false, c.message);
    email->btnSendClick();
    // A refused send never connects to the mail server.
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(email->btnRecapture->isEnabled());
    EXPECT_TRUE(email->btnSelfTimer->isEnabled());
    EXPECT_EQ(email->btnCancel->text(), "Close");
    if (c.focus) {
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                  c.focus);
    }
    EXPECT_THAT(sendLeftovers(), IsEmpty());
}

// Each row leaves exactly one thing missing: the settings, the recipient, or the subject.
INSTANTIATE_TEST_SUITE_P(
    Table, EmailSendChecks,
    ::testing::Values(SendCheck{false, "bob@example.org", "Hi", "Please enter your settings first.", nullptr},
                      SendCheck{true, "", "Hi", "Please enter the recipient in the \"To\" field.", "txtTo"},
                      SendCheck{true, "bob@example.org", "",
                                "Please enter a subject in the \"Subject\" field.", "edSubject"}));

TEST_F(EmailWindow, SendsTheMessagePictureLogoAndAttachmentsThenCloses) {
    FakeMailServer server;
    TfrmEmail* email = opened();
    ASSERT_TRUE(email);
    configure(*email, server.smtpServer());
    const QImage picture = email->imgVideo->Picture();
    // Two attachments, added through the pop-up; a third removed again.
    const std::string png = home_.app().file("first.png");
    const std::string gif = home_.app().file("second.gif");
    const std::string jpg = home_.app().file("third.jpg");
    kavio::test::writeFile(png, "png bytes");
    kavio::test::writeFile(gif, "gif bytes");
    kavio::test::writeFile(jpg, "jpg bytes");
    // Each queued file answers the dialog that the add item opens, so three files are attached in
    // order.
    for (const std::string& file : {png, gif, jpg}) {
        dialogs_.answerFileDialog(file);
        email->miAddRemoveFileClick(email->miAddRemoveFile);
    }
    email->BuildAttachmentsMenu();
    EXPECT_TRUE(email->miRemoveAll->isEnabled());
    // The menu's last action removes the third file, and passing it to the same handler removes
    // that file.
    QAction* removeThird = email->pumAttachments->actions().back();
    EXPECT_EQ(removeThird->text().toStdString(), "Remove: " + jpg);
    email->miAddRemoveFileClick(removeThird);
    EXPECT_THAT(email->Attachments, ElementsAre(png, gif));

    email->txtTo->setText("\"Bob\" <bob@example.org>");
    email->txtCC->setText("carol@example.org");
    // Clicking into the message clears the hint text.
    QFocusEvent focusIn(QEvent::FocusIn);
    // Sending FocusIn straight to the editor clears the hint without needing real window focus.
    QApplication::sendEvent(email->memoMessage, &focusIn);
    EXPECT_TRUE(email->memoMessage->toPlainText().isEmpty());
    // The text holds HTML special characters, a line break and a UTF-8 character, to check the
    // escaping, the <br> and the charset.
    email->memoMessage->setPlainText("1 < 2 & \"quoted\"\nK\xc3\xb6ln");
    email->btnSendClick();
    EXPECT_EQ(email->btnCancel->text(), "Cancel");
    EXPECT_FALSE(email->btnSend->isEnabled());
    EXPECT_EQ(email->statStatus->text(), "Sending Mail...");
    // The wait allows up to 10000 ms, since the send talks to the server over a real connection.
    ASSERT_TRUE(runUntil([&] { return !watched_; }, 10000)) << "a sent mail closes the window";

    const std::vector<kavio::test::ReceivedMail> mails = server.mails();
    ASSERT_EQ(mails.size(), 1u);
    // The display name is dropped from the To address, and the CC address is added as a second
    // recipient.
    EXPECT_THAT(mails[0].recipients, ElementsAre("bob@example.org", "carol@example.org"));
    const MimePart message = ParseMime(mails[0].data);
    EXPECT_EQ(message.header("Subject"), "KAVIO Picture E-mail");
    // Five parts: the HTML, the logo, the picture and the two attachments, in that order.
    ASSERT_EQ(message.parts.size(), 5u);
    const MimePart& html = message.parts[0];
    EXPECT_EQ(html.typeParameter("charset"), "UTF-8");
    EXPECT_THAT(html.body, HasSubstr("1 &lt; 2 &amp; &quot;quoted&quot;<br>K\xc3\xb6ln</font>"));
    EXPECT_THAT(html.body, HasSubstr("Sent from USER ID: " + form().ConMan->UserMan->GetMyUid()));
    EXPECT_THAT(html.body, HasSubstr("<a href=\"https://www.kavio.com/\">"));
    EXPECT_THAT(html.body, Not(HasSubstr("your message here")));
    std::vector<std::string> names;
    for (size_t i = 1; i < message.parts.size(); ++i) {
        const MimePart& part = message.parts[i];
        const std::string id = part.header("Content-ID");
        // Content-ID is written in angle brackets; stripping the first and last characters, e.g.
        // "<abc>" to "abc", gives the cid the HTML must reference.
        EXPECT_THAT(html.body, HasSubstr("src=\"cid:" + id.substr(1, id.size() - 2) + "\""));
        names.push_back(part.header("Content-Disposition"));
    }
    // The attachments keep their extensions, with _0 and _1 following the order in which they were
    // added.
    EXPECT_THAT(names, ElementsAre(HasSubstr("kaviologo.jpg"), HasSubstr(".jpg"), HasSubstr("_0.png"),
                                   HasSubstr("_1.gif")));
    QImage logo;
    ASSERT_TRUE(logo.loadFromData(QByteArray::fromStdString(message.parts[1].body), "JPEG"));
    EXPECT_EQ(logo.size(), TfrmEmail::LogoPicture().size());
    QImage sent;
    ASSERT_TRUE(sent.loadFromData(QByteArray::fromStdString(message.parts[2].body), "JPEG"));
    EXPECT_EQ(sent.size(), picture.size());
    EXPECT_EQ(message.parts[3].body, "png bytes");
    EXPECT_EQ(message.parts[4].body, "gif bytes");
    EXPECT_THAT(sendLeftovers(), IsEmpty());
}

// Why a send fails: the server refuses the recipient, or the mail module cannot be loaded.
struct SendFailure {
    const char* name;
    bool moduleMissing;
    const char* shown;
};
void PrintTo(const SendFailure& f, std::ostream* os) {
    *os << f.name;
}

class FailedSend : public EmailWindow, public ::testing::WithParamInterface<SendFailure> {};

TEST_P(FailedSend, SaysWhyAndKeepsTheWindow) {
    FakeMailOptions options;
    // The server refuses any RCPT TO that starts with bob's address, answering with the given 550
    // line.
    options.refusals = {{"RCPT TO:<bob@", "550 5.1.1 <bob@example.org>: User unknown"}};
    FakeMailServer server(options);
    kavio::test::TempDir noModule;
    // The transport points at a module file inside an empty temp directory; InForce applies it
    // only in the missing-module case and gets null otherwise.
    kmail::MailTransport missing(noModule.file(kmail::MailModuleFile));
    const kmail::MailTransport::InForce inForce(GetParam().moduleMissing ? &missing : nullptr);
    TfrmEmail* email = opened();
    ASSERT_TRUE(email);
    configure(*email, server.smtpServer());
    email->txtTo->setText("bob@example.org");
    // Both causes raise the same generic box; the detail goes to the status memo that the failure
    // makes visible.
    dialogs_.answerMessageBox(vcl::mrOk, false, "An error occured during sending.\n\nPlease check the log");
    email->btnSendClick();
    ASSERT_TRUE(runUntil([&] { return email->btnSend->isEnabled(); }, 10000));
    EXPECT_TRUE(watched_);
    EXPECT_EQ(email->btnCancel->text(), "Close");
    EXPECT_TRUE(email->btnRecapture->isEnabled());
    EXPECT_TRUE(email->memoStatus->isVisible());
    EXPECT_THAT(email->memoStatus->toPlainText().toStdString(), HasSubstr(GetParam().shown));
    EXPECT_THAT(server.mails(), IsEmpty());
    EXPECT_THAT(sendLeftovers(), IsEmpty());
}

// Instances are named after the row's name field, e.g. ServerRefusal.
INSTANTIATE_TEST_SUITE_P(Causes, FailedSend,
                         ::testing::Values(SendFailure{"ServerRefusal", false, "Error: 550 "},
                                           SendFailure{"NoMailModule", true,
                                                       "Error: -1 The mail transport could not be loaded: "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmailWindow, CloseDuringASendCancelsItAndTheWindowStays) {
    // Atomic because the server's thread reads the flag while the test thread sets it; the wait
    // below gives up after 3000 × 10 ms = 30 s.
    std::atomic<bool> release{false};
    FakeMailOptions options;
    // DATA waits until the test has pressed Cancel. (A refusal of DATA would answer before the
    // wait, and the send would end before the close was asked.)
    options.onDataCommand = [&] {
        for (int i = 0; i < 3000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    FakeMailServer server(options);
    TfrmEmail* email = opened();
    ASSERT_TRUE(email);
    configure(*email, server.smtpServer());
    email->txtTo->setText("bob@example.org");
    email->btnSendClick();
    // Waiting until DATA is the last command received means the cancel below lands in the middle
    // of the send.
    ASSERT_TRUE(runUntil(
        [&] {
            const std::vector<std::string> seen = server.commands();
            return !seen.empty() && seen.back() == "smtp: DATA";
        },
        10000));
    // The window's own close button asks, and cancels instead of closing.
    dialogs_.answerMessageBox(vcl::mrYes, false,
                              "This e-mail has not been sent,\n\nAre you sure you wish to Close?");
    // close() returns false: the window refuses to close and cancels the send instead.
    EXPECT_FALSE(email->close());
    EXPECT_EQ(email->btnCancel->text(), "Close");
    // Releasing DATA lets the server finish; the cancelled send re-enables Send and leaves no mail
    // and no files.
    release = true;
    ASSERT_TRUE(runUntil([&] { return email->btnSend->isEnabled(); }, 10000));
    EXPECT_TRUE(watched_) << "no error box after a cancel, and the window stays";
    EXPECT_THAT(server.mails(), IsEmpty());
    EXPECT_THAT(sendLeftovers(), IsEmpty());
    // Now nothing runs: Close asks and closes.
    dialogs_.answerMessageBox(vcl::mrYes, false, "Are you sure you wish to Close?");
    // Pressed from the running loop, as a person does.
    QTimer::singleShot(0, email->btnCancel, &QPushButton::click);
    EXPECT_TRUE(runUntil([&] { return !watched_; }));
}

// Cancelling the contacts dialog leaves To as typed; OK with a contact chosen for To fills To and
// leaves CC empty.
TEST_F(EmailWindow, ContactsFillToAndCcOnOkAndCancelKeepsWhatWasTyped) {
    TfrmEmail* email = opened();
    ASSERT_TRUE(email);
    email->txtTo->setText("typed@example.org");
    kavio::test::whenModal<TfrmContacts>([](TfrmContacts& contacts) {
        contacts.editName->setText("Bob");
        contacts.editAddress->setText("bob@example.org");
        contacts.btnAddUpdate->click();
        contacts.btnCancel->click();
    });
    email->btnToClick();
    EXPECT_EQ(email->txtTo->text(), "typed@example.org");
    // The contact added before the cancel stays in the book.
    kavio::test::whenModal<TfrmContacts>([](TfrmContacts& contacts) {
        ASSERT_EQ(contacts.lvContacts->topLevelItemCount(), 1);
        contacts.lvContacts->topLevelItem(0)->setSelected(true);
        contacts.btnTo->click();
        contacts.btnOk->click();
    });
    email->btnToClick();
    // The chosen contact is written as a quoted name followed by the address in angle brackets.
    EXPECT_EQ(email->txtTo->text(), "\"Bob\" <bob@example.org>");
    EXPECT_EQ(email->txtCC->text(), "");
}

// ---- Which window takes a recorded frame ----

enum class Taker { Composer, Email, Nobody };

// One routing row: the composer's UIId, the e-mail window's CaptureUIId, the frame's id, and the
// window expected to take the frame.
struct RouteCase {
    int composerUI;
    int emailUI;
    int frameUI;
    Taker taker;
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << "composer " << c.composerUI << ", e-mail " << c.emailUI << ", frame " << c.frameUI;
}

class FrameRouting : public EmailWindow, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(FrameRouting, TheFirstMatchingWindowInOrderTakesTheFrame) {
    const RouteCase& c = GetParam();
    TfrmEmail* email = opened();
    ASSERT_TRUE(email);
    // The composer is made directly and put into the main window's list, so the routing sees it
    // without the window manager; the test deletes it at the end.
    auto* composer = new TfrmComposeMessage;
    form().FComposers.emplace_back(composer);
    composer->UIId = c.composerUI;
    composer->imgVideo->clear();
    email->CaptureUIId = c.emailUI;
    email->imgVideo->Clear();
    // A message center is open and plays nothing.
    auto* center = new TfrmMessageCenter;
    // The message center is set so that the routing also passes a center that plays nothing.
    form().FMessageCenter = center;
    std::vector<unsigned char> frame = plainFrame(4, 2, 255, 0, 0);
    // The frame's id is compared with the composer's and the e-mail window's ids.
    form().VideoFrameHandler(c.frameUI, frame.data(), 4, 2, 3);
    EXPECT_EQ(!composer->imgVideo->pixmap().isNull(), c.taker == Taker::Composer);
    EXPECT_EQ(!email->imgVideo->Picture().isNull(), c.taker == Taker::Email);
    if (c.taker == Taker::Email) {
        EXPECT_EQ(email->CaptureUIId, -1) << "its picture taken, the window records no more";
    }
    delete composer;
    delete center;
}

// When both ids match, the composer wins, which shows it is checked before the e-mail window; no
// matching id leaves both pictures empty.
INSTANTIATE_TEST_SUITE_P(Table, FrameRouting,
                         ::testing::Values(RouteCase{7, 7, 7, Taker::Composer},
                                           RouteCase{8, 7, 7, Taker::Email},
                                           RouteCase{8, 9, 7, Taker::Nobody}));

} // namespace
