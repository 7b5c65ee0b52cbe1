// Runs fake ICQ (fake_icq_server) or AIM (fake_aim_server) login and BOS servers by hand, e.g.
// to try an account in kavio5 or to keep one signed on in the idle bench:
//   fake_icq_server
// It prints the two lines to put into eim.ini in the client folder; any UIN or screen name and
// any password log in. The contact list holds "Buddy One" (ICQ 1001, AIM "alice"; comes online
// once the client is ready and answers every message) and "Carla Two" (ICQ 1002, AIM "carla";
// offline). SIGUSR1 takes both servers down as a restart does (the client's connection closed,
// new ones refused) and a second SIGUSR1 brings them back on the same ports. The servers run
// until the program is interrupted. SIGUSR2 makes the BOS server stop answering the client it
// serves, the connection left open (a hung server). The BOS server acknowledges each message that
// asks for it, answers each ICBM parameters request and accepts every change of the contact list
// (a contact added, changed or removed); the AIM one refuses a message to "carla" as not on line.
// Options, which may be combined:
//   --refuse-login         the login server refuses every login (a wrong password) and says so for
//                          each attempt;
//   --quiet-after-hello    the BOS server says hello to each client and then nothing;
//   --answer-id-zero       the BOS server answers every own-info request under request id 0 and
//                          never answers a status change, as one third-party AIM server does;
//   --no-acknowledgement   the BOS server acknowledges no message, as a server that ignores the ask.
#include "FakeOscarScripts.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <thread>

namespace ofr = kavio::test::oscar;

namespace {

#ifdef FAKE_OSCAR_AIM
constexpr bool kAim = true;
constexpr char kProgram[] = "fake_aim_server";
constexpr char kHostKey[] = "AIM";
constexpr char kBuddy[] = "alice";
constexpr char kOffline[] = "carla";
#else
constexpr bool kAim = false;
constexpr char kProgram[] = "fake_icq_server";
constexpr char kHostKey[] = "ICQ";
constexpr char kBuddy[] = "1001";
constexpr char kOffline[] = "1002";
#endif
std::atomic<bool> interrupted{false};
std::atomic<int> downUp{0};
std::atomic<int> hangs{0};

void onSignal(int) {
    interrupted = true;
}

void onDownUp(int) {
    ++downUp;
}

void onHang(int) {
    ++hangs;
}

// The text with &, < and > as entities: AIM texts are read as HTML (ICQ texts are plain).
std::string entities(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    bool refuseLogin = false;
    bool quietAfterHello = false;
    bool answerIdZero = false;
    bool noAcknowledgement = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        bool* flag = option == "--refuse-login"         ? &refuseLogin
                     : option == "--quiet-after-hello"  ? &quietAfterHello
                     : option == "--answer-id-zero"     ? &answerIdZero
                     : option == "--no-acknowledgement" ? &noAcknowledgement
                                                        : nullptr;
        if (!flag) {
            std::cerr
                << "usage: " << kProgram
                << " [--refuse-login] [--quiet-after-hello] [--answer-id-zero] [--no-acknowledgement]\n";
            return 2;
        }
        *flag = true;
    }
    ofr::OwnInfoAnswers ownInfoAnswers;
    if (answerIdZero) {
        ownInfoAnswers.ids = ofr::OwnInfoAnswers::Ids::Zero;
    }
    std::atomic<int> cookie{0};
    ofr::MessageAnswers messageAnswers;
    messageAnswers.acknowledges = !noAcknowledgement;
    if (kAim) {
        messageAnswers.notOnLine = {kOffline};
    }
    messageAnswers.then = [&cookie](const ofr::SentText& sent) {
        std::vector<ofr::Reply> out;
        const std::string text = ofr::readable(sent);
        std::cout << "message to " << sent.recipient << ": " << text << std::endl;
        if (sent.recipient == kBuddy) {
            const std::string c = "reply" + std::to_string(++cookie % 1000);
            const std::string reply = "You wrote: " + text;
            out.push_back({2, ofr::channel1Message(c, kBuddy, kAim ? entities(reply) : reply)});
        }
        return out;
    };
    ofr::FakeOscarServer login;
    ofr::FakeOscarServer bos;
    const std::string bosAddress = "127.0.0.1:" + std::to_string(bos.port());
    constexpr int kAimTransport = 2;
    if (refuseLogin)
        ofr::scriptLoginRefused(login, kAim ? kAimTransport : 0);
    else if constexpr (kAim)
        ofr::scriptAimLogin(login, "4711", bosAddress, std::string(256, '\x5A'));
    else
        ofr::scriptIcqLogin(login, bosAddress, std::string(256, '\x5A'));
    if (quietAfterHello)
        bos.onConnect({{1, ofr::u32(1)}});
    else {
        ofr::scriptBos(bos,
                       {ofr::rosterReply({ofr::rosterItem("Friends", 3, 0, 1),
                                          ofr::rosterItem(kBuddy, 3, 7, 0, ofr::tlv(0x131, "Buddy One")),
                                          ofr::rosterItem(kOffline, 3, 9, 0, ofr::tlv(0x131, "Carla Two"))},
                                         0x3DFC5381)},
                       {}, ofr::MessageOfTheDay::After, ownInfoAnswers, messageAnswers);
        ofr::scriptListAcks(bos, [](const ofr::Snac&) { return ofr::kListEditDone; });
    }
    login.start();
    bos.start();
    std::cout << "In eim.ini (client folder):\n"
              << kHostKey << "Host=127.0.0.1\n"
              << kHostKey << "Port=" << login.port() << std::endl;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGUSR1, onDownUp);
    std::signal(SIGUSR2, onHang);
    // The buddy comes online once a client has said it is ready (1/02), each time one signs on.
    int announced = 0;
    int toggled = 0;
    int attempts = 0;
    int hung = 0;
    int greeted = 0;
    while (!interrupted) {
        if (const int seen = bos.connections(); quietAfterHello && seen > greeted) {
            greeted = seen;
            std::cout << "BOS connection " << greeted << ": hello sent, nothing more" << std::endl;
        }
        if (const int asked = hangs; asked != hung) {
            hung = asked;
            bos.stopReading();
            std::cout << "BOS server stops answering its client" << std::endl;
        }
        if (const int seen = login.connections(); refuseLogin && seen > attempts) {
            attempts = seen;
            std::cout << "login attempt " << attempts << " refused" << std::endl;
        }
        if (const int asked = downUp; asked != toggled) {
            toggled = asked;
            const bool down = toggled % 2 == 1;
            login.refuseClients(down);
            bos.refuseClients(down);
            if (down) {
                login.closeClient();
                bos.closeClient();
            }
            std::cout << (down ? "servers down" : "servers up") << std::endl;
        }
        const int ready = static_cast<int>(bos.receivedSnacs(0x01, 0x02).size());
        if (ready > announced) {
            announced = ready;
            bos.push({{2, ofr::buddyArrived(kBuddy, 0x0000)}});
            std::cout << "client signed on; Buddy One is online" << std::endl;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}
