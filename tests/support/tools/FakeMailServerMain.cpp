// Runs the fake SMTP and POP3 servers by hand, e.g. to send a picture mail from kavio5:
//   fake_mail_server [--folder DIR] [--tls] [--pop-user NAME] [--pop-password WORD]
// Each accepted message is written to DIR (the current folder by default) as mail-N.eml, which
// a mail reader opens. --tls offers STARTTLS and STLS with a fresh CA written to DIR/ca.pem.
// The ports are printed; the servers run until the program is interrupted.
#include "FakeMailServer.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

namespace {

std::atomic<bool> interrupted{false};

void onSignal(int) {
    interrupted = true;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = ".";
    bool tls = false;
    kavio::test::FakeMailOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--folder" && hasValue) {
            folder = argv[++i];
        } else if (arg == "--tls") {
            tls = true;
        } else if (arg == "--pop-user" && hasValue) {
            options.popUser = argv[++i];
        } else if (arg == "--pop-password" && hasValue) {
            options.popPassword = argv[++i];
        } else {
            std::cerr << "usage: " << argv[0]
                      << " [--folder DIR] [--tls] [--pop-user NAME] [--pop-password WORD]\n";
            return 2;
        }
    }
    std::unique_ptr<kavio::test::TestCertificateAuthority> ca;
    if (tls) {
        ca = std::make_unique<kavio::test::TestCertificateAuthority>();
        std::ofstream(folder + "/ca.pem") << ca->certificatePem();
        options.ca = ca.get();
    }
    kavio::test::FakeMailServer server(options);
    std::atomic<int> count{0};
    server.onMail([&](const kavio::test::ReceivedMail& mail) {
        const std::string name = folder + "/mail-" + std::to_string(++count) + ".eml";
        std::ofstream(name, std::ios::binary) << mail.data;
        std::cout << "received " << name << " from " << mail.mailFrom << " (" << mail.data.size() << " bytes)"
                  << std::endl;
    });
    // A throw-away login of a fake, said so the person trying it can type it in.
    std::cout << "SMTP " << server.smtpServer() << "\nPOP3 " << server.popServer() << " (user \""
              << options.popUser << "\", password \"" << options.popPassword << "\")"
              << (tls ? "\nCA " + folder + "/ca.pem" : std::string()) << std::endl;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!interrupted)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
