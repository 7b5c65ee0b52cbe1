// The mail layer against the fake SMTP and POP3 servers on loopback.
#include "FakeMailServer.h"
#include "FakeProxyServer.h"
#include "MimeReader.h"
#include "PopCheck.h"
#include "SmtpSender.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

using namespace kmail;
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

// What the events reported.
struct Recorded {
    // Every line reported through OnTrail, in order; the tests search it for passwords and for the
    // client's commands.
    std::vector<std::string> trail;
    // One entry per OnError event, as code and text; tests compare the code with MailResult::code.
    std::vector<std::pair<int, std::string>> errors;
    int starts = 0;
    int ends = 0;
    // Only the latest OnTransfer count is kept; each event overwrites the one before.
    int64_t lastBytes = 0;

    // Each handler captures this, so this Recorded must outlive every transfer given the returned
    // events; a copy of Recorded would not see what they record.
    MailEvents events() {
        MailEvents e;
        e.OnStartTransfer = [this] { ++starts; };
        e.OnEndTransfer = [this] { ++ends; };
        e.OnError = [this](int code, const std::string& text) { errors.emplace_back(code, text); };
        e.OnTransfer = [this](int64_t bytes, const std::string&) { lastBytes = bytes; };
        e.OnTrail = [this](const std::string& line) { trail.push_back(line); };
        return e;
    }
};

