/*
 * Scripts fake OSCAR servers for tests. The login scripts hand out a BOS address and cookie or
 * refuse. The BOS script answers the sign-on, own-info, message, roster and offline-message
 * requests. The remaining functions build the SNAC bodies that tests push to clients: buddy
 * arrivals, messages on channels 1, 2 and 4, and roster and authorization items. HeldAnswers lets
 * a test keep message answers back and release them in order, and sentChannel1Text with readable
 * decode what a client sent on channel 1, for checks or for a MessageAnswers::then callback. The
 * handlers capture their arguments by value, so they outlive the calls that register them.
 */
#include "FakeOscarScripts.h"

#include <algorithm>
#include <atomic>

namespace kavio::test::oscar {

namespace {

// Every script here sends this on connect: a channel 1 packet that holds the 32-bit value 1.
Reply hello() {
    return {1, u32(1)};
}

// TLV 1 carries the name, 5 the BOS address and 6 the cookie.
std::string loginReply(const std::string& bosAddress, const std::string& cookie) {
    return tlv(1, "screenname") + tlv(5, bosAddress) + tlv(6, cookie);
}

// The record is a 32-bit little-endian number, the record type, a two-byte word and the data,
// wrapped in TLV 1 behind the record's own little-endian length. The end record, with one data
// byte, is 9 bytes long, so its TLV holds u16le(9) and then those 9 bytes.
std::string metaRecord(uint16_t recordType, const std::string& data) {
    const std::string record = u32le(123456) + u16le(recordType) + u16(2) + data;
    return snac(0x15, 0x03, 0, tlv(1, u16le(static_cast<uint16_t>(record.size())) + record));
}

} // namespace

// Any channel 1 packet gets the login reply on channel 4; there is no SNAC exchange and no
// password check.
void scriptIcqLogin(FakeOscarServer& server, const std::string& bosAddress, const std::string& cookie) {
    server.onConnect({hello()});
    server.onChannel(1, [=](const Flap&) { return std::vector<Reply>{{4, loginReply(bosAddress, cookie)}}; });
}

// A key request gets the key behind its 16-bit length, and 0x17/0x02 gets the BOS address and
// cookie whatever the request carries.
void scriptAimLogin(FakeOscarServer& server, const std::string& key, const std::string& bosAddress,
                    const std::string& cookie) {
    server.onConnect({hello()});
    server.onSnac(0x17, 0x06, [=](const Flap&) {
        return std::vector<Reply>{{2, snac(0x17, 0x07, 0, u16(static_cast<uint16_t>(key.size())) + key)}};
    });
    server.onSnac(0x17, 0x02, [=](const Flap&) {
        return std::vector<Reply>{{2, snac(0x17, 0x03, 0, loginReply(bosAddress, cookie))}};
    });
}

// Network id 0 refuses as scriptIcqLogin would answer, on channel 4 after the client's channel 1
// packet. Any other id first hands out a key, then refuses the 0x17/0x02 request.
void scriptLoginRefused(FakeOscarServer& server, int networkId) {
    // Error 5: wrong password.
    const std::string refusal = tlv(1, "screenname") + tlv(4, "http://refused.invalid/") + tlv(8, u16(5));
    server.onConnect({hello()});
    if (networkId == 0) {
        server.onChannel(1, [=](const Flap&) { return std::vector<Reply>{{4, refusal}}; });
        return;
    }
    server.onSnac(0x17, 0x06, [](const Flap&) {
        // The length word 4 matches the four key characters that follow.
        return std::vector<Reply>{{2, snac(0x17, 0x07, 0, u16(4) + "4711")}};
    });
    server.onSnac(0x17, 0x02, [=](const Flap&) {
        return std::vector<Reply>{{2, snac(0x17, 0x03, 0, refusal)}};
    });
}

// gtest calls this to print a test parameter. The names are indexed by the enum's value, so their
// order must follow the enumerators' order.
void PrintTo(MessageOfTheDay motd, std::ostream* os) {
    static const char* const kNames[] = {"message of the day after the versions", "message of the day first",
                                         "no message of the day"};
    *os << kNames[static_cast<int>(motd)];
}

void HeldAnswers::hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = true;
}

