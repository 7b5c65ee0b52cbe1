// The Passport login through the real HTTPS worker and the gateway's loop, against fake HTTPS
// servers that trust nothing but a CA made for the test.
#include "EventLoop.h"
#include "FakeHttpsServer.h"
#include "MSNAuthMain.h"
#include "OrbiListener.h"
#include "PassportHosts.h"
#include "ServeUntil.h"
#include "TempDir.h"
#include "TestCertificateAuthority.h"
#include "TransportManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using kavio::test::FakeHttpsServer;
using kavio::test::HttpReply;
using kavio::test::HttpsRequestRecord;
using kavio::test::RefusingPort;
using kavio::test::TempDir;
using kavio::test::TestCertificateAuthority;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

namespace {

// Real login host names: the fake servers answer under them, reached through the route's
// connect-to entries and certified by the test CA.
const std::string kMailHost(passport::kMailLoginHost);
const std::string kGeneralHost(passport::kGeneralLoginHost);
// Another login host, where the mail host's redirects point.
const std::string kSecondHost(passport::kPartnerLoginHost);
const std::string kLogin = "alice@hotmail.com";
// The comma, blank and percent sign must each be percent-encoded in the Authorization header, as
// pwd=p%2Css%20w%25rd shows.
const std::string kPassword = "p,ss w%rd";
// Appended unchanged after the credentials in the Authorization header.
const std::string kChallenge =
    "lc=1033,id=507,tw=40,fs=1,ru=http%3A%2F%2Fmessenger%2Emsn%2Ecom,ct=1062764229,"
    "kpp=1,kv=5,ver=2.1.0173.1,tpf=43f8a14c8b2d8a1a4b8d3d5f6c9e2a11";

// About the size of a real ticket.
std::string ticket(char mark) {
    // The mark sits in the middle, so tickets from different servers differ by one byte while
    // keeping a real ticket's length.
    std::string t =
        "t=53*1hAu8ADuD3TEwdXoOMi08sD*2!cMrntTwVMTjoB3p6stWTqzbkKZPVQzA5NOt19SLI60PY!b8K4YhC!Ooo5ug$$";
    t += std::string(1, mark) +
         "&p=5eKBBC!yBH6ex5mftp!a9DrSb0B3hU8aqAWpaPn07iCGBw5akemiWSd7t2ot!okPvIR!Wqk!MKvi1IMpxf";
    t += "hkao9wpxlMWYAZ!DqRfACmyQGG112Bp9xrk04!BVBUa9*H9mJLoWw39m63YQRE1yHnYNv08nyz43D3OnMcaCoeSaEHVM7LpR*"
         "LWDme";
    return t;
}

// A cookie value the log must never show.
const std::string kCookieSecret = "MSZDopr=5pTLK1HdJ2t6Rs9N0x9aD8lU1k8zFj5C5kO3v8sDFXO4ra9RuV";

// What the login servers send beside their answer, at their usual sizes.
void serverLines(HttpReply& reply) {
    // Inserted at the front, so the header a builder pushes last stays last; the failure cases
    // overwrite headers.back() and erase end() - 2 on the strength of that order.
    reply.headers.insert(reply.headers.begin(), {{"Server", "Microsoft-IIS/6.0"},
                                                 {"Date", "Mon, 14 Dec 2026 10:00:00 GMT"},
                                                 {"PPServer", "PPV: 30 H: BAYPPLOGN1B22 V: 0"},
                                                 {"Content-Type", "text/html"},
                                                 {"Expires", "Mon, 14 Dec 2026 09:59:00 GMT"},
                                                 {"Cache-Control", "no-cache"},
                                                 {"cachecontrol", "no-store"},
                                                 {"Pragma", "no-cache"},
                                                 {"P3P", "CP=\"DSP CUR OTPi IND OTRi ONL FIN\""}});
}

// A 200 reply whose last header, Authentication-Info, says da-status=success and carries the
// ticket in from-PP between single quotes. The body of 600 blanks gives each framing something to
// frame.
HttpReply success(const std::string& ticketText,
                  HttpReply::Framing framing = HttpReply::Framing::ContentLength) {
    HttpReply reply;
    serverLines(reply);
    reply.headers.push_back({"Set-Cookie", kCookieSecret + "; domain=.passport.com;path=/;version=1"});
    reply.headers.push_back({"Set-Cookie", "MSPProf=5tFAKEprof0AbC; domain=.passport.com;path=/;version=1"});
    reply.headers.push_back(
        {"Authentication-Info", "Passport1.4 da-status=success,tname=MSPAuth,tname=MSPProf,"
                                "tname=MSPSec,from-PP='" +
                                    ticketText + "',ru=http://messenger.msn.com"});
    reply.body =
        "<HTML><HEAD><META HTTP-EQUIV=\"REFRESH\" CONTENT=\"0; URL=http://messenger.msn.com\"></HEAD>"
        "<BODY>" +
        std::string(600, ' ') + "</BODY></HTML>";
    reply.framing = framing;
    return reply;
}

// Location is pushed second to last, just before the da-status=redir answer.
HttpReply redirect(const std::string& location) {
    HttpReply reply;
    reply.status = 302;
    reply.reason = "Found";
    serverLines(reply);
    reply.headers.push_back({"Location", location});
    reply.headers.push_back({"Authentication-Info", "Passport1.4 da-status=redir"});
    return reply;
}

// A 401 that carries only WWW-Authenticate, so the reply has no Authentication-Info at all.
HttpReply refused() {
    HttpReply reply;
    reply.status = 401;
    reply.reason = "Unauthorized";
    serverLines(reply);
    reply.headers.push_back({"WWW-Authenticate",
                             "Passport1.4 da-status=failed,srealm=Passport.NET,ts=-3,prompt,cburl=http://"
                             "messenger.msn.com/images/logo102x88.gif,cbtxt=.NET%20Messenger%20Service"});
    return reply;
}

struct Report : IMSNAuthSink {
    // Tickets are kept in arrival order, so a login run twice shows both tickets in sequence.
    void sendTicket(const std::string& t) override { tickets.push_back(t); }
    void OurAuthFaild() override { ++failures; }
    std::vector<std::string> tickets;
    int failures = 0;
};

// Runs the test inside a fresh folder, as orbi.log lies in the current directory.
using kavio::test::InFolder;

class PassportLogin : public ::testing::Test {
protected:
    TempDir dir;
    InFolder in{dir.path()};
    win32::EventLoop loop;
    // The 3 is the log mode whose output PassportSuccess checks: replies are logged, but not their
    // secrets.
    COrbiListener listener{nullptr, 3};
    CTransportManager manager{&listener, CTransportFactory{}};
    TestCertificateAuthority ca;
    Report report;

