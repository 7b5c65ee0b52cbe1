// The picture mail component: its settings file, its settings dialog, and sending through the
// fake mail servers with events arriving on the GUI thread.
#include <QApplication>

#include "FakeMailServer.h"
#include "FakeProxyServer.h"
#include "KWHTMLMail.h"
#include "KWHTMLMailSettingsForm.h"
#include "MailPictureFolder.h"
#include "MimeReader.h"
#include "QtTestEnvironment.h"
#include "RefusedFiles.h"
#include "RefusedTelling.h"
#include "ScriptedDialogs.h"
#include "ServeUntil.h"
#include "TempDir.h"
#include "UnsavedFiles.h"
#include "WhenModal.h"
#include "kavioMessageBody.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace kavio::test;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Registers the QApplication environment used by the dialogs and by event delivery on the GUI
// thread.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment<QApplication>);

// Returns only the permission bits. If stat fails, st stays zero-filled and the result is 0, which
// fails every 0600 check.
mode_t modeOf(const std::string& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 0777;
}

// ---- Settings file ----

class MailSettingsFile : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, with the ini path inside it.
    TempDir dir;
    std::string ini = dir.file("kwhtmlmail.ini");
};

// Every property set here is saved. The block ends the writer before a second object reads the
// same file and checks that each value comes back.
TEST_F(MailSettingsFile, RoundTripsEveryStoredPropertyInAnOwnerOnlyFile) {
    {
        TKWHTMLMail mail;
        mail.SetIniFile(ini);
        mail.SettingsConfigured = true;
        mail.UseFirewall = true;
        mail.CheckPopFirst = true;
        mail.ReplyTo = "ann@example.org";
        mail.From = "Ann Example";
        mail.MailServer = "smtp.example.org:587";
        mail.PopMailServer = "pop.example.org";
        mail.PopPassword = "pop-secret";
        mail.PopUserName = "ann";
        mail.FirewallHost = "proxy.example.org";
        mail.FirewallPW = "proxy-secret";
        mail.FirewallUser = "annp";
        mail.FirewallPort = 1080;
        mail.FirewallType = 2;
        ASSERT_TRUE(mail.SaveSettings());
    }
    // The saved file is readable and writable by its owner only.
    EXPECT_EQ(modeOf(ini), 0600u);
    // Lines end in CR LF. Under [Sending], the POP password is written as Password directly after
    // MailServer. UseFirewall is written as Use=1 under [Firewall].
    EXPECT_THAT(readFile(ini),
                AllOf(HasSubstr("[Sending]\r\nMailServer=smtp.example.org:587\r\nPassword=pop-secret"),
                      HasSubstr("[Firewall]\r\nUse=1\r\n")));

    // SetIniFile reads the file immediately; there is no separate load call.
    TKWHTMLMail loaded;
    loaded.SetIniFile(ini);
    EXPECT_TRUE(loaded.SettingsConfigured);
    EXPECT_TRUE(loaded.UseFirewall);
    EXPECT_TRUE(loaded.CheckPopFirst);
    EXPECT_EQ(loaded.ReplyTo, "ann@example.org");
    EXPECT_EQ(loaded.From, "Ann Example");
    EXPECT_EQ(loaded.MailServer, "smtp.example.org:587");
    EXPECT_EQ(loaded.PopMailServer, "pop.example.org");
    EXPECT_EQ(loaded.PopPassword, "pop-secret");
    EXPECT_EQ(loaded.PopUserName, "ann");
    EXPECT_EQ(loaded.FirewallHost, "proxy.example.org");
    EXPECT_EQ(loaded.FirewallPW, "proxy-secret");
    EXPECT_EQ(loaded.FirewallUser, "annp");
    EXPECT_EQ(loaded.FirewallPort, 1080);
    EXPECT_EQ(loaded.FirewallType, 2);
}

