/*
 * Exercises CMSNAuthMain without a network. One table runs login names through getDomain and
 * hostForDomain to pick a login host, and a second table splits Location values with
 * parseLocation. A last test starts logins whose request header block cannot be built. The
 * HostCase and LocationCase tables feed parameterised suites, and their PrintTo overloads name
 * each case by its input. CountingReport stands in for the sink so the test can count ticket and
 * failure callbacks.
 */
#include "MSNAuthMain.h"
#include "PassportHosts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct HostCase {
    std::string login;
    std::string_view host;
};

// gtest calls this overload to name a parameter in its output, so a failing row shows its login
// rather than a byte dump.
void PrintTo(const HostCase& c, std::ostream* os) {
    *os << c.login;
}

class HostChoice : public ::testing::TestWithParam<HostCase> {};

struct LocationCase {
    std::string location;
    std::string host;
    std::string path;
};

void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.location;
}

class ParseLocation : public ::testing::TestWithParam<LocationCase> {};

// Reports nothing but counts.
struct CountingReport : IMSNAuthSink {
    void sendTicket(const std::string&) override { ++tickets; }
    void OurAuthFaild() override { ++failures; }
    int tickets = 0;
    int failures = 0;
};

} // namespace

TEST_P(HostChoice, DomainAfterTheFirstAtChoosesTheLoginHost) {
    const HostCase& c = GetParam();
    EXPECT_EQ(CMSNAuthMain::hostForDomain(CMSNAuthMain::getDomain(c.login)), c.host);
}

INSTANTIATE_TEST_SUITE_P(Table, HostChoice,
                         ::testing::Values(HostCase{"alice", passport::kGeneralLoginHost},
                                           HostCase{"alice@hotmail.com", passport::kMailLoginHost},
                                           HostCase{"alice@Hotmail.com", passport::kGeneralLoginHost},
                                           HostCase{"alice@msn.com", passport::kPartnerLoginHost},
                                           HostCase{"alice@passport.com", passport::kPartnerLoginHost},
                                           HostCase{"alice@webtv.net", passport::kPartnerLoginHost},
                                           HostCase{"alice@example.org", passport::kGeneralLoginHost},
                                           HostCase{"alice@b@hotmail.com", passport::kGeneralLoginHost},
                                           HostCase{"alice@", passport::kGeneralLoginHost}));

TEST_P(ParseLocation, SplitsHostAndPath) {
    const LocationCase& c = GetParam();
    // Both outputs start as "old", so each row also shows that parseLocation overwrites them; a
    // host with no '/' after it, or an empty location, leaves both empty.
    std::string host = "old", path = "old";
    CMSNAuthMain::parseLocation(c.location, host, path);
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(path, c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseLocation,
    ::testing::Values(LocationCase{"https://login.example.net/ppsecure/post.srf?lc=1033", "login.example.net",
                                   "/ppsecure/post.srf?lc=1033"},
                      LocationCase{"login.example.net/login2.srf", "login.example.net", "/login2.srf"},
                      LocationCase{"https://login.example.net/", "login.example.net", "/"},
                      LocationCase{"https://login.example.net", "", ""}, LocationCase{"", "", ""},
                      LocationCase{"https:///x", "", "/x"}));

// Each row breaks one rule: 70 'a's plus '@hotmail.com' is 82 bytes against 80, the password is
// 201 bytes against 200, and the challenge carries a CR LF that would add a header line. start()
// must report one failure at once, even with a null manager, and leave the client out of Running.
TEST(MSNAuthMain, AHeaderBlockThatCannotBeBuiltFailsAtOnceWithoutARequest) {
    struct Case {
        const char* what;
        std::string login;
        std::string password;
        std::string challenge;
    };
    const Case cases[] = {
        {"login longer than 80 bytes", std::string(70, 'a') + "@hotmail.com", "pw", "c"},
        {"password longer than 200 bytes", "alice@hotmail.com", std::string(201, 'p'), "c"},
        {"challenge with a line end", "alice@hotmail.com", "pw", "lc=1033\r\nX-Extra: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingReport report;
        auto auth = CMSNAuthMain::create(c.login, c.password, &report, nullptr);
        auth->setChallenge(c.challenge);
        auth->start();
        EXPECT_EQ(report.failures, 1);
        EXPECT_EQ(report.tickets, 0);
        EXPECT_NE(auth->getState(), COrbiHTTPClient::State::Running);
    }
}