// The kept answers are swapped out under the lock and pushed after it. With kept_ empty again,
// keep() stops keeping answers that are not about messages.
void HeldAnswers::release(FakeOscarServer& server) {
    std::vector<Reply> kept;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
        kept.swap(kept_);
    }
    server.push(std::move(kept));
}

size_t HeldAnswers::kept() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_.size();
}

// Keeps a message answer while holding, and any answer while something is already kept, so a later
// own-info answer cannot overtake a held message answer. For example, while held, an ICBM
// parameter answer is kept; an own-info answer that follows is kept behind it, and release pushes
// both in that order. A true return tells the caller not to send.
bool HeldAnswers::keep(const Reply& answer, bool aboutMessage) {
    std::lock_guard<std::mutex> lock(mutex_);
    if ((holding_ && aboutMessage) || !kept_.empty()) {
        kept_.push_back(answer);
        return true;
    }
    return false;
}

void PrintTo(const OwnInfoAnswers& answers, std::ostream* os) {
    *os << (answers.ids == OwnInfoAnswers::Ids::Echoed ? "ids echoed" : "ids 0")
        << (answers.answersStatus ? ", status changes answered" : "")
        << (answers.updateFirst ? ", an update of its own first" : "");
}

void PrintTo(const MessageAnswers& answers, std::ostream* os) {
    *os << (answers.acknowledges ? "acknowledged" : "not acknowledged")
        << (answers.answersIcbmParams ? ", ICBM parameters answered" : "")
        << (answers.notOnLine.empty() ? "" : ", some recipients not on line");
}

// The name with its length byte, a zero word, then the count 2 for the two TLVs that follow. The
// request id goes into the SNAC header and is 0 for an answer that does not echo one.
std::string ownInfo(uint32_t requestId) {
    const std::string name = "screenname";
    const std::string info = u8(static_cast<uint8_t>(name.size())) + name + u16(0) + u16(2) +
                             tlv(0x01, u16(0x0050)) + tlv(0x03, u32(0x4A3B2C1D));
    return snac(0x01, 0x0F, requestId, info);
}

