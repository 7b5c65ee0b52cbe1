#pragma once
// The MSN service played on loopback: a dispatch server that redirects to a notification server,
// which logs the account in with a Passport ticket from a fake HTTPS login server, sends the
// lists, presence and a challenge, and hands out a switchboard server that brings the contact
// in. The lines are written here (msnLine, msnMessage) from the protocol, with the steps real
// servers may take or skip switched by the account's options.
#include "FakeHttpsServer.h"
#include "FakeMsnServer.h"
#include "TestCertificateAuthority.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kavio::test::msn {

// Words joined by blanks, ended by CR LF.
std::string msnLine(const std::vector<std::string>& words);
// A message line and its payload: "MSG" sender nick length, then the payload.
std::string msnMessage(const std::string& sender, const std::string& nick, const std::string& payload);
// A switchboard text message's payload as clients send it.
std::string textPayload(const std::string& text);

// How the switchboard server answers a text that asks for its acknowledgement (MSG A): ACK, NAK,
// an error reply (282), nothing (a session gone quiet), the contact leaving (BYE) or the end of
// the connection in place of an answer.
enum class TextAnswer { Ack, Nak, Error, Silence, Bye, Close };

struct MsnAccount {
    std::string login = "kavio.user@example.com";
    std::string password = "s3cret,Pass";
    std::string nick = "Kavio%20User";
    // LSG words after the verb: id, URL-encoded name, flags.
    std::vector<std::string> groups = {"0 Other%20Contacts 0", "1 Friends%20%26%20Co 0"};
    // LST words after the verb: id, nick, list bits (1 FL, 2 AL, 4 BL, 8 RL), group ids (FL
    // only). The service keeps the lists from here on: ADD and REM change them, and the next
    // SYN sends them as they then stand.
    std::vector<std::string> contacts = {"bob@example.com Bob%20B 11 1", "carol@example.com Carol 8"};
    // ILN lines after the first CHG: state, id, nick.
    std::vector<std::string> online = {"BSY bob@example.com Bob%20B"};
    // Each LST line is followed by the contact's phone number (BPR), as real servers do for a
    // contact who published one.
    bool phoneNumbers = true;
    // The notification server sends its profile message after the login (real servers do, and
    // its payload has no line end of its own).
    bool profileMessage = true;
    // The notification server sends a challenge after the first CHG.
    bool challenge = true;
    // The notification server answers the client's own status (CHG), the sign-on's last step; one
    // that does not stops there, having sent the lists.
    bool answerStatus = true;
    // Where the dispatch server sends the client ("host:port"): empty for the notification server
    // itself, or a relay in front of it.
    std::string notificationAddress;
    // Where the notification server sends the client for a switchboard ("host:port"): empty for
    // the switchboard server itself, or a relay in front of it.
    std::string switchboardAddress;
    // The dispatch server closes its connection right after the redirect.
    bool dispatchCloses = false;
    // The notification server first sends the client to a second notification server.
    bool redirectOnce = false;
    // The two notification servers keep sending the client to each other.
    bool redirectLoop = false;
    // Accounts the service does not know: adding one is refused (205).
    std::vector<std::string> unknownAccounts = {"nobody@nowhere.invalid"};
    // Switchboard requests answered with an error (by order of request, 1 for the first).
    std::vector<int> refusedRequests;
    // Switchboard requests left without an answer, as by a server gone quiet (by order of request).
    std::vector<int> unansweredRequests;
    // CAL requests answered without the contact joining, the first ones first.
    int unansweredCalls = 0;
    // The switchboard's answers to the texts asking for one, by order of text over all its
    // connections; the texts past the list are acknowledged.
    std::vector<TextAnswer> textAnswers;
    // The notification server refuses the login (911) and closes, as it does a ticket it does not
    // take.
    bool refuseLogin = false;
    // The contact a calling switchboard brings in.
    std::string contact = "bob@example.com";
    std::string contactNick = "Bob%20B";
};

inline constexpr char kChallenge[] = "15570131571988941333";
inline constexpr char kChallengeAnswer[] = "8f2f5a91b72102cd28355e9fc9000d6e";

class FakeMsnService {
    // The service's state, shared by the server threads and the test: the lists as the server keeps
    // them, in the order the contacts came, and the list version; the groups of each forward-list
    // contact; the ILN lines of the contacts online. Made before the servers, so it outlives their
    // threads.
    struct ListEntry {
        std::string id;
        std::string nick; // URL-encoded
        int bits = 0;
    };
    std::mutex stateMutex;
    std::vector<ListEntry> lists;
    int listVersion = 5;
    std::map<std::string, std::set<std::string>> forwardGroups;
    std::vector<std::string> online;
    // The challenge still to be sent after a CHG.
    std::atomic<bool> challengePending{false};
    std::atomic<int> switchboardRequests{0};
    std::atomic<int> calls{0};
    std::atomic<size_t> texts{0};
    // The switchboard's answers to texts kept while held, each with its connection. Once answers
    // have been held, every later one is pushed too, behind those released, so none overtakes them.
    std::mutex answersMutex;
    bool holdingAnswers = false;
    bool answersPushed = false;
    std::vector<std::pair<int, std::string>> heldAnswers;

public:
    // The Passport server answers for loginHost; serves at once.
    FakeMsnService(MsnAccount account, const std::string& loginHost);

    // The libcurl mapping and CA that send the login host's requests to the fake.
    std::string passportConnectTo() const;
    std::string caPem() const { return ca.certificatePem(); }
    // The ticket the Passport server hands out, of a real ticket's size.
    static std::string ticket();

    // Thread-safe: the lists a contact is on (the LST bits); 0 for one on none.
    int listBits(const std::string& id);
    // Thread-safe: the contact puts the signed-on user on their list while the user is online:
    // the server tells with an ADD of the reverse list (transaction id 0), with the list version
    // or, as some servers do, without it.
    void addedBy(const std::string& id, const std::string& encodedNick, bool withVersion = true);
    // Thread-safe: the state word an online contact (one of account.online) shows from the next
    // CHG's answer on.
    void showAs(const std::string& id, const std::string& state);
    // Thread-safe: while on, the switchboard keeps its answers to texts, as a server held up does;
    // turned off, it sends what it kept, in the order the texts came, and answers at once again.
    void holdTextAnswers(bool on);
    // Thread-safe: answers kept and not yet sent.
    size_t heldTextAnswers();

    // As given: the server threads read it while the test runs, so it never changes; what the
    // service changes is kept below, behind the mutex.
    const MsnAccount account;
    TestCertificateAuthority ca;
    FakeMsnServer dispatch;
    FakeMsnServer notification;
    // Where redirectOnce sends the client first.
    FakeMsnServer firstNotification;
    FakeMsnServer switchboard;

private:
    void scriptNegotiation(FakeMsnServer& server);
    void scriptDispatch();
    void scriptNotification(FakeMsnServer& server, bool redirect);
    void scriptSwitchboard();

    ListEntry& entryOf(const std::string& id, const std::string& nick); // stateMutex held

    std::string loginHost;
    std::unique_ptr<FakeHttpsServer> passport;
};

} // namespace kavio::test::msn