TEST_F(MailSettingsFile, LoadsOnceTightensAWiderFileAndNeverWritesOnItsOwn) {
    // The starting file has only [General] and [Sending] and is made group- and world-readable, so
    // that loading can be seen to narrow it.
    writeFile(ini, "[General]\r\nConfigured=1\r\nFrom=Ann\r\n[Sending]\r\nMailServer=smtp.example.org\r\n");
    ::chmod(ini.c_str(), 0644);
    const std::string before = readFile(ini);
    {
        TKWHTMLMail mail;
        mail.SetIniFile(ini);
        EXPECT_EQ(modeOf(ini), 0600u);
        EXPECT_TRUE(mail.SettingsConfigured);
        // No [Firewall] section: the tunnel on port 80.
        EXPECT_EQ(mail.FirewallPort, 80);
        // Without a [Firewall] section the type defaults to 0.
        EXPECT_EQ(mail.FirewallType, 0);
        // A second SetIniFile on the same path does not reload: From keeps the in-memory change
        // even though the file now says otherwise.
        mail.From = "Changed";
        writeFile(ini, "[General]\r\nFrom=Other\r\n");
        mail.SetIniFile(ini);
        EXPECT_EQ(mail.From, "Changed");
        // The first contents are put back before the object is destroyed, so the check after the
        // block compares against them.
        writeFile(ini, before);
    }
    // A window closing with stale settings leaves what another one saved.
    EXPECT_EQ(readFile(ini), before);
}

// ---- Settings dialog ----

// The settings hold the POP and firewall passwords: a folder that refuses them loses nothing. They
// are told, read back as set, named at Exit and written by the main window's retry.
class MailSettingsRefused : public RefusedTelling {};

TEST_P(MailSettingsRefused, ARefusedSaveIsToldKeptReadBackAndWrittenByTheRetry) {
    // home and told come from RefusedTelling. The parameter supplies the error with which
    // RefusedFiles makes file writes fail.
    const std::string ini = home.app().file("kwhtmlmail.ini");
    TKWHTMLMail mail;
    mail.SetIniFile(ini);
    mail.MailServer = "smtp.example.com:587";
    mail.PopPassword = "pop secret";
    mail.FirewallPW = "proxy secret";
    {
        // Writes fail only while refused is alive, and SaveSettings reports that by returning
        // false.
        RefusedFiles refused(GetParam().error);
        EXPECT_FALSE(mail.SaveSettings());
    }
    // The refusal is told once and listed once as unsaved. No file exists, yet a new object on the
    // same path still reads the refused password.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told[0], StartsWith(toldStart("The picture e-mail settings")));
    ASSERT_EQ(UnsavedFiles::List().size(), 1u);
    EXPECT_THAT(UnsavedFiles::Item(UnsavedFiles::List()[0]),
                StartsWith("The picture e-mail settings, in the folder"));
    EXPECT_FALSE(std::filesystem::exists(ini));
    TKWHTMLMail reopened;
    reopened.SetIniFile(ini);
    EXPECT_EQ(reopened.PopPassword, "pop secret");

    // Retry runs with writes allowed again. It writes the file at 0600 holding the values that
    // were set before the refusal.
    EXPECT_TRUE(UnsavedFiles::Retry());
    EXPECT_EQ(modeOf(ini), 0600u);
    TKWHTMLMail written;
    written.SetIniFile(ini);
    EXPECT_EQ(written.MailServer, "smtp.example.com:587");
    EXPECT_EQ(written.FirewallPW, "proxy secret");
}

// Refusals and RefusalName come from the RefusedTelling support: the error cases and the name of
// each.
INSTANTIATE_TEST_SUITE_P(Refusals, MailSettingsRefused, Refusals, RefusalName);

