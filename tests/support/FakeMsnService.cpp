/*
 * Plays the MSN servers for tests. The constructor turns the account's contact lines into a list
 * table and a group map, registers command handlers on the dispatch server, both notification
 * servers and the switchboard, then starts all four. A client goes from dispatch to a notification
 * server, possibly through firstNotification, logs in with a Passport ticket from the HTTPS fake,
 * and gets a switchboard through XFR. The list table, the list version, the online lines and the
 * counters are shared by every handler and by the test's own calls, so list state sits behind
 * stateMutex and held switchboard answers behind answersMutex.
 */
#include "FakeMsnService.h"

#include <algorithm>

namespace kavio::test::msn {

namespace {

// Sent whole as the last word of the USR TWN S reply; no handler here parses it.
constexpr char kPassportChallenge[] =
    "lc=1033,id=507,tw=40,fs=1,ru=http%3A%2F%2Fmessenger%2Emsn%2Ecom,ct=1062764229,kpp=1,kv=5,"
    "ver=2.1.0173.1,tpf=43f8a14c8b2d8a1a4b8d3d5f6c9e2a11";
// The switchboard cookie handed out with XFR SB CKI; the switchboard's USR handler does not check
// it.
constexpr char kCookie[] = "17262740.1050826919.32308";
// The session id in every CAL RINGING reply.
constexpr char kSession[] = "11752013";

// The list bits of LST lines, and the list of each in ADD and REM.
constexpr int kForwardBit = 1;
constexpr int kAllowBit = 2;
constexpr int kBlockBit = 4;
constexpr int kReverseBit = 8;

// Any other list name gives 0, which leaves an entry's bits unchanged when ORed in or masked out.
int bitOf(const std::string& list) {
    if (list == "FL")
        return kForwardBit;
    if (list == "AL")
        return kAllowBit;
    if (list == "BL")
        return kBlockBit;
    return list == "RL" ? kReverseBit : 0;
}

// Splits at each single blank, so two blanks in a row give an empty word and an empty text gives
// one empty word: "a  b" yields "a", "", "b". The first search that finds no blank takes the rest
// as the last word and ends the loop.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t blank = text.find(' ', start);
        out.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return out;
}

// A % makes std::stoi read the next two characters in base 16, and the index then skips them;
// other characters are copied as they are, so "s3cret%2CPass" becomes "s3cret,Pass".
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The pwd= value of a Passport request's Authorization line, decoded.
std::string passwordOf(const HttpsRequestRecord& request) {
    // Only a header line starting with "Authorization:" counts. The value runs from just after
    // ",pwd=" to the next comma, or to the line's end when there is none, because substr clamps an
    // overlong count. With no such line the result is an empty string.
    for (const std::string& line : request.headerLines) {
        const size_t at = line.find(",pwd=");
        if (line.rfind("Authorization:", 0) == 0 && at != std::string::npos) {
            const size_t start = at + 5;
            return percentDecoded(line.substr(start, line.find(',', start) - start));
        }
    }
    return {};
}

// a is taken by value, so the caller's vector is left as it was; b's words follow a's.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The profile message real notification servers send after the login; its payload ends without
// a line end of its own.
std::string profileMessage() {
    std::string payload =
        "MIME-Version: 1.0\r\nContent-Type: text/x-msmsgsprofile; charset=UTF-8\r\n"
        "LoginTime: 1062764229\r\nEmailEnabled: 1\r\nMemberIdHigh: 84215\r\n"
        "MemberIdLow: -1139431165\r\nlang_preference: 1033\r\npreferredEmail: \r\ncountry: \r\n"
        "PostalCode: \r\nGender: \r\nKid: 0\r\nAge: \r\nBDayPre: \r\nBirthday: \r\n"
        "Wallet: \r\nFlags: 1027\r\nsid: 507\r\nkv: 5\r\n"
        "MSPAuth: 5yDBU0BkJ8h2Bw1Q8r0yZ7oZ3u1bSt2G0oS0n9kUMWZ2dj5RcG$$\r\n"
        "ClientIP: 127.0.0.1\r\nClientPort: 47632";
    // The MSG length counts the payload's bytes exactly, so whatever the client reads next follows
    // straight after the ClientPort value.
    return msnMessage("Hotmail", "Hotmail", payload);
}

} // namespace