// The client's channel 1 packet gets the 0x01/0x03 family list, and 0x01/0x17 gets the versions
// with the message of the day placed as motd says. 0x01/0x06 gets a 0x01/0x07 of one zero word,
// and the own-info, ICBM, roster and offline-message requests are handled below.
void scriptBos(FakeOscarServer& server, const std::vector<std::string>& rosterReplies,
               const std::vector<std::pair<uint32_t, std::string>>& offlineMessages, MessageOfTheDay motd,
               OwnInfoAnswers answers, MessageAnswers messages) {
    server.onConnect({hello()});
    server.onChannel(1, [](const Flap&) {
        return std::vector<Reply>{
            {2, snac(0x01, 0x03, 0, u16(0x01) + u16(0x13) + u16(0x02) + u16(0x03) + u16(0x04))}};
    });
    // Before puts the message first and Absent leaves it out; After leaves the switch for the
    // order after it.
    server.onSnac(0x01, 0x17, [motd](const Flap&) {
        // The versions of the families the client named, as a real server acknowledges them.
        const Reply versions{2, snac(0x01, 0x18, 0,
                                     u16(0x01) + u16(4) + u16(0x13) + u16(5) + u16(0x02) + u16(1) +
                                         u16(0x03) + u16(1) + u16(0x04) + u16(1))};
        const Reply message{2, snac(0x01, 0x13, 0, u16(4) + tlv(0x0B, "Welcome"))};
        switch (motd) {
        case MessageOfTheDay::Before:
            return std::vector<Reply>{message, versions};
        case MessageOfTheDay::Absent:
            return std::vector<Reply>{versions};
        case MessageOfTheDay::After:
            break;
        }
        return std::vector<Reply>{versions, message};
    });
    server.onSnac(0x01, 0x06, [](const Flap&) {
        return std::vector<Reply>{{2, snac(0x01, 0x07, 0, u16(0))}};
    });
    // The own user info, at the sign-on and whenever a client asks again.
    const auto answerId = [ids = answers.ids](const Flap& f) {
        // Echoed mode answers with the request's id; the other mode and an unparsable SNAC give 0.
        const auto request = parseSnac(f.payload);
        return ids == OwnInfoAnswers::Ids::Echoed && request ? request->requestId : 0;
    };
    // An answer, unless kept back behind the messages' answers.
    const auto answered = [held = messages.held](std::vector<Reply>& out, Reply answer, bool aboutMessage) {
        // Without a HeldAnswers every answer goes out at once.
        if (!held || !held->keep(answer, aboutMessage)) {
            out.push_back(std::move(answer));
        }
    };
    // The counter is shared by pointer across copies of the lambda, so successive requests number
    // their unasked updates 1, 2 and so on, ORed with kServerOwnRequest.
    auto updates = std::make_shared<std::atomic<uint32_t>>(0);
    server.onSnac(0x01, 0x0E, [=](const Flap& f) {
        std::vector<Reply> out;
        // The unasked update goes straight into the reply ahead of the answer and is never kept.
        if (answers.updateFirst) {
            out.push_back({2, ownInfo(kServerOwnRequest | ++*updates)});
        }
        answered(out, {2, ownInfo(answerId(f))}, false);
        return out;
    });
    // Without answersStatus no 0x01/0x1E handler is registered at all.
    if (answers.answersStatus) {
        server.onSnac(0x01, 0x1E, [=](const Flap& f) {
            std::vector<Reply> out;
            answered(out, {2, ownInfo(answerId(f))}, false);
            return out;
        });
    }
    server.onSnac(0x04, 0x04, [=](const Flap& f) {
        std::vector<Reply> out;
        const auto request = parseSnac(f.payload);
        // The parameters answer echoes the request id and counts as about messages, so holding can
        // keep it.
        if (messages.answersIcbmParams && request) {
            // Channel 5 at most, flags, largest message, warning levels, minimum interval.
            const std::string params = u16(5) + u32(3) + u16(512) + u16(999) + u16(999) + u32(1000);
            answered(out, {2, snac(0x04, 0x05, request->requestId, params)}, true);
        }
        return out;
    });
    server.onSnac(0x04, 0x06, [=](const Flap& f) {
        std::vector<Reply> out;
        const auto request = parseSnac(f.payload);
        const std::string body = request ? request->body : "";
        // Cookie, channel, recipient, then the TLVs.
        if (body.size() < 11 || body.size() < 11 + static_cast<uint8_t>(body[10])) {
            return out;
        }
        // The head is the 8-byte cookie, the 2-byte channel, the length byte at offset 10 and the
        // name. Recipient "bob" gives a 14-byte head, and the TLVs are parsed from byte 14 on.
        const std::string head = body.substr(0, 11 + static_cast<uint8_t>(body[10]));
        const std::string recipient = head.substr(11);
        const auto tlvs = parseTlvs(body.substr(head.size()));
        // A TLV of type 3 is what marks the message as asking for an acknowledgement.
        const bool asked =
            tlvs && std::any_of(tlvs->begin(), tlvs->end(), [](const Tlv& t) { return t.type == 3; });
        const auto& away = messages.notOnLine;
        // A listed recipient gets error 0x04/0x01 with code 4 and never an acknowledgement.
        // Otherwise the acknowledgement 0x04/0x0C echoes the head.
        if (std::find(away.begin(), away.end(), recipient) != away.end()) {
            answered(out, {2, snac(0x04, 0x01, request->requestId, u16(4))}, true);
        } else if (asked && messages.acknowledges) {
            answered(out, {2, snac(0x04, 0x0C, request->requestId, head)}, true);
        }
        // then runs only for channel 1 texts that sentChannel1Text can read, and its replies
        // follow any answer without ever being kept.
        const auto sent = sentChannel1Text(*request);
        if (messages.then && sent) {
            for (Reply& r : messages.then(*sent)) {
                out.push_back(std::move(r));
            }
        }
        return out;
    });
    server.onSnac(0x13, 0x05, [=](const Flap&) {
        std::vector<Reply> out;
        // Each body becomes its own 0x13/0x06 with id 0; an empty list sends no reply.
        for (const std::string& body : rosterReplies) {
            out.push_back({2, snac(0x13, 0x06, 0, body)});
        }
        return out;
    });
    server.onSnac(0x15, 0x02, [=](const Flap& f) {
        std::vector<Reply> out;
        const auto request = parseSnac(f.payload);
        // Record type 0x003C (little-endian) asks for the messages; the delete needs no answer.
        if (!request || request->body.size() < 12 || request->body.substr(10, 2) != u16le(0x003C)) {
            return out;
        }
        // Each message is a 0x41 record: the sender, fixed fields, then the text with a length
        // that counts its closing zero, so "hi" goes out as length 3 and "hi\0".
        for (const auto& [sender, text] : offlineMessages) {
            out.push_back({2, metaRecord(0x41, u32le(sender) + u16le(2026) + bytes("0C 0E 06 00 01 00") +
                                                   u16le(static_cast<uint16_t>(text.size() + 1)) + text +
                                                   std::string(1, '\0'))});
        }
        // The 0x42 record ends the list and is sent even with no offline messages.
        out.push_back({2, metaRecord(0x42, u8(0))});
        return out;
    });
}