    // A login routed to the test's servers, started.
    std::unique_ptr<CMSNAuthMain> login(std::vector<std::string> connectTo,
                                        const std::string& account = kLogin) {
        auto auth = CMSNAuthMain::create(account, kPassword, &report, &manager);
        // Route and challenge are set before start(), which sends the first request with them; the
        // route carries the test CA's certificate for checking the servers.
        auth->setHttpsRoute({ca.certificatePem(), std::move(connectTo)});
        auth->setChallenge(kChallenge);
        auth->start();
        return auth;
    }

    // Serves the loop until the condition holds; false after a generous limit.
    template <class Condition>
    bool pumpUntil(Condition done) {
        // The deadline is checked only between processEvents calls, so one call may run past it;
        // steady_clock keeps a change of the system clock from moving it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            loop.processEvents(20);
        }
        return true;
    }
    bool finished() {
        // A ticket or a failure ends a login, and the caller then checks which one came.
        return pumpUntil([&] { return !report.tickets.empty() || report.failures > 0; });
    }
    // orbi.log is read from the temporary folder, which is the current folder while InFolder
    // lives.
    std::string orbiLog() const { return kavio::test::readFile(dir.file("orbi.log")); }
};

struct FramingCase {
    const char* what;
    HttpReply::Framing framing;
};

