// The mail module loaded at the first transfer: without a usable module every transfer fails
// with an error event, nothing is sent, and the program logs it once.
#include "MailTransport.h"
#include "FakeMailServer.h"
#include "PopCheck.h"
#include "SmtpSender.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <unistd.h>

using namespace kmail;
using namespace kavio::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using ::testing::StartsWith;

namespace {

// A library of the system that is not a mail module.
std::string systemLibrary() {
    // dladdr reports the file holding getpid, a system library that loads but exports no mail
    // transfers; an empty string comes back if dladdr finds nothing.
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&::getpid), &info);
    return info.dli_fname ? info.dli_fname : "";
}

struct UnusableModule {
    const char* name;
    // Builds the module path for one variant, using the test's temp folder where needed.
    std::string (*path)(const TempDir& dir);
};
void PrintTo(const UnusableModule& m, std::ostream* os) {
    *os << m.name;
}

class WithoutTheMailModule : public ::testing::TestWithParam<UnusableModule> {
protected:
    // Plain text under a .so name, for the variant that must fail to load it.
    WithoutTheMailModule() { writeFile(dir.path() / "text.so", "not a library"); }

    TempDir dir;
    // dir is declared first, so it exists when the path is built; inForce comes after transport,
    // so it is built after it and destroyed before it.
    MailTransport transport{GetParam().path(dir)};
    MailTransport::InForce inForce{&transport};
};

TEST_P(WithoutTheMailModule, EveryTransferFailsWithAnErrorEventAndItIsLoggedOnce) {
    FakeMailServer server;
    ServerSettings smtp;
    smtp.server = server.smtpServer();
    ServerSettings pop;
    pop.server = server.popServer();
    MailMessage message;
    message.from = {"Ann", "ann@example.org"};
    message.to = {{"Bob", "bob@example.org"}};
    message.html = "<p>hello</p>";
    std::vector<std::pair<int, std::string>> errors;
    MailEvents events;
    events.OnError = [&](int code, const std::string& text) { errors.emplace_back(code, text); };

    ::testing::internal::CaptureStderr();
    const MailResult sent = SendMail(smtp, message, events, nullptr);
    const MailResult checked = CheckPop(pop, "popuser", "pop-secret", events, nullptr);
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(sent.ok);
    EXPECT_FALSE(checked.ok);
    // The result code is ErrorNoTransport for SMTP as for POP.
    EXPECT_EQ(sent.code, MailTransport::ErrorNoTransport);
    const auto noTransport =
        Pair(MailTransport::ErrorNoTransport, StartsWith("The mail transport could not be loaded: "));
    // One error event per transfer, both with the same code and message prefix.
    EXPECT_THAT(errors, ElementsAre(noTransport, noTransport));
    EXPECT_EQ(server.connections(), 0);
    EXPECT_THAT(log, StartsWith("kavio: mail transport not loaded, mail cannot be sent: "));
    // Two failed transfers leave exactly one line on stderr.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

// Five ways to lack the module: no file, a file that is not a library, a library without the
// export, a module answering with another version, and a bare file name with no folder.
INSTANTIATE_TEST_SUITE_P(
    Modules, WithoutTheMailModule,
    ::testing::Values(
        UnusableModule{"Missing", [](const TempDir& d) { return d.file("libkavio_mail.so"); }},
        UnusableModule{"NotALibrary", [](const TempDir& d) { return d.file("text.so"); }},
        UnusableModule{"WithoutTheExport", [](const TempDir&) { return systemLibrary(); }},
        UnusableModule{"OtherVersion", [](const TempDir&) { return std::string(OTHER_VERSION_MAIL_MODULE); }},
        UnusableModule{"RelativePath", [](const TempDir&) { return std::string(MailModuleFile); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MailModule, LiesInTheProgramsLibraryFolderAndHandsOverItsTransfers) {
    // A transport built without a path finds the real module, whose table version must equal
    // MailTransferVersion.
    MailTransport own;
    const MailTransferFunctions* transfers = own.Functions();
    ASSERT_TRUE(transfers);
    EXPECT_EQ(transfers->version, MailTransferVersion);
}

} // namespace