std::string randomBytes(size_t size) {
    // The fixed seed gives the same bytes for the same size on every run, so a failure repeats.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

class MailTransfer : public ::testing::Test {
protected:
    // The message's HTML names these two files, so they must be in the folder before any test
    // builds a message.
    MailTransfer() {
        writeFile(folder.path() / "email-1.jpg", picture);
        writeFile(folder.path() / "kaviologo.jpg", logo);
    }

    // The empty Cc display name checks that the header then holds only the bracketed address. The
    // HTML names kaviologo.jpg twice, uses unquoted upper-case IMG SRC for the other picture and
    // points one name outside the folder.
    MailMessage message() const {
        MailMessage m;
        m.from = {"Ann Example", "ann@example.org"};
        m.to = {{"Bob", "bob@example.org"}};
        m.cc = {{"", "carol@example.org"}};
        m.subject = "Picture from K\xc3\xb6ln";
        // A line that starts with a dot must survive the SMTP dot-stuffing.
        m.html = "<html><body><img src=\"kaviologo.jpg\">\r\n.dotted line caf\xc3\xa9\r\n"
                 "<IMG SRC=email-1.jpg><img src=\"kaviologo.jpg\"><img src=\"../secret.jpg\"></body></html>";
        m.pictureFolder = folder.path().string();
        return m;
    }

    // extraCaPem lets the client verify a server certificate signed by the fixture's ca; the
    // timeouts bound how long a stuck transfer can hold a test.
    ServerSettings settings(const FakeMailServer& server) const {
        ServerSettings s;
        s.server = server.smtpServer();
        s.extraCaPem = ca.certificatePem();
        s.timeouts.connectMs = 5000;
        s.timeouts.responseSeconds = 10;
        return s;
    }

    TestCertificateAuthority ca;
    TempDir folder;
    // Random bytes are binary, so only an encoding such as base64 carries them; the send test
    // compares the decoded body byte for byte.
    std::string picture = randomBytes(30000);
    // Holds CRLF dot CRLF, the SMTP end-of-data sequence, which would cut DATA short if sent raw;
    // the send test checks that it goes as base64.
    std::string logo = "GIF89a\r\n.\r\nlogo";
    Recorded recorded;
};

struct ServerVariant {
    const char* name;
    bool ehlo;
    bool multiLineGreeting;
    bool tls;
};
// gtest calls this to print a parameter, so a failure names the variant instead of dumping its
// bytes.
void PrintTo(const ServerVariant& v, std::ostream* os) {
    *os << v.name;
}

class MailSend : public MailTransfer, public ::testing::WithParamInterface<ServerVariant> {};

TEST_P(MailSend, DeliversTheHtmlAndEachPictureOnceAsCidParts) {
    FakeMailOptions options;
    options.ehlo = GetParam().ehlo;
    options.multiLineGreeting = GetParam().multiLineGreeting;
    // Only the TLS variant gives the server a certificate, so only there must the client pass
    // STARTTLS before sending.
    if (GetParam().tls)
        options.ca = &ca;
    FakeMailServer server(options);

    // A null cancel flag means the transfer cannot be cancelled.
    const MailResult result = SendMail(settings(server), message(), recorded.events(), nullptr);

    ASSERT_TRUE(result.ok) << result.text;
    EXPECT_THAT(recorded.errors, IsEmpty());
    EXPECT_EQ(recorded.starts, 1);
    EXPECT_EQ(recorded.ends, 1);
    // 30000 picture bytes are 40000 base64 characters before line breaks, so a count at or below
    // 40000 means the picture was not counted.
    EXPECT_GT(recorded.lastBytes, 40000);
    const std::vector<ReceivedMail> mails = server.mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].overTls, GetParam().tls);
    EXPECT_EQ(mails[0].mailFrom, "ann@example.org");
    // The Cc address follows the To address in RCPT TO.
    EXPECT_THAT(mails[0].recipients, ElementsAre("bob@example.org", "carol@example.org"));

    const MimePart mail = ParseMime(mails[0].data);
    EXPECT_EQ(mail.header("From"), "Ann Example <ann@example.org>");
    EXPECT_EQ(mail.header("To"), "Bob <bob@example.org>");
    EXPECT_EQ(mail.header("Cc"), "<carol@example.org>");
    EXPECT_EQ(mail.header("Reply-To"), "<ann@example.org>");
    EXPECT_EQ(mail.header("Subject"), "Picture from =?UTF-8?B?S8O2bG4=?=");
    EXPECT_EQ(mail.mediaType(), "multipart/related");
    // kaviologo.jpg is named twice and ../secret.jpg is left out, so three parts remain: the HTML,
    // then each picture in the order of its first mention.
    ASSERT_EQ(mail.parts.size(), 3u);

    const MimePart& html = mail.parts[0];
    EXPECT_EQ(html.mediaType(), "text/html");
    EXPECT_EQ(html.typeParameter("charset"), "UTF-8");
    EXPECT_EQ(html.header("Content-Transfer-Encoding"), "quoted-printable");
    // The dot line arrives as written, after the server strips the stuffing the client added.
    EXPECT_THAT(html.body, HasSubstr("\r\n.dotted line caf\xc3\xa9\r\n"));
    // Names outside the folder stay as they were and bring nothing along.
    EXPECT_THAT(html.body, HasSubstr("<img src=\"../secret.jpg\">"));

    const MimePart& logoPart = mail.parts[1];
    const MimePart& picturePart = mail.parts[2];
    EXPECT_EQ(logoPart.body, logo);
    EXPECT_EQ(logoPart.header("Content-Transfer-Encoding"), "base64");
    EXPECT_EQ(picturePart.body, picture);
    EXPECT_EQ(picturePart.mediaType(), "image/jpeg");
    // Each picture's Content-ID must appear as a cid: link in the HTML; for example a Content-ID
    // of <x@y> becomes cid:x@y once the angle brackets are cut off.
    for (const MimePart* part : {&logoPart, &picturePart}) {
        const std::string id = part->header("Content-ID");
        ASSERT_THAT(id, StartsWith("<"));
        const std::string cid = "cid:" + id.substr(1, id.size() - 2);
        EXPECT_THAT(html.body, HasSubstr(cid));
    }
}