void PrintTo(const FramingCase& c, std::ostream* os) {
    *os << c.what;
}

class PassportSuccess : public PassportLogin, public ::testing::WithParamInterface<FramingCase> {};

} // namespace

// Under each framing there is one GET for /login2.srf to the mail host, with exactly these five
// header lines. sign-in and pwd are percent-encoded with upper-case hex and '.' as %2E, the
// challenge follows them unchanged, and Host has no blank after its colon.
TEST_P(PassportSuccess, SendsTheHeaderBlockAndPassesTheTicketOn) {
    FakeHttpsServer server(
        ca, {kMailHost}, [&](const HttpsRequestRecord&) { return success(ticket('A'), GetParam().framing); });
    auto auth = login({server.connectTo(kMailHost)});
    ASSERT_TRUE(finished());

    EXPECT_THAT(report.tickets, ElementsAre(ticket('A')));
    EXPECT_EQ(report.failures, 0);
    const std::vector<HttpsRequestRecord> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].serverName, kMailHost);
    EXPECT_EQ(requests[0].requestLine, "GET /login2.srf HTTP/1.1");
    EXPECT_THAT(requests[0].headerLines,
                UnorderedElementsAre(
                    "Authorization: Passport1.4 OrgVerb=GET,OrgURL=http%3A%2F%2Fmessenger%2Emsn%2Ecom,"
                    "sign-in=alice%40hotmail%2Ecom,pwd=p%2Css%20w%25rd," +
                        kChallenge,
                    "User-Agent: MSMSGS", "Host:" + kMailHost, "Connection: Keep-Alive",
                    "Cache-Control: no-cache"));

    // Log mode 3: the reply was logged, but no secret of it, nor the password.
    auth.reset();
    const std::string log = orbiLog();
    EXPECT_THAT(log, HasSubstr("Receive Data:"));
    EXPECT_THAT(log, HasSubstr("PPServer: PPV: 30"));
    EXPECT_THAT(log, Not(HasSubstr(ticket('A'))));
    EXPECT_THAT(log, Not(HasSubstr(kCookieSecret)));
    EXPECT_THAT(log, Not(HasSubstr(kPassword)));
    EXPECT_THAT(log, Not(HasSubstr("p%2Css")));
}

// Content-Length, chunked and close-delimited bodies must all yield the same ticket.
INSTANTIATE_TEST_SUITE_P(Framings, PassportSuccess,
                         ::testing::Values(FramingCase{"content length", HttpReply::Framing::ContentLength},
                                           FramingCase{"chunked", HttpReply::Framing::Chunked},
                                           FramingCase{"closed by the server",
                                                       HttpReply::Framing::CloseDelimited}));

// The mail host answers with a redirect. The next request goes to the Location's host with its
// path and query, and its Host line names that host alone.
TEST_F(PassportLogin, ARedirectSendsTheNextRequestToTheNamedHost) {
    FakeHttpsServer first(ca, {kMailHost}, [&](const HttpsRequestRecord&) {
        return redirect("https://" + kSecondHost + "/ppsecure/login2.srf?lc=1033");
    });
    FakeHttpsServer second(ca, {kSecondHost},
                           [&](const HttpsRequestRecord&) { return success(ticket('B')); });
    auto auth = login({first.connectTo(kMailHost), second.connectTo(kSecondHost)});
    ASSERT_TRUE(finished());

    EXPECT_THAT(report.tickets, ElementsAre(ticket('B')));
    EXPECT_EQ(first.requests().size(), 1u);
    const std::vector<HttpsRequestRecord> requests = second.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].serverName, kSecondHost);
    EXPECT_EQ(requests[0].requestLine, "GET /ppsecure/login2.srf?lc=1033 HTTP/1.1");
    EXPECT_THAT(requests[0].headerLines, ::testing::Contains("Host:" + kSecondHost));
    EXPECT_THAT(requests[0].headerLines, Not(::testing::Contains("Host:" + kMailHost)));
}