void scriptListAcks(FakeOscarServer& server, std::function<uint16_t(const Snac& request)> result) {
    // Registers one handler per subtype; result chooses the status word for each request, and the
    // reply echoes its id.
    for (const uint16_t subtype : {0x08, 0x09, 0x0A}) {
        server.onSnac(0x13, subtype, [result](const Flap& f) {
            const auto request = parseSnac(f.payload);
            if (!request) {
                return std::vector<Reply>{};
            }
            // One result per item; each request of the client holds one.
            return std::vector<Reply>{{2, snac(0x13, 0x0E, request->requestId, u16(result(*request)))}};
        });
    }
}

namespace {

std::string requesterSnac(uint16_t subtype, const std::string& from, const std::string& rest,
                          LeadingBlock leading) {
    // The data is the sender behind a length byte, then rest. With a leading block, TLV 1 holding
    // 2 goes first behind its 16-bit length, and Flagged also passes 0x8000 as snac's last
    // argument.
    const std::string data = u8(static_cast<uint8_t>(from.size())) + from + rest;
    if (leading == LeadingBlock::None) {
        return snac(0x13, subtype, 0, data);
    }
    const std::string block = tlv(1, u16(2));
    return snac(0x13, subtype, 0, u16(static_cast<uint16_t>(block.size())) + block + data,
                leading == LeadingBlock::Flagged ? 0x8000 : 0);
}

} // namespace

std::string authorizationRequest(const std::string& from, const std::string& reason, LeadingBlock block) {
    // The reason has a 16-bit length in front and a zero word after it.
    return requesterSnac(0x19, from, u16(static_cast<uint16_t>(reason.size())) + reason + u16(0), block);
}

std::string addedYou(const std::string& from, LeadingBlock block) {
    // No data follows the sender's name.
    return requesterSnac(0x1C, from, "", block);
}

std::string authorizationReply(const std::string& from, bool granted, const std::string& reason) {
    // The granted byte is 1 or 0, and the reason follows behind a 16-bit length.
    return snac(0x13, 0x1B, 0,
                u8(static_cast<uint8_t>(from.size())) + from + u8(granted ? 1 : 0) +
                    u16(static_cast<uint16_t>(reason.size())) + reason);
}