// {"QNG", "50"} gives "QNG 50\r\n"; an empty vector gives just "\r\n".
std::string msnLine(const std::vector<std::string>& w) {
    std::string out;
    for (size_t i = 0; i < w.size(); ++i)
        out += (i ? " " : "") + w[i];
    return out + "\r\n";
}

// The payload follows the MSG line with nothing added, so payload "hi" from sender a with nick b
// gives "MSG a b 2\r\nhi".
std::string msnMessage(const std::string& sender, const std::string& nick, const std::string& payload) {
    return msnLine({"MSG", sender, nick, std::to_string(payload.size())}) + payload;
}

// The headers end with a blank line and the text follows with no line end, so msnMessage's length
// covers exactly the headers plus the text.
std::string textPayload(const std::string& text) {
    return "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
           "X-MMS-IM-Format: FN=Arial; EF=; CO=0; CS=0; PF=22\r\n\r\n" +
           text;
}

// The notification USR handler compares the client's ticket word with this exact string, and the
// Passport reply carries the same string in from-PP. A client that forwards what it received
// therefore passes the check.
std::string FakeMsnService::ticket() {
    return "t=53*1hAu8ADuD3TEwdXoOMi08sD*2!cMrntTwVMTjoB3p6stWTqzbkKZPVQzA5NOt19SLI60PY!b8K4YhC!Ooo5ug$$"
           "&p=5eKBBC!yBH6ex5mftp!a9DrSb0B3hU8aqAWpaPn07iCGBw5akemiWSd7t2ot!okPvIR!Wqk!"
           "MKvi1IMpxfhkao9wpxlMWYAZ!"
           "DqRfACmyQGG112Bp9xrk04!BVBUa9*H9mJLoWw39m63YQRE1yHnYNv08nyz43D3OnMcaCoeSaEHVM7LpR*LWDme";
}

FakeMsnService::FakeMsnService(MsnAccount a, const std::string& host)
    : account(std::move(a)), loginHost(host) {
    // account is const, so online and the challenge flag are copied into members that showAs and
    // the CHG handler can change.
    online = account.online;
    challengePending = account.challenge;
    // A decoded pwd that differs from account.password gets 401 with a failed da-status; otherwise
    // the reply is a success header that carries ticket(). The value ends at the next raw comma,
    // so the default password, which holds a comma, matches only when the client percent-escapes
    // it.
    passport = std::make_unique<FakeHttpsServer>(
        ca, std::vector<std::string>{host}, [this](const HttpsRequestRecord& request) {
            HttpReply reply;
            if (passwordOf(request) != account.password) {
                reply.status = 401;
                reply.reason = "Unauthorized";
                reply.headers.push_back({"PPServer", "PPV: 30 H: BAYPPLOGN1B22 V: 0"});
                reply.headers.push_back(
                    {"WWW-Authenticate", "Passport1.4 da-status=failed,srealm=Passport.NET,ts=-3,prompt"});
                return reply;
            }
            reply.headers.push_back({"Server", "Microsoft-IIS/6.0"});
            reply.headers.push_back({"PPServer", "PPV: 30 H: BAYPPLOGN1B22 V: 0"});
            reply.headers.push_back(
                {"Authentication-Info", "Passport1.4 da-status=success,tname=MSPAuth,tname=MSPProf,"
                                        "tname=MSPSec,from-PP='" +
                                            ticket() + "',ru=http://messenger.msn.com"});
            reply.body = "<HTML><BODY>" + std::string(600, ' ') + "</BODY></HTML>";
            return reply;
        });
    // Each line is split into id, nick, bits and an optional comma-separated group list, and lines
    // with fewer than three words are skipped. With the default lines, bob gets bits 11 (FL, AL,
    // RL) and groups {"1"}. carol gets bits 8 and no group entry, because only forward-list
    // contacts reach forwardGroups.
    for (const std::string& l : account.contacts) {
        const std::vector<std::string> w = words(l);
        if (w.size() >= 3)
            lists.push_back({w[0], w[1], std::stoi(w[2])});
        if (w.size() < 3 || (std::stoi(w[2]) & kForwardBit) == 0)
            continue;
        // operator[] creates the set even when no group word follows, so every forward-list
        // contact from the account has a forwardGroups entry for REM FL to find.
        std::set<std::string>& groups = forwardGroups[w[0]];
        // The at <= size bound lets the piece after the last comma be taken: "1,2" inserts "1",
        // then "2", and stops with at at 4.
        for (size_t at = 0; w.size() > 3 && at <= w[3].size();) {
            const size_t comma = std::min(w[3].find(',', at), w[3].size());
            groups.insert(w[3].substr(at, comma - at));
            at = comma + 1;
        }
    }
    scriptDispatch();
    scriptNotification(notification, false);
    scriptNotification(firstNotification, true);
    scriptSwitchboard();
    dispatch.start();
    notification.start();
    firstNotification.start();
    switchboard.start();
}