// Fill copies the mail's settings into the form and enables each group from its check box, so POP
// starts enabled and the firewall disabled. Type 1 shows as Socks 4.
TEST(MailSettingsDialog, EachGroupFollowsItsBoxAndTheTypeSetsThePort) {
    TKWHTMLMail mail;
    mail.CheckPopFirst = true;
    mail.FirewallType = 1;
    mail.FirewallPort = 1080;
    TfrmKWHTMLMailSettings form;
    form.Fill(mail);

    EXPECT_TRUE(form.gbPopSettings->isEnabled());
    EXPECT_TRUE(form.txtPopPassword->isEnabled());
    EXPECT_FALSE(form.gbFirewall->isEnabled());
    EXPECT_FALSE(form.txtFirewallHost->isEnabled());
    EXPECT_EQ(form.cboFirewallType->currentText(), "Socks 4");

    // Each click flips its box, so the firewall group turns on and the POP group turns off.
    form.chkUseFirewall->click();
    form.chkUsePop->click();
    EXPECT_TRUE(form.txtFirewallHost->isEnabled());
    EXPECT_TRUE(form.spinFirewallPort->isEnabled());
    EXPECT_FALSE(form.txtPopServer->isEnabled());

    // Changing the type resets the port: index 0 gives 80, and 1 or 2 give 1080, whatever the port
    // was before.
    for (auto [index, port] : {std::pair{0, 80}, {2, 1080}, {0, 80}, {1, 1080}}) {
        form.cboFirewallType->setCurrentIndex(index);
        form.cboFirewallTypeChange();
        EXPECT_EQ(form.spinFirewallPort->value(), port) << index;
    }
}

TEST(MailSettingsDialog, OkNeedsAServerThenTakesTheSettingsAndWritesThem) {
    TempDir dir;
    const std::string ini = dir.file("kwhtmlmail.ini");
    TKWHTMLMail mail;
    mail.SetIniFile(ini);
    // The one scripted answer is for the blank-server warning, and it must be used exactly once.
    vcl::ScriptedDialogs dialogs;
    dialogs.answerMessageBox(vcl::mrOk, false, "Mail Server cannot be blank! \n\n");

    whenModal<TfrmKWHTMLMailSettings>([](TfrmKWHTMLMailSettings& form) {
        form.btnOk->click(); // empty server: the box, and the dialog stays
        EXPECT_TRUE(form.isVisible());
        form.txtMailServer->setText("smtp.example.org");
        form.txtEmail->setText("ann@example.org");
        form.chkUsePop->setChecked(true);
        form.txtPopPassword->setText("pop-secret");
        form.btnOk->click();
    });
    // SettingsDialog runs the form modally. OK copies the fields into the mail, putting txtEmail
    // into ReplyTo, marks the settings configured and saves the file at 0600.
    EXPECT_EQ(mail.SettingsDialog(), vcl::mrOk);

    // No unexpected message box appeared, and no scripted answer is left over.
    EXPECT_THAT(dialogs.unanswered(), IsEmpty());
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_TRUE(mail.SettingsConfigured);
    EXPECT_TRUE(mail.CheckPopFirst);
    EXPECT_EQ(mail.MailServer, "smtp.example.org");
    EXPECT_EQ(mail.ReplyTo, "ann@example.org");
    EXPECT_EQ(modeOf(ini), 0600u);
    EXPECT_THAT(readFile(ini), HasSubstr("Password=pop-secret"));

    // Cancel returns mrCancel, keeps the earlier server and writes nothing new to the file.
    whenModal<TfrmKWHTMLMailSettings>([](TfrmKWHTMLMailSettings& form) {
        form.txtMailServer->setText("other.example.org");
        form.btnCancel->click();
    });
    EXPECT_EQ(mail.SettingsDialog(), vcl::mrCancel);
    EXPECT_EQ(mail.MailServer, "smtp.example.org");
    EXPECT_THAT(readFile(ini), Not(HasSubstr("other.example.org")));
}

// ---- Sending ----