std::string rosterItem(const std::string& name, uint16_t groupId, uint16_t itemId, uint16_t type,
                       const std::string& tlvs) {
    // The name behind a 16-bit length, then group id, item id, type and the TLVs behind their
    // 16-bit total length. visibilityItem, for example, gives an empty name, group 0, type 4 and
    // one TLV 0xCA holding the mode byte.
    return u16(static_cast<uint16_t>(name.size())) + name + u16(groupId) + u16(itemId) + u16(type) +
           u16(static_cast<uint16_t>(tlvs.size())) + tlvs;
}

std::string visibilityItem(uint16_t itemId, uint8_t mode) {
    return rosterItem("", 0, itemId, 4, tlv(0xCA, u8(mode)));
}

std::string rosterReply(const std::vector<std::string>& items, uint32_t timestamp) {
    // A zero byte, the 16-bit item count, the items and then the 32-bit timestamp. The items are
    // only appended, so each must already be built by rosterItem.
    std::string body = u8(0) + u16(static_cast<uint16_t>(items.size()));
    for (const std::string& item : items) {
        body += item;
    }
    return body + u32(timestamp);
}

namespace {

// Cookie, message channel, sender and its user info (class and status only).
std::string messageHead(const std::string& cookie, uint16_t channel, const std::string& from) {
    // The cookie is cut or padded with zero bytes to 8: "abc" becomes "abc" and five zeros, and a
    // 10-byte cookie loses its last two bytes.
    return cookie.substr(0, 8) + std::string(8 - std::min<size_t>(8, cookie.size()), '\0') + u16(channel) +
           u8(static_cast<uint8_t>(from.size())) + from + u16(0) + u16(2) + tlv(1, u16(0x50)) +
           tlv(6, u32(0));
}

} // namespace

// TLV 6 is a zero word followed by statusWord; the count word 2 matches the two TLVs.
std::string buddyArrived(const std::string& name, uint16_t statusWord) {
    return snac(0x03, 0x0B, 0,
                u8(static_cast<uint8_t>(name.size())) + name + u16(0) + u16(2) + tlv(1, u16(0x50)) +
                    tlv(6, u16(0) + u16(statusWord)));
}

std::string buddyArrived(const std::string& name, uint16_t statusWord,
                         const std::vector<std::string>& moreTlvs) {
    // The count is 2 plus one per extra string, so each element of moreTlvs must be exactly one
    // TLV.
    std::string tlvs = tlv(1, u16(0x50)) + tlv(6, u16(0) + u16(statusWord));
    for (const std::string& more : moreTlvs) {
        tlvs += more;
    }
    return snac(0x03, 0x0B, 0,
                u8(static_cast<uint8_t>(name.size())) + name + u16(0) +
                    u16(static_cast<uint16_t>(2 + moreTlvs.size())) + tlvs);
}

std::string buddyDeparted(const std::string& name) {
    // The name is followed by a zero word and a TLV count of 0.
    return snac(0x03, 0x0C, 0, u8(static_cast<uint8_t>(name.size())) + name + u16(0) + u16(0));
}

std::string channel1Message(const std::string& cookie, const std::string& from, const std::string& text,
                            uint16_t charset) {
    // A one-byte fragment of id 5 comes first, then fragment 1, whose length counts the charset
    // and subset words plus the text: "hi" gives length 6. sentChannel1Text reads the same layout.
    const std::string fragments = u8(5) + u8(1) + u16(1) + u8(1) + u8(1) + u8(1) +
                                  u16(static_cast<uint16_t>(text.size() + 4)) + u16(charset) + u16(0) + text;
    return snac(0x04, 0x07, 0, messageHead(cookie, 1, from) + tlv(2, fragments));
}