// Each reply ends the login at once: one failure, no ticket, still one attempt in state Received,
// and a single request seen by the server. The rows overwrite the answer header, remove Location,
// or point Location somewhere the client refuses, such as the address just asked or one with a
// 101-byte path.
TEST_F(PassportLogin, AnAnswerThatEndsTheLoginFailsItOnceWithoutRetry) {
    struct Case {
        const char* what;
        HttpReply reply;
    };
    HttpReply unknown = success("x");
    unknown.headers.back().second = "Passport1.4 da-status=bogus,from-PP='x'";
    HttpReply noLocation = redirect("");
    // end() - 2 is Location, pushed just before the Authentication-Info answer.
    noLocation.headers.erase(noLocation.headers.end() - 2);
    HttpReply noQuote = success("x");
    noQuote.headers.back().second = "Passport1.4 da-status=success,from-PP='t=abc";
    HttpReply noFrom = success("x");
    noFrom.headers.back().second = "Passport1.4 da-status=success";
    HttpReply noStatus = success("x");
    // 'status=' without the 'da-' prefix leaves no da-status to read.
    noStatus.headers.back().second = "Passport1.3 status=success";
    const Case cases[] = {
        {"refused, no authentication header", refused()},
        {"unknown status", unknown},
        {"redirect without Location", noLocation},
        {"redirect without a path", redirect("https://" + kSecondHost)},
        {"redirect to a malformed host", redirect("https://user@" + kSecondHost + "/x")},
        {"redirect to a host that is no login host", redirect("https://login.example.net/login2.srf")},
        {"redirect to the current address", redirect("https://" + kMailHost + "/login2.srf")},
        {"redirect with an address over 100 bytes",
         redirect("https://" + kSecondHost + "/" + std::string(100, 'p'))},
        {"success without from-PP", noFrom},
        {"success without a closing quote", noQuote},
        {"no da-status", noStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's report is shared by every row of the loop, so it is reset for each case.
        report = Report{};
        FakeHttpsServer server(ca, {kMailHost}, [&](const HttpsRequestRecord&) { return c.reply; });
        auto auth = login({server.connectTo(kMailHost)});
        ASSERT_TRUE(finished());
        EXPECT_EQ(report.failures, 1);
        EXPECT_THAT(report.tickets, IsEmpty());
        // Nothing more was started: the answer counted as the request's one attempt.
        EXPECT_EQ(auth->getAttempts(), 1);
        // Received shows that a reply arrived; the failure comes from reading it, not from the
        // transport.
        EXPECT_EQ(auth->getState(), COrbiHTTPClient::State::Received);
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

// Every connection is refused: the client tries three times in all, logs the reconnects, and
// reports a single failure at the end.
TEST_F(PassportLogin, ThreeRefusedConnectionsFailTheLoginOnce) {
    RefusingPort port;
    auto auth = login({port.connectTo(kMailHost)});
    ASSERT_TRUE(finished());
    EXPECT_EQ(report.failures, 1);
    EXPECT_EQ(auth->getAttempts(), 3);
    EXPECT_THAT(orbiLog(), HasSubstr("COrbiHTTPClient: reconnecting"));
}

// The handshake fails on a certificate from a CA the route does not carry, so no request reaches
// the server and the single failure comes from the first attempt.
TEST_F(PassportLogin, ACertificateFromAForeignCAIsNeverTakenAsAReply) {
    TestCertificateAuthority foreign("Somebody else's CA");
    FakeHttpsServer server(foreign, {kMailHost},
                           [&](const HttpsRequestRecord&) { return success(ticket('F')); });
    auto auth = login({server.connectTo(kMailHost)});
    ASSERT_TRUE(finished());
    EXPECT_EQ(report.failures, 1);
    EXPECT_THAT(report.tickets, IsEmpty());
    EXPECT_THAT(server.requests(), IsEmpty());
    // Trying again would meet the same certificate: the login fails at the first.
    EXPECT_EQ(auth->getAttempts(), 1);
    // The log names the certificate problem as libcurl states it, not a lost connection.
    EXPECT_THAT(orbiLog(),
                HasSubstr("COrbiHTTPClient: no reply from " + kMailHost + ": SSL peer certificate"));
}

// The two hosts redirect to each other without end: after the first request the client follows ten
// redirects and fails on the eleventh redirect reply.
TEST_F(PassportLogin, ARedirectLoopBetweenLoginHostsFailsTheLogin) {
    FakeHttpsServer mail(ca, {kMailHost}, [&](const HttpsRequestRecord&) {
        return redirect("https://" + kSecondHost + "/a.srf");
    });
    FakeHttpsServer second(ca, {kSecondHost}, [&](const HttpsRequestRecord&) {
        return redirect("https://" + kMailHost + "/b.srf");
    });
    auto auth = login({mail.connectTo(kMailHost), second.connectTo(kSecondHost)});
    ASSERT_TRUE(finished());
    EXPECT_EQ(report.failures, 1);
    EXPECT_THAT(report.tickets, IsEmpty());
    // The first request and ten redirects.
    EXPECT_EQ(mail.requests().size() + second.requests().size(), 11u);
}

// The certificate is signed by the test CA but issued for another name, so it fails the name check
// and no request is served.
TEST_F(PassportLogin, ACertificateForAnotherNameIsNeverTakenAsAReply) {
    FakeHttpsServer server(ca, {"somewhere.else.example"},
                           [&](const HttpsRequestRecord&) { return success(ticket('N')); });
    auto auth = login({server.connectTo(kMailHost)});
    ASSERT_TRUE(finished());
    EXPECT_EQ(report.failures, 1);
    EXPECT_THAT(server.requests(), IsEmpty());
}

TEST_F(PassportLogin, ALaterLoginOnTheSameObjectStartsAfresh) {
    int served = 0;
    // served counts the mail host's requests: the first login's request is redirected, and the
    // second login's succeeds with ticket '2'.
    FakeHttpsServer mail(ca, {kMailHost}, [&](const HttpsRequestRecord&) {
        return ++served == 1 ? redirect("https://" + kSecondHost + "/ppsecure/post.srf")
                             : success(ticket('2'));
    });
    FakeHttpsServer second(ca, {kSecondHost},
                           [&](const HttpsRequestRecord&) { return success(ticket('1')); });
    auto auth = login({mail.connectTo(kMailHost), second.connectTo(kSecondHost)});
    ASSERT_TRUE(finished());
    ASSERT_THAT(report.tickets, ElementsAre(ticket('1')));

    // The second login: the account's own host and path again, and only the new ticket.
    auth->setChallenge("lc=1033,id=507,second");
    // The second start() goes back to the account's own host and path rather than the earlier
    // redirect target, with the new challenge and a fresh attempt count.
    auth->start();
    ASSERT_TRUE(pumpUntil([&] { return report.tickets.size() == 2 || report.failures > 0; }));
    EXPECT_THAT(report.tickets, ElementsAre(ticket('1'), ticket('2')));
    EXPECT_EQ(auth->getAttempts(), 1);
    const std::vector<HttpsRequestRecord> requests = mail.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].requestLine, "GET /login2.srf HTTP/1.1");
    EXPECT_THAT(requests[1].headerLines, ::testing::Contains(HasSubstr(",lc=1033,id=507,second")));

    // A third login gets three attempts of its own.
    RefusingPort port;
    // A route set between logins applies to the next start().
    auth->setHttpsRoute({ca.certificatePem(), {port.connectTo(kMailHost)}});
    auth->start();
    ASSERT_TRUE(pumpUntil([&] { return report.failures > 0; }));
    EXPECT_EQ(report.failures, 1);
    EXPECT_EQ(auth->getAttempts(), 3);
    EXPECT_EQ(report.tickets.size(), 2u);
}

// The server holds its reply (nullopt), so the login is mid-request when it is destroyed or
// aborted; its connection must then close with no callback reaching the report.
TEST_F(PassportLogin, EndingTheLoginWhileTheServerHoldsItsReplyCallsNothing) {
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<CMSNAuthMain>&)> end;
    };
    const Case cases[] = {
        {"destroyed", [](std::unique_ptr<CMSNAuthMain>& auth) { auth.reset(); }},
        {"aborted", [](std::unique_ptr<CMSNAuthMain>& auth) { auth->abortRequest(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        report = Report{};
        FakeHttpsServer server(ca, {kMailHost}, [&](const HttpsRequestRecord&) { return std::nullopt; });
        auto auth = login({server.connectTo(kMailHost)});
        ASSERT_TRUE(pumpUntil([&] { return server.held() == 1; }));
        c.end(auth);
        // The request has ended: its connection is gone, and nothing reaches the report.
        ASSERT_TRUE(pumpUntil([&] { return server.heldAndLeft() == 1; }));
        // Extra loop time lets any late callback arrive before the counts are read.
        loop.processEvents(50);
        EXPECT_EQ(report.failures, 0);
        EXPECT_THAT(report.tickets, IsEmpty());
        // The aborted request's end was posted before the abort returned, and was dropped: no retry.
        if (auth) {
            // Only the aborted case still has auth here; in the destroyed case it is null.
            EXPECT_EQ(auth->getAttempts(), 1);
        }
    }
}

TEST_F(PassportLogin, AnAccountOutsideTheMailDomainGoesToTheGeneralHost) {
    FakeHttpsServer server(ca, {kGeneralHost},
                           [&](const HttpsRequestRecord&) { return success(ticket('G')); });
    // example.org is not the mail domain, so the login goes to the general host.
    auto auth = login({server.connectTo(kGeneralHost)}, "bob@example.org");
    ASSERT_TRUE(finished());
    EXPECT_THAT(report.tickets, ElementsAre(ticket('G')));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_THAT(server.requests()[0].headerLines, ::testing::Contains("Host:" + kGeneralHost));
}

// Twelve Set-Cookie lines, each with a value near 240 bytes, overflow the 2047-byte header block,
// and lines past the block are dropped whole. The answer survives only when it comes before the
// cookies.
TEST_F(PassportLogin, ReplyHeadersBeyondTheBlockAreDroppedWholeLines) {
    struct Case {
        const char* what;
        bool answerFirst;
        size_t tickets;
        int failures;
    };
    // About 2.6 KB of cookies: more than the 2047-byte header block holds.
    const auto withCookies = [](bool answerFirst) {
        HttpReply reply = success(ticket('L'));
        std::vector<std::pair<std::string, std::string>> cookies;
        for (int i = 0; i < 12; ++i)
            cookies.push_back({"Set-Cookie", "MSPCookie" + std::to_string(i) + "=" + std::string(190, 'c') +
                                                 "; domain=.passport.com;path=/;version=1"});
        // answerFirst appends the cookies after Authentication-Info; otherwise they go just before
        // it, pushing the answer beyond the block.
        reply.headers.insert(answerFirst ? reply.headers.end() : reply.headers.end() - 1, cookies.begin(),
                             cookies.end());
        return reply;
    };
    for (const Case& c :
         {Case{"answer inside the block", true, 1, 0}, Case{"answer beyond it", false, 0, 1}}) {
        SCOPED_TRACE(c.what);
        report = Report{};
        const HttpReply reply = withCookies(c.answerFirst);
        FakeHttpsServer server(ca, {kMailHost}, [&](const HttpsRequestRecord&) { return reply; });
        auto auth = login({server.connectTo(kMailHost)});
        ASSERT_TRUE(finished());
        EXPECT_EQ(report.tickets.size(), c.tickets);
        EXPECT_EQ(report.failures, c.failures);
        // Either way there is a single attempt: a reply whose answer was dropped fails the login
        // without a retry.
        EXPECT_EQ(auth->getAttempts(), 1);
    }
}