// The caller holds stateMutex. An existing entry is found by id and keeps its nick; otherwise one
// is appended with no bits. The returned reference stays valid only until lists grows again.
FakeMsnService::ListEntry& FakeMsnService::entryOf(const std::string& id, const std::string& nick) {
    for (ListEntry& e : lists)
        if (e.id == id)
            return e;
    lists.push_back({id, nick, 0});
    return lists.back();
}

// Returns 0 both for an unknown id and for a contact whose bits REM has all cleared.
int FakeMsnService::listBits(const std::string& id) {
    std::lock_guard lock(stateMutex);
    for (const ListEntry& e : lists)
        if (e.id == id)
            return e.bits;
    return 0;
}

void FakeMsnService::showAs(const std::string& id, const std::string& state) {
    std::lock_guard lock(stateMutex);
    for (std::string& line : online) {
        const std::vector<std::string> w = words(line);
        if (w.size() >= 2 && w[1] == id)
            line = state + line.substr(w[0].size());
    }
}

// The bit and the version change under the lock, and the push comes after it. The version sent is
// the one this call made, so from the default 5 with no other change the line reads "ADD 0 RL 6 id
// nick".
void FakeMsnService::addedBy(const std::string& id, const std::string& encodedNick, bool withVersion) {
    int version = 0;
    {
        std::lock_guard lock(stateMutex);
        entryOf(id, encodedNick).bits |= kReverseBit;
        version = ++listVersion;
    }
    if (withVersion)
        notification.push(msnLine({"ADD", "0", "RL", std::to_string(version), id, encodedNick}));
    else
        notification.push(msnLine({"ADD", "0", "RL", id, encodedNick}));
}

std::string FakeMsnService::passportConnectTo() const {
    return passport->connectTo(loginHost);
}

// The protocol and client-version answers both login servers give.
void FakeMsnService::scriptNegotiation(FakeMsnServer& server) {
    // Echoes the transaction id and offers MSNP8 and CVR0, whatever protocols the client listed.
    server.on("VER", [](const MsnCommand& c) {
        return std::vector<std::string>{msnLine({"VER", c.word(1), "MSNP8", "CVR0"})};
    });
    // Echoes the transaction id; the rest is fixed, whatever version the client reports.
    server.on("CVR", [](const MsnCommand& c) {
        return std::vector<std::string>{
            msnLine({"CVR", c.word(1), "6.0.0602", "6.0.0602", "1.0.0000",
                     "http://download.microsoft.com/download/SETUP9x.EXE", "http://messenger.msn.com"})};
    });
}