// The last argument names each instance after its variant, such as
// Servers/MailSend.DeliversTheHtmlAndEachPictureOnceAsCidParts/Plain.
INSTANTIATE_TEST_SUITE_P(Servers, MailSend,
                         ::testing::Values(ServerVariant{"Plain", true, false, false},
                                           ServerVariant{"HeloOnlyMultiLineGreeting", false, true, false},
                                           ServerVariant{"StartTlsWithTheTestCa", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MailTransfer, AServerOfAnUnknownCaFailsBeforeAnythingIsSent) {
    // This CA is not in the settings' extraCaPem, so the handshake after STARTTLS fails
    // verification.
    TestCertificateAuthority stranger("Stranger CA");
    FakeMailOptions options;
    options.ca = &stranger;
    FakeMailServer server(options);

    const MailResult result = SendMail(settings(server), message(), recorded.events(), nullptr);

    EXPECT_FALSE(result.ok);
    ASSERT_EQ(recorded.errors.size(), 1u);
    // The single error event carries the same code as the result.
    EXPECT_EQ(recorded.errors[0].first, result.code);
    EXPECT_THAT(server.commands(), Contains("smtp: STARTTLS"));
    // Neither MAIL nor DATA was sent, so no envelope or content left the client over the
    // unverified connection.
    EXPECT_THAT(server.commands(), Each(Not(AnyOf(StartsWith("smtp: MAIL"), StartsWith("smtp: DATA")))));
    EXPECT_THAT(server.mails(), IsEmpty());
}

TEST_F(MailTransfer, ARefusedRecipientIsAnErrorWithTheServersCode) {
    FakeMailOptions options;
    // A refusal pairs a command prefix with the reply the server gives to matching commands; only
    // carol is refused, bob would be accepted.
    options.refusals = {{"RCPT TO:<carol@", "550 5.1.1 <carol@example.org>: Recipient address rejected"}};
    FakeMailServer server(options);

    const MailResult result = SendMail(settings(server), message(), recorded.events(), nullptr);

    EXPECT_FALSE(result.ok);
    // The result takes the numeric code of the server's reply.
    EXPECT_EQ(result.code, 550);
    ASSERT_EQ(recorded.errors.size(), 1u);
    EXPECT_EQ(recorded.errors[0].first, 550);
    EXPECT_THAT(recorded.errors[0].second, HasSubstr("Recipient address rejected"));
    // One refused recipient fails the whole send, so nothing is stored, not even for bob.
    EXPECT_THAT(server.mails(), IsEmpty());
}

TEST_F(MailTransfer, AMalformedAddressOrServerSendsNothing) {
    FakeMailServer server;
    MailMessage bad = message();
    // A CR LF inside the address would put a second RCPT command on the wire if passed through.
    bad.cc = {{"", "carol@example.org\r\nRCPT TO:<evil@example.org>"}};
    MailMessage noRecipient = message();
    noRecipient.to.clear();
    noRecipient.cc.clear();
    ServerSettings injected = settings(server);
    // A path and query are not part of a host and port.
    injected.server = "127.0.0.1/x?y";

    EXPECT_FALSE(SendMail(settings(server), bad, recorded.events(), nullptr).ok);
    EXPECT_FALSE(SendMail(settings(server), noRecipient, recorded.events(), nullptr).ok);
    EXPECT_FALSE(SendMail(injected, message(), recorded.events(), nullptr).ok);

    // Each of the three calls reports one error event.
    EXPECT_EQ(recorded.errors.size(), 3u);
    // Zero starts and zero connections show that all three are rejected before OnStartTransfer and
    // before any connection reaches the server.
    EXPECT_EQ(recorded.starts, 0);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(MailTransfer, CancelBeforeTheEndOfDataLeavesNoMessage) {
    // Atomic because it is set from the server's DATA callback while the sender reads it between
    // writes.
    std::atomic<bool> cancel{false};
    FakeMailOptions options;
    options.onDataCommand = [&] { cancel = true; };
    FakeMailServer server(options);
    // Larger than one write, so the cancel is seen before the last byte goes.
    picture = randomBytes(3 * 1024 * 1024);
    writeFile(folder.path() / "email-1.jpg", picture);
    // A named copy; its handlers still write into recorded.
    const MailEvents events = recorded.events();

    const MailResult result = SendMail(settings(server), message(), events, &cancel);

    EXPECT_FALSE(result.ok);
    // cancelled tells a cancel apart from a transfer error, since both have ok false.
    EXPECT_TRUE(result.cancelled);
    EXPECT_THAT(server.commands(), Contains("smtp: DATA"));
    // The server saw DATA but never the end of the data, so it stores nothing.
    EXPECT_THAT(server.mails(), IsEmpty());
}

struct ProxyVariant {
    const char* name;
    ProxyType type;
    ProxyKind kind;
    bool login; // SOCKS 4 carries a user id and no password
};
void PrintTo(const ProxyVariant& v, std::ostream* os) {
    *os << v.name;
}

class MailThroughProxy : public MailTransfer, public ::testing::WithParamInterface<ProxyVariant> {};

TEST_P(MailThroughProxy, ReachesTheServerThroughTheProxyWithItsLoginMasked) {
    FakeMailServer server;
    // For SOCKS 4 the proxy is built with an empty user, though the settings below still carry
    // proxyuser.
    FakeProxyServer proxy(GetParam().kind, GetParam().login ? "proxyuser" : "", "proxy-secret");
    ServerSettings through = settings(server);
    // Fields in order: proxy type, host, port, user, password.
    through.proxy = {GetParam().type, "127.0.0.1", proxy.port(), "proxyuser", "proxy-secret"};

    const MailResult result = SendMail(through, message(), recorded.events(), nullptr);

    ASSERT_TRUE(result.ok) << result.text;
    EXPECT_EQ(server.mails().size(), 1u);
    const std::vector<ProxiedConnection> connections = proxy.connections();
    ASSERT_EQ(connections.size(), 1u);
    // The proxy is asked for the mail server's host and port, not its own.
    EXPECT_EQ(connections[0].target, server.smtpServer());
    // Every variant reports proxyuser, so the user reaches the proxy for SOCKS 4 too.
    EXPECT_EQ(connections[0].user, "proxyuser");
    EXPECT_THAT(recorded.trail, Each(Not(HasSubstr("proxy-secret"))));
    // "proxyuser:proxy-secret" in base64, as the tunnel's Basic login carries it.
    EXPECT_THAT(recorded.trail, Each(Not(HasSubstr("cHJveHl1c2VyOnByb3h5LXNlY3JldA"))));
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, MailThroughProxy,
    ::testing::Values(ProxyVariant{"HttpTunnel", ProxyType::HttpTunnel, ProxyKind::HttpConnect, true},
                      ProxyVariant{"Socks4", ProxyType::Socks4, ProxyKind::Socks4, false},
                      ProxyVariant{"Socks5", ProxyType::Socks5, ProxyKind::Socks5, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct PopVariant {
    const char* name;
    bool capa;
    bool apop;
    bool saslPlain;
    bool tls;
};
void PrintTo(const PopVariant& v, std::ostream* os) {
    *os << v.name;
}

class PopLogin : public MailTransfer, public ::testing::WithParamInterface<PopVariant> {};

TEST_P(PopLogin, LogsInSendsNoopAndQuitAndKeepsThePasswordOutOfTheTrail) {
    FakeMailOptions options;
    options.popCapa = GetParam().capa;
    options.popApop = GetParam().apop;
    options.popSaslPlain = GetParam().saslPlain;
    if (GetParam().tls)
        options.ca = &ca;
    FakeMailServer server(options);
    ServerSettings pop = settings(server);
    pop.server = server.popServer();

    // The server's own user and password, so every variant logs in; the variants differ only in
    // how.
    const MailResult result = CheckPop(pop, options.popUser, options.popPassword, recorded.events(), nullptr);

    ASSERT_TRUE(result.ok) << result.text;
    EXPECT_EQ(server.popLogins(), 1);
    const std::vector<std::string> commands = server.commands();
    EXPECT_THAT(commands, Contains("pop: NOOP"));
    // QUIT must be the last command the server saw.
    EXPECT_THAT(commands.back(), "pop: QUIT");
    // STLS is sent only when the server holds a certificate.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "pop: STLS"), GetParam().tls ? 1 : 0);
    // Client lines are marked "> "; at least one must exist, or an empty trail would pass the Each
    // checks below.
    ASSERT_THAT(recorded.trail, Contains(StartsWith("> ")));
    EXPECT_THAT(recorded.trail, Each(Not(HasSubstr(options.popPassword))));
    // AUTH PLAIN carries user and password in base64.
    EXPECT_THAT(recorded.trail, Each(Not(HasSubstr("AHBvcHVzZXIAcG9wLXNlY3JldA"))));
    EXPECT_THAT(recorded.trail, Contains("> QUIT"));
}

INSTANTIATE_TEST_SUITE_P(Servers, PopLogin,
                         ::testing::Values(PopVariant{"UserPass", true, false, false, false},
                                           PopVariant{"NoCapa", false, false, false, false},
                                           PopVariant{"Apop", true, true, false, false},
                                           PopVariant{"SaslPlain", true, false, true, false},
                                           PopVariant{"Stls", true, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MailTransfer, APopRefusalIsAnError) {
    FakeMailServer server;
    ServerSettings pop = settings(server);
    pop.server = server.popServer();

    // The wrong password makes the server refuse the login.
    const MailResult result = CheckPop(pop, "popuser", "wrong-password", recorded.events(), nullptr);

    EXPECT_FALSE(result.ok);
    ASSERT_EQ(recorded.errors.size(), 1u);
    // No counted login means the server refused rather than accepted and then dropped the session.
    EXPECT_EQ(server.popLogins(), 0);
    // Even a refused password stays out of the trail.
    EXPECT_THAT(recorded.trail, Each(Not(HasSubstr("wrong-password"))));
}

} // namespace
