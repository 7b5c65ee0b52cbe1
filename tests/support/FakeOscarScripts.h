#pragma once
// Scripts that make a FakeOscarServer behave as an ICQ or AIM login server or as a BOS server.
#include "FakeOscarServer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kavio::test::oscar {

// Hello, then the login reply (screen name, BOS address, cookie) on channel 4 to the login frame.
void scriptIcqLogin(FakeOscarServer& server, const std::string& bosAddress, const std::string& cookie);
// Hello, the key (17/07) to the key request, the login reply (17/03) to the digest.
void scriptAimLogin(FakeOscarServer& server, const std::string& key, const std::string& bosAddress,
                    const std::string& cookie);
// Hello, then a login reply that refuses the account (error code, no BOS address): on channel 4
// for ICQ (network id 0), as 17/03 to the digest for AIM.
void scriptLoginRefused(FakeOscarServer& server, int networkId);
// Where the optional message of the day (1/13) stands beside the versions reply (1/18) that
// answers the client's versions (1/17): real servers often leave it out.
enum class MessageOfTheDay { After, Before, Absent };
void PrintTo(MessageOfTheDay motd, std::ostream* os);

// What a client's message on channel 1 (the body of a 4/06) carries: the recipient and the text
// fragment's character set and bytes, as sent. Nothing for another channel or a body that does
// not parse.
struct SentText {
    std::string recipient;
    uint16_t charset = 0;
    std::string text;
};
std::optional<SentText> sentChannel1Text(const Snac& message);
// The text as UTF-8: UCS-2BE (charset 2) is converted (characters of the 16-bit range), other
// sets are taken as they are.
std::string readable(const SentText& sent);

// The server's answers about messages kept back, as by a server slow to answer that reads on.
// Thread-safe. While holding, the acknowledgements and errors (4/0C, 4/01) and the ICBM parameters
// (4/05) are kept, and so is every answer behind one kept, so that the answers stay in the order
// of the requests.
class HeldAnswers {
public:
    void hold();
    // Stops holding and has the server send what was kept, in order, on its next turn. Call it
    // while the client sends nothing the server answers, which would overtake what was kept.
    void release(FakeOscarServer& server);
    size_t kept() const;
    // The server's side: true when the answer is kept (an answer about a message when
    // aboutMessage).
    bool keep(const Reply& answer, bool aboutMessage);

private:
    mutable std::mutex mutex_;
    bool holding_ = false;
    std::vector<Reply> kept_;
};

// How the BOS server gives its own info (1/0F).
struct OwnInfoAnswers {
    // The request id of an answer: the request's own, or 0 in every answer, as a third-party AIM
    // server does.
    enum class Ids { Echoed, Zero };
    Ids ids = Ids::Echoed;
    // A status change (1/1E) is answered with the own info as well, as some servers do; that
    // third-party server never answers one.
    bool answersStatus = false;
    // Each own-info request is first met by an update the server sends unasked, marked as the
    // server's own (request id with the high bit set), and then answered.
    bool updateFirst = false;
};
void PrintTo(const OwnInfoAnswers& answers, std::ostream* os);

// How the BOS server answers the client's messages (4/06) and ICBM parameters requests (4/04).
struct MessageAnswers {
    // A message that asks for it (an empty TLV 3) is acknowledged (4/0C, with the message's request
    // id and cookie), as both third-party servers do; when off, the ask is ignored.
    bool acknowledges = true;
    // An ICBM parameters request is answered (4/05, its id echoed), as both do.
    bool answersIcbmParams = true;
    // Recipients the server has as not on line: a message to one is answered with an error (4/01,
    // code 4, its request id) instead, as the third-party AIM server does.
    std::vector<std::string> notOnLine;
    // What follows the server's answer to a channel-1 message (the buddy's reply, say); runs on
    // the server's thread.
    std::function<std::vector<Reply>(const SentText&)> then;
    // When given, the answers kept back while it holds.
    std::shared_ptr<HeldAnswers> held;
};
void PrintTo(const MessageAnswers& answers, std::ostream* os);

// 1/0F: the own user info (screen name, warning level, class and online-since TLVs).
std::string ownInfo(uint32_t requestId);
// The request-id bit by which a server marks a SNAC it sends unasked.
constexpr uint32_t kServerOwnRequest = 0x80000000;

// Hello, then the sign-on handshake (the own info, 1/0F, answers every 1/0E as answers says); the
// contact list (one 13/06 body per reply) answers the list check; the offline-message request is
// answered by one ICQ offline record per text and the end record; messages and ICBM parameters
// requests are answered as messages says.
void scriptBos(FakeOscarServer& server, const std::vector<std::string>& rosterReplies,
               const std::vector<std::pair<uint32_t, std::string>>& offlineMessages,
               MessageOfTheDay motd = MessageOfTheDay::After, OwnInfoAnswers answers = {},
               MessageAnswers messages = {});

// The result of a contact-list change that was done.
constexpr uint16_t kListEditDone = 0;

// Acknowledges the contact-list changes (13/08 add, 13/09 update, 13/0A delete) as a BOS server
// does: a 13/0E with the request's id and the result code that result gives for the request
// (0 done, 0x0E authorization required, others refused). Edit starts and ends get no answer.
// result runs on the server's thread.
void scriptListAcks(FakeOscarServer& server, std::function<uint16_t(const Snac& request)> result);

// SNAC payloads that a BOS server sends.

// A counted block before the data of 13/19 and 13/1C, as some servers send it: announced by
// SNAC flag 0x8000, or there without the flag.
enum class LeadingBlock { None, Flagged, Unflagged };
// 13/19 and 13/1C: another user asks for authorization (with a reason) or has added us.
std::string authorizationRequest(const std::string& from, const std::string& reason, LeadingBlock block);
std::string addedYou(const std::string& from, LeadingBlock block);
// 13/1B: the answer to our own authorization request.
std::string authorizationReply(const std::string& from, bool granted, const std::string& reason);

// One item of the server-stored list (TLVs as its data block).
std::string rosterItem(const std::string& name, uint16_t groupId, uint16_t itemId, uint16_t type,
                       const std::string& tlvs = "");
// The visibility settings item (type 4) with its TLV 0xCA.
std::string visibilityItem(uint16_t itemId, uint8_t mode);
// A contact-list reply body (13/06): version, item count, the items and the list's time stamp;
// a time stamp of 0 says that more replies follow.
std::string rosterReply(const std::vector<std::string>& items, uint32_t timestamp);
// 3/0B and 3/0C: a buddy arrives with a status word, a buddy leaves.
std::string buddyArrived(const std::string& name, uint16_t statusWord);
std::string buddyDeparted(const std::string& name);
// 3/0B with further user-info TLVs after the status.
std::string buddyArrived(const std::string& name, uint16_t statusWord,
                         const std::vector<std::string>& moreTlvs);
// 4/07 on message channel 1 (a text fragment), 2 (an ICQ rendezvous with sequence number) and
// 4 (an ICQ old-style message from uin).
// The channel-1 text is sent under the given character set (0 ASCII, 2 UCS-2BE, 3 Latin-1).
std::string channel1Message(const std::string& cookie, const std::string& from, const std::string& text,
                            uint16_t charset = 0);
std::string channel2Message(const std::string& cookie, const std::string& from, const std::string& text,
                            uint16_t sequence);
std::string channel4Message(const std::string& cookie, const std::string& from, uint32_t uin,
                            const std::string& text);

} // namespace kavio::test::oscar