void FakeMsnService::scriptDispatch() {
    scriptNegotiation(dispatch);
    // The target is account.notificationAddress when it is set, otherwise firstNotification under
    // redirectOnce, otherwise notification.
    dispatch.on("USR", [this](const MsnCommand& c) {
        const std::string ns = !account.notificationAddress.empty() ? account.notificationAddress
                               : account.redirectOnce               ? firstNotification.address()
                                                                    : notification.address();
        std::vector<std::string> r{msnLine({"XFR", c.word(1), "NS", ns, "0", "65.54.239.210:1863"})};
        // kCloseConnection comes after the XFR line, so the redirect is sent before the connection
        // ends.
        if (account.dispatchCloses)
            r.push_back(kCloseConnection);
        return r;
    });
}

void FakeMsnService::scriptNotification(FakeMsnServer& server, bool redirect) {
    scriptNegotiation(server);
    server.on("USR", [this, redirect, &server](const MsnCommand& c) -> std::vector<std::string> {
        // The first notification server always sends the client to the other one. redirectLoop
        // makes notification do the same, so the two point at each other with no end.
        if (redirect || account.redirectLoop) {
            FakeMsnServer& other = &server == &notification ? firstNotification : notification;
            return {msnLine({"XFR", c.word(1), "NS", other.address(), "0", "65.54.239.210:1863"})};
        }
        if (c.word(2) == "TWN" && c.word(3) == "I")
            return {msnLine({"USR", c.word(1), "TWN", "S", kPassportChallenge})};
        if (c.word(2) == "TWN" && c.word(3) == "S" && c.word(4) == ticket() && !account.refuseLogin) {
            std::vector<std::string> r{
                msnLine({"USR", c.word(1), "OK", account.login, account.nick, "1", "0"})};
            // The profile message follows the OK line in the same answer.
            if (account.profileMessage)
                r.push_back(profileMessage());
            return r;
        }
        // Real servers refuse and leave the connection open.
        return {msnLine({"911", c.word(1)})};
    });
    server.on("SYN", [this](const MsnCommand& c) {
        std::lock_guard lock(stateMutex);
        // A contact on no list any more is not sent.
        std::vector<const ListEntry*> listed;
        // The pointers stay valid because the lock is held for the whole answer and nothing adds
        // to lists meanwhile.
        for (const ListEntry& e : lists)
            if (e.bits != 0)
                listed.push_back(&e);
        // With the defaults the first line is "SYN tid 5 2 2", followed by GTC, BLP, PRP and one
        // LSG per group.
        std::vector<std::string> r{
            msnLine({"SYN", c.word(1), std::to_string(listVersion), std::to_string(listed.size()),
                     std::to_string(account.groups.size())}),
            msnLine({"GTC", "A"}), msnLine({"BLP", "AL"}), msnLine({"PRP", "MFN", account.nick})};
        for (const std::string& g : account.groups)
            r.push_back(msnLine(plus({"LSG"}, words(g))));
        for (const ListEntry* e : listed) {
            std::vector<std::string> w{"LST", e->id, e->nick, std::to_string(e->bits)};
            // Groups go only with a forward-list entry.
            if (e->bits & kForwardBit) {
                std::string ids;
                // The groups are joined in set order; a forward-list contact whose groups were all
                // removed gets "0".
                for (const std::string& g : forwardGroups[e->id])
                    ids += (ids.empty() ? "" : ",") + g;
                w.push_back(ids.empty() ? "0" : ids);
            }
            r.push_back(msnLine(w));
            if (account.phoneNumbers)
                r.push_back(msnLine({"BPR", "PHH", "1%20555%200100"}));
        }
        return r;
    });
    server.on("CHG", [this](const MsnCommand& c) {
        // With answerStatus off the CHG gets nothing at all: no echo, no ILN and no challenge.
        if (!account.answerStatus)
            return std::vector<std::string>{};
        // Echoes the status word and the word after it.
        std::vector<std::string> r{msnLine({"CHG", c.word(1), c.word(2), c.word(3)})};
        {
            std::lock_guard lock(stateMutex);
            // Each online line becomes an ILN that carries the CHG's transaction id.
            for (const std::string& o : online)
                r.push_back(msnLine(plus({"ILN", c.word(1)}, words(o))));
        }
        // exchange lets the challenge go out only once over both notification servers, on
        // whichever CHG comes first, and always with transaction id 0.
        if (challengePending.exchange(false))
            r.push_back(msnLine({"CHL", "0", kChallenge}));
        return r;
    });
    // Any QRY is accepted, whatever answer it carries; it is not compared with kChallengeAnswer.
    server.on("QRY", [](const MsnCommand& c) {
        return std::vector<std::string>{msnLine({"QRY", c.word(1)})};
    });
    server.on("PNG", [](const MsnCommand&) { return std::vector<std::string>{msnLine({"QNG", "50"})}; });
    server.on("XFR", [this](const MsnCommand& c) -> std::vector<std::string> {
        // n counts XFR requests from 1 over all connections of both notification servers, so
        // refusedRequests {2} refuses only the second request. The refusal is checked first, so a
        // number on both lists gets 913.
        const int n = ++switchboardRequests;
        const auto listed = [n](const std::vector<int>& requests) {
            return std::find(requests.begin(), requests.end(), n) != requests.end();
        };
        if (listed(account.refusedRequests))
            return {msnLine({"913", c.word(1)})};
        if (listed(account.unansweredRequests))
            return {};
        const std::string sb =
            !account.switchboardAddress.empty() ? account.switchboardAddress : switchboard.address();
        return {msnLine({"XFR", c.word(1), "SB", sb, "CKI", kCookie})};
    });
    server.on("ADD", [this](const MsnCommand& c) {
        // Unknown accounts are refused before the lock and change neither the lists nor the
        // version.
        const auto& unknown = account.unknownAccounts;
        if (std::find(unknown.begin(), unknown.end(), c.word(3)) != unknown.end())
            return std::vector<std::string>{msnLine({"205", c.word(1)})};
        std::lock_guard lock(stateMutex);
        // For a contact already listed, entryOf keeps the stored nick and ignores the one in this
        // ADD.
        ListEntry& entry = entryOf(c.word(3), c.word(4));
        // With the defaults, an ADD of bob to BL meets bob's AL bit (11 includes 2) and is refused
        // with 219, leaving the version as it was.
        const int bit = bitOf(c.word(2));
        // A contact is on the allow or the block list, never both (real servers refuse with 219).
        if ((bit == kAllowBit && (entry.bits & kBlockBit)) || (bit == kBlockBit && (entry.bits & kAllowBit)))
            return std::vector<std::string>{msnLine({"219", c.word(1)})};
        entry.bits |= bit;
        // Each accepted ADD raises the version by one and sends the new value.
        ++listVersion;
        std::vector<std::string> w{"ADD",     c.word(1), c.word(2), std::to_string(listVersion),
                                   c.word(3), c.word(4)};
        // For FL the group word is echoed and remembered, an empty one as group 0; the forward bit
        // is already set above.
        if (c.word(2) == "FL") {
            w.push_back(c.word(5));
            forwardGroups[c.word(3)].insert(c.word(5).empty() ? "0" : c.word(5));
        }
        return std::vector<std::string>{msnLine(w)};
    });
    // A group id takes the contact out of that group only: group 0 holds the contacts of no group
    // of their own and cannot be left (224); a group the contact is not in refuses too (225).
    server.on("REM", [this](const MsnCommand& c) {
        std::lock_guard lock(stateMutex);
        // The version goes up before the checks below, so even a refused REM raises it.
        ++listVersion;
        std::vector<std::string> w{"REM", c.word(1), c.word(2), std::to_string(listVersion), c.word(3)};
        const int bit = bitOf(c.word(2));
        // For AL, BL and RL the bit is cleared. An unknown contact gets an entry with its id as
        // nick and no bits, which SYN leaves out.
        if (bit != kForwardBit) {
            entryOf(c.word(3), c.word(3)).bits &= ~bit;
        } else {
            const auto at = forwardGroups.find(c.word(3));
            if (at == forwardGroups.end())
                return std::vector<std::string>{msnLine({"216", c.word(1)})};
            if (c.word(4) == "0")
                return std::vector<std::string>{msnLine({"224", c.word(1)})};
            // Leaving one group keeps the forward bit even when no group is left; SYN then shows
            // the contact in group 0.
            if (!c.word(4).empty()) {
                if (at->second.erase(c.word(4)) == 0)
                    return std::vector<std::string>{msnLine({"225", c.word(1)})};
                w.push_back(c.word(4));
            } else {
                // Without a group word, the contact leaves the forward list and all its groups.
                forwardGroups.erase(at);
                entryOf(c.word(3), c.word(3)).bits &= ~kForwardBit;
            }
        }
        return std::vector<std::string>{msnLine(w)};
    });
}