// The events, each checked to arrive on the GUI thread.
struct EventLog {
    // lines holds every event in arrival order. trail collects both the mail and the POP trail
    // text. The error lists keep each code with its text.
    std::vector<std::string> lines;
    std::vector<std::string> trail;
    std::vector<std::pair<int, std::string>> mailErrors;
    std::vector<std::pair<int, std::string>> popErrors;
    bool done = false;
    bool sent = false;
    bool cancelled = false;
    bool offThread = false;

    // Records the event and latches offThread if any event ever runs on a thread other than the
    // application's.
    void note(const std::string& line) {
        offThread = offThread || QThread::currentThread() != qApp->thread();
        lines.push_back(line);
    }

    // Connects every event callback. Each one goes through note, so each event's thread is
    // checked.
    void wire(TKWHTMLMail& mail) {
        mail.OnMailStartTransfer = [this] { note("mail start"); };
        mail.OnMailEndTransfer = [this] { note("mail end"); };
        mail.OnMailError = [this](int code, const std::string& text) {
            note("mail error");
            mailErrors.emplace_back(code, text);
        };
        mail.OnMailTrail = [this](const std::string& text) {
            note("mail trail");
            trail.push_back(text);
        };
        mail.OnMailTransfer = [this](int64_t) { note("mail transfer"); };
        mail.OnPopStartTransfer = [this] { note("pop start"); };
        mail.OnPopEndTransfer = [this] { note("pop end"); };
        mail.OnPopError = [this](int code, const std::string& text) {
            note("pop error");
            popErrors.emplace_back(code, text);
        };
        mail.OnPopTrail = [this](const std::string& text) {
            note("pop trail");
            trail.push_back(text);
        };
        mail.OnPopTransfer = [this](int64_t, const std::string&) { note("pop transfer"); };
        // done ends waitForDone. s says whether the mail went out and c whether it was cancelled.
        mail.OnSendDone = [this](bool s, bool c) {
            note("done");
            done = true;
            sent = s;
            cancelled = c;
        };
    }

    // Processes queued events in 10 ms slices until done is set, so the callbacks posted from the
    // worker are delivered. Returns serveUntil's result, which every test requires to be true.
    bool waitForDone() {
        return serveUntil([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); },
                          [this] { return done; });
    }
};

class MailSending : public ::testing::Test {
protected:
    // Shared setup: a sender, two quoted To recipients, one bare CC address and POP credentials.
    // ExtraCaPem gives the client the test authority's certificate for the fake server's TLS.
    void SetUp() override {
        log.wire(mail);
        mail.ExtraCaPem = ca.certificatePem();
        mail.From = "Ann Example";
        mail.ReplyTo = "ann@example.org";
        mail.SendTo = "\"Bob\" <bob@example.org>,\"Carol\" <carol@example.org>";
        mail.SendCC = "dave@example.org";
        mail.Subject = "KAVIO Picture E-mail";
        mail.PopUserName = "popuser";
        mail.PopPassword = "pop-secret";
    }

    // The pictures and attachments of a picture mail, in a folder of their own.
    std::shared_ptr<TMailPictureFolder> pictures() {
        // Writes the picture, the logo and two attachments under the names that body() refers to.
        auto folder = std::make_shared<TMailPictureFolder>(home.folder());
        writeFile(folder->File("email-1.jpg"), picture);
        writeFile(folder->File("kaviologo.jpg"), logo);
        writeFile(folder->File("email-1_0.png"), "first attachment");
        writeFile(folder->File("email-1_1.gif"), "second attachment");
        return folder;
    }

    // Message HTML naming the four files, with escaped text and a two-byte UTF-8 character in it.
    std::string body() const {
        return "<HTML><HEAD><META http-equiv=Content-Type content=\"text/html; charset=UTF-8\"></HEAD><BODY>"
               "<img src=\"kaviologo.jpg\" border=\"0\"><p>" +
               TkavioMessageBody::EscapeHtml("1 < 2 & \"quoted\"") + "<br>K\xc3\xb6ln" +
               "</p><p align=\"center\"><img src=\"email-1.jpg\"></p>"
               "<p align=\"center\"><img src=\"email-1_0.png\"></p>"
               "<p align=\"center\"><img src=\"email-1_1.gif\"></p></BODY></html>";
    }