// The relay text's length counts its closing zero, and sequence appears twice, little-endian. The
// rendezvous TLV then takes the first 8 cookie bytes, serverRelay, TLV 0x0A, an empty TLV 0x0F and
// TLV 0x2711 holding the relay block.
std::string channel2Message(const std::string& cookie, const std::string& from, const std::string& text,
                            uint16_t sequence) {
    // The ICQ server-relay block: its header, then the message with its zero-terminated text.
    const std::string relay = u16le(27) + u16le(8) + std::string(16, '\0') + u16(0) + u32(3) + u8(0) +
                              u16le(sequence) + u16le(14) + u16le(sequence) + std::string(12, '\0') + u8(1) +
                              u8(0) + u16le(0) + u16le(1) + u16le(static_cast<uint16_t>(text.size() + 1)) +
                              text + std::string(1, '\0') + u32(0) + u32(0xFFFFFF00);
    const std::string serverRelay = bytes("09 46 13 49 4C 7F 11 D1 82 22 44 45 53 54 00 00");
    const std::string rendezvous =
        u16(0) + cookie.substr(0, 8) + serverRelay + tlv(0x0A, u16(1)) + tlv(0x0F, "") + tlv(0x2711, relay);
    return snac(0x04, 0x07, 0, messageHead(cookie, 2, from) + tlv(5, rendezvous));
}

std::string channel4Message(const std::string& cookie, const std::string& from, uint32_t uin,
                            const std::string& text) {
    // The sender number is little-endian, and the text's length counts its closing zero.
    const std::string body = u32le(uin) + u8(1) + u8(0) + u16le(static_cast<uint16_t>(text.size() + 1)) +
                             text + std::string(1, '\0');
    return snac(0x04, 0x07, 0, messageHead(cookie, 4, from) + tlv(5, body));
}

std::optional<SentText> sentChannel1Text(const Snac& message) {
    const std::string& b = message.body;
    auto be16 = [](const std::string& s, size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) << 8 | static_cast<uint8_t>(s[at + 1]));
    };
    // Only a 0x04/0x06 whose channel word at bytes 8 and 9 is 1 qualifies; bodies too short for
    // the head are rejected before any read.
    if (message.family != 0x04 || message.subtype != 0x06 || b.size() < 11 || be16(b, 8) != 1) {
        return std::nullopt;
    }
    const size_t nameLength = static_cast<uint8_t>(b[10]);
    if (b.size() < 11 + nameLength) {
        return std::nullopt;
    }
    const auto tlvs = parseTlvs(b.substr(11 + nameLength));
    if (!tlvs) {
        return std::nullopt;
    }
    for (const Tlv& t : *tlvs) {
        if (t.type != 2) {
            continue;
        }
        // Fragments: id, version, length, data; the text fragment (id 1) holds the character
        // set, the subset and the text.
        for (size_t at = 0; at + 4 <= t.value.size();) {
            // Each fragment is a 4-byte header and its data, and one that runs past the TLV ends
            // the search with nothing. With channel1Message's layout and "hi", the one-byte
            // fragment ends at 5, the text fragment's charset is read at 9 and the text from 13.
            const size_t length = be16(t.value, at + 2);
            if (at + 4 + length > t.value.size()) {
                return std::nullopt;
            }
            if (static_cast<uint8_t>(t.value[at]) == 1 && length >= 4) {
                return SentText{b.substr(11, nameLength), be16(t.value, at + 4),
                                t.value.substr(at + 8, length - 4)};
            }
            at += 4 + length;
        }
    }
    return std::nullopt;
}

// Charset 2 text is read as big-endian 16-bit units, each written as one to three bytes of UTF-8,
// so 0x00E9 becomes 0xC3 0xA9. Other charsets come back unchanged, and an odd last byte is
// dropped.
std::string readable(const SentText& sent) {
    if (sent.charset != 2)
        return sent.text;
    std::string out;
    for (size_t i = 0; i + 1 < sent.text.size(); i += 2) {
        const unsigned c =
            static_cast<unsigned char>(sent.text[i]) << 8 | static_cast<unsigned char>(sent.text[i + 1]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace kavio::test::oscar
