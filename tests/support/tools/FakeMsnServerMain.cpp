// Runs the fake MSN service by hand, e.g. to try an MSN account in kavio5:
//   fake_msn_server [--ca FILE] [--added-you ID] [--quiet-switchboard] [--hold-answers]
// It prints the two lines to put into eim.ini in the client folder and the account to enter
// (kavio.user@example.com, password "s3cret,Pass"). The contact list holds Bob (online, busy) and
// Carol (on the reverse list only); a message to Bob opens a switchboard he joins. The Passport
// login is HTTPS to loginnet.passport.com:443 with a certificate of a throw-away CA, which
// --ca writes to FILE: the client verifies it, so it must run where that name reaches the printed
// Passport port and the CA is trusted (tests/support/tools/try-msn-under-wm does both in a
// namespace of its own). With --added-you, ID puts the user on their list ("added you") once the
// client has signed on; SIGUSR1 does it again at any time (ID, or dave@example.com). The service
// runs until the program is interrupted. With --quiet-switchboard the notification server leaves
// every switchboard request unanswered, so a message waits for its switchboard until it fails.
// With --hold-answers the switchboard keeps its answers (ACK) to the client's texts, as a server
// held up does; SIGUSR2 sends what it kept and answers at once from then on, and another SIGUSR2
// holds them again.
#include "FakeMsnService.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace msn = kavio::test::msn;

namespace {

constexpr char kLoginHost[] = "loginnet.passport.com";
constexpr char kDefaultAdder[] = "dave@example.com";

std::atomic<bool> interrupted{false};
std::atomic<int> addRequests{0};
std::atomic<int> holdToggles{0};

void onSignal(int) {
    interrupted = true;
}

void onAdd(int) {
    ++addRequests;
}

void onHoldToggle(int) {
    ++holdToggles;
}

} // namespace

int main(int argc, char** argv) {
    std::string caFile;
    std::string adder;
    bool holding = false;
    msn::MsnAccount account;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--ca" && hasValue) {
            caFile = argv[++i];
        } else if (arg == "--added-you" && hasValue) {
            adder = argv[++i];
        } else if (arg == "--quiet-switchboard") {
            constexpr int kRequests = 10000;
            for (int n = 1; n <= kRequests; ++n)
                account.unansweredRequests.push_back(n);
        } else if (arg == "--hold-answers") {
            holding = true;
        } else {
            std::cerr << "usage: " << argv[0]
                      << " [--ca FILE] [--added-you ID] [--quiet-switchboard] [--hold-answers]\n";
            return 2;
        }
    }
    msn::FakeMsnService service(account, kLoginHost);
    if (holding)
        service.holdTextAnswers(true);
    if (!caFile.empty())
        std::ofstream(caFile) << service.caPem();
    std::cout << "In eim.ini (client folder):\nMSNHost=127.0.0.1\nMSNPort=" << service.dispatch.port()
              << "\nAccount " << service.account.login << ", password " << service.account.password
              << "\nPassport " << kLoginHost << ":443 served at " << service.passportConnectTo() << std::endl;
    if (holding)
        std::cout << "switchboard: answers to texts held until kill -USR2 " << getpid() << std::endl;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGUSR1, onAdd);
    std::signal(SIGUSR2, onHoldToggle);
    // The client's first status (CHG) ends its sign-on.
    int signOns = 0;
    int added = 0;
    int calls = 0;
    int toggled = 0;
    const auto addedBy = [&service](const std::string& id) {
        service.addedBy(id, id.substr(0, id.find('@')));
        std::cout << id << " added you" << std::endl;
    };
    while (!interrupted) {
        if (const int seen = static_cast<int>(service.notification.commands("CHG").size()); seen > signOns) {
            if (signOns == 0)
                std::cout << "client signed on" << std::endl;
            if (signOns == 0 && !adder.empty())
                addedBy(adder);
            signOns = seen;
        }
        if (const int asked = addRequests; asked != added) {
            added = asked;
            addedBy(adder.empty() ? kDefaultAdder : adder);
        }
        for (const int asked = holdToggles; toggled < asked; ++toggled) {
            holding = !holding;
            const size_t held = service.heldTextAnswers();
            service.holdTextAnswers(holding);
            if (holding)
                std::cout << "switchboard: answers to texts held" << std::endl;
            else
                std::cout << "switchboard: " << held << " held answers sent" << std::endl;
        }
        if (const int seen = static_cast<int>(service.switchboard.commands("CAL").size()); seen > calls) {
            calls = seen;
            std::cout << "switchboard: the client calls " << service.account.contact << std::endl;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}