    TestCertificateAuthority ca;
    TempDir home;
    TKWHTMLMail mail;
    EventLog log;
    // 20000 bytes of 0xff followed by a tag. The cancel test replaces it before pictures() writes
    // the file.
    std::string picture = std::string(20000, '\xff') + "jpeg";
    std::string logo = "logo bytes";
};

TEST_F(MailSending, SendsOnAWorkerAndDeliversTheEscapedTextAndFourCidPicturesAfterPop) {
    FakeMailOptions options;
    options.ca = &ca;
    FakeMailServer server(options);
    mail.MailServer = server.smtpServer();
    mail.CheckPopFirst = true;
    mail.PopMailServer = server.popServer();
    mail.MessageHTML = body();
    mail.Pictures = pictures();
    const std::string folder = mail.Pictures->Path();

    // Send returns at once and the work runs on a worker thread, so Sending() stays true until
    // done arrives.
    ASSERT_TRUE(mail.Send());
    EXPECT_TRUE(mail.Sending());
    ASSERT_TRUE(log.waitForDone());

    EXPECT_TRUE(log.sent);
    EXPECT_FALSE(mail.Sending());
    EXPECT_FALSE(log.offThread);
    EXPECT_THAT(log.mailErrors, IsEmpty());
    EXPECT_EQ(log.lines.back(), "done");
    // The POP login comes first and ends before the mail starts.
    const auto at = [&](const std::string& line) {
        return std::find(log.lines.begin(), log.lines.end(), line) - log.lines.begin();
    };
    EXPECT_LT(at("pop start"), at("pop end"));
    EXPECT_LT(at("pop end"), at("mail start"));
    EXPECT_LT(at("mail start"), at("mail end"));
    EXPECT_EQ(server.popLogins(), 1);
    // No trail text carries the POP password, and the picture folder is gone once the send has
    // ended.
    EXPECT_THAT(log.trail, Each(Not(HasSubstr("pop-secret"))));
    EXPECT_FALSE(std::filesystem::exists(folder));

    const std::vector<ReceivedMail> mails = server.mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0].overTls);
    // Recipients are the bare addresses from To and then CC, in that order.
    EXPECT_THAT(mails[0].recipients, ElementsAre("bob@example.org", "carol@example.org", "dave@example.org"));
    const MimePart message = ParseMime(mails[0].data);
    // The From header joins From and ReplyTo as name <address>.
    EXPECT_EQ(message.header("From"), "Ann Example <ann@example.org>");
    EXPECT_EQ(message.header("Subject"), "KAVIO Picture E-mail");
    // One HTML part followed by four file parts.
    ASSERT_EQ(message.parts.size(), 5u);
    const MimePart& html = message.parts[0];
    EXPECT_EQ(html.typeParameter("charset"), "UTF-8");
    EXPECT_THAT(html.body, HasSubstr("<p>1 &lt; 2 &amp; &quot;quoted&quot;<br>K\xc3\xb6ln</p>"));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"kaviologo.jpg", logo},
        {"email-1.jpg", picture},
        {"email-1_0.png", "first attachment"},
        {"email-1_1.gif", "second attachment"}};
    // Parts 1 to 4 follow the order logo, picture, then the attachments. Each body is the file's
    // bytes and each Content-Disposition names the file. The HTML refers to each one as cid: plus
    // its Content-ID without the angle brackets, so "<abc>" gives src="cid:abc".
    for (size_t i = 0; i < expected.size(); ++i) {
        const MimePart& part = message.parts[i + 1];
        EXPECT_EQ(part.body, expected[i].second) << expected[i].first;
        EXPECT_THAT(part.header("Content-Disposition"), HasSubstr(expected[i].first));
        const std::string id = part.header("Content-ID");
        EXPECT_THAT(html.body, HasSubstr("src=\"cid:" + id.substr(1, id.size() - 2) + "\""))
            << expected[i].first;
    }
}