void FakeMsnService::scriptSwitchboard() {
    // Any USR is accepted and answered OK with the account's login and nick.
    switchboard.on("USR", [this](const MsnCommand& c) {
        return std::vector<std::string>{msnLine({"USR", c.word(1), "OK", account.login, account.nick})};
    });
    switchboard.on("CAL", [this](const MsnCommand& c) {
        // calls counts over all switchboard connections. With unansweredCalls 1, the first CAL
        // gets only RINGING and the second also gets the contact's JOI.
        std::vector<std::string> r{msnLine({"CAL", c.word(1), "RINGING", kSession})};
        if (++calls > account.unansweredCalls)
            r.push_back(msnLine({"JOI", account.contact, account.contactNick}));
        return r;
    });
    // IRO lists the one participant as 1 of 1, ahead of ANS OK.
    switchboard.on("ANS", [this](const MsnCommand& c) {
        return std::vector<std::string>{
            msnLine({"IRO", c.word(1), "1", "1", account.contact, account.contactNick}),
            msnLine({"ANS", c.word(1), "OK"})};
    });
    switchboard.on("BYE", [](const MsnCommand&) { return std::vector<std::string>{}; });
    // U asks for no answer, N for a NAK only when the message cannot be delivered; A for ACK or NAK.
    switchboard.on("MSG", [this](const MsnCommand& c) -> std::vector<std::string> {
        // U and N texts get nothing back and do not advance the text count.
        if (c.word(2) != "A")
            return {};
        // texts counts only A messages, over all connections, so textAnswers is indexed by their
        // global order from 0.
        const size_t n = texts++;
        std::vector<std::string> answer;
        // Past the end of the list the answer is an ACK.
        switch (n < account.textAnswers.size() ? account.textAnswers[n] : TextAnswer::Ack) {
        case TextAnswer::Ack:
            answer = {msnLine({"ACK", c.word(1)})};
            break;
        case TextAnswer::Nak:
            answer = {msnLine({"NAK", c.word(1)})};
            break;
        case TextAnswer::Error:
            answer = {msnLine({"282", c.word(1)})};
            break;
        case TextAnswer::Silence:
            break;
        case TextAnswer::Bye:
            answer = {msnLine({"BYE", account.contact})};
            break;
        case TextAnswer::Close:
            answer = {kCloseConnection};
            break;
        }
        // Silence leaves the answer empty, so nothing is kept or pushed for it.
        std::lock_guard lock(answersMutex);
        if (holdingAnswers) {
            for (std::string& a : answer)
                heldAnswers.emplace_back(c.connection, std::move(a));
            return {};
        }
        if (answersPushed) {
            for (const std::string& a : answer)
                switchboard.push(a, c.connection);
            return {};
        }
        return answer;
    });
}

// Turning holding on only sets the flag. Turning it off also sets answersPushed for good and
// pushes each kept answer to its own connection in arrival order, all under the lock, so a MSG
// handler running meanwhile waits and pushes after them.
void FakeMsnService::holdTextAnswers(bool on) {
    std::lock_guard lock(answersMutex);
    holdingAnswers = on;
    if (on)
        return;
    answersPushed = true;
    for (const auto& [connection, answer] : heldAnswers)
        switchboard.push(answer, connection);
    heldAnswers.clear();
}

// Counts answer lines, not texts; a Silence text adds none.
size_t FakeMsnService::heldTextAnswers() {
    std::lock_guard lock(answersMutex);
    return heldAnswers.size();
}

} // namespace kavio::test::msn