// Type 2 connects through a SOCKS5 proxy that requires the firewall login. The proxy sees exactly
// one connection, aimed at the SMTP server.
TEST_F(MailSending, FirewallTypeTwoGoesThroughSocks5WithTheFirewallLogin) {
    FakeMailServer server;
    FakeProxyServer proxy(ProxyKind::Socks5, "fwuser", "fw-secret");
    mail.MailServer = server.smtpServer();
    mail.MessageHTML = "<p>hello</p>";
    mail.UseFirewall = true;
    mail.FirewallType = 2;
    mail.FirewallHost = "127.0.0.1";
    mail.FirewallPort = proxy.port();
    mail.FirewallUser = "fwuser";
    mail.FirewallPW = "fw-secret";

    ASSERT_TRUE(mail.Send());
    ASSERT_TRUE(log.waitForDone());

    EXPECT_TRUE(log.sent);
    ASSERT_EQ(proxy.connections().size(), 1u);
    EXPECT_EQ(proxy.connections()[0].target, server.smtpServer());
    EXPECT_EQ(server.mails().size(), 1u);
    // With CheckPopFirst off, no POP connection.
    EXPECT_THAT(server.commands(), Each(StartsWith("smtp: ")));
    EXPECT_THAT(log.trail, Each(Not(HasSubstr("fw-secret"))));
}

TEST_F(MailSending, AMalformedAddressIsAnErrorEventAndNothingIsSent) {
    FakeMailServer server;
    mail.MailServer = server.smtpServer();
    // An address containing CR LF followed by a second command line is rejected before any
    // connection is made.
    mail.SendTo = "bob@example.org\r\nRCPT TO:<evil@example.org>";

    // Send returns false, and the single error event has already fired by then, so no wait is
    // needed.
    EXPECT_FALSE(mail.Send());

    ASSERT_EQ(log.mailErrors.size(), 1u);
    EXPECT_EQ(log.mailErrors[0].first, TKWHTMLMail::ErrorInvalidAddress);
    EXPECT_FALSE(mail.Sending());
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(MailSending, APopRefusalStopsTheSend) {
    FakeMailServer server;
    mail.MailServer = server.smtpServer();
    mail.CheckPopFirst = true;
    mail.PopMailServer = server.popServer();
    // With a wrong password the POP login fails: one POP error is reported, mail never starts,
    // done reports not sent and the server keeps no mail.
    mail.PopPassword = "wrong-secret";
    mail.MessageHTML = "<p>hello</p>";

    ASSERT_TRUE(mail.Send());
    ASSERT_TRUE(log.waitForDone());

    EXPECT_FALSE(log.sent);
    EXPECT_EQ(log.popErrors.size(), 1u);
    EXPECT_THAT(log.lines, Not(Contains("mail start")));
    EXPECT_THAT(log.trail, Each(Not(HasSubstr("wrong-secret"))));
    EXPECT_THAT(server.mails(), IsEmpty());
}

TEST_F(MailSending, CancelDuringTheTransferLeavesNoMessage) {
    FakeMailOptions options;
    // The server's hook cancels the send when the DATA command arrives. The 3 MiB picture is set
    // before pictures() writes it.
    options.onDataCommand = [this] { mail.Cancel(); };
    FakeMailServer server(options);
    mail.MailServer = server.smtpServer();
    mail.MessageHTML = body();
    picture = std::string(3 * 1024 * 1024, 'p');
    mail.Pictures = pictures();

    ASSERT_TRUE(mail.Send());
    ASSERT_TRUE(log.waitForDone());

    // done reports cancelled and not sent, and the server holds no message.
    EXPECT_FALSE(log.sent);
    EXPECT_TRUE(log.cancelled);
    EXPECT_THAT(server.mails(), IsEmpty());
}

} // namespace
