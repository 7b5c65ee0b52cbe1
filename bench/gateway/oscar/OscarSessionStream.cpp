/*
 * Builds a synthetic stream of server-to-client OSCAR frames for the benchmarks. SessionRecorder
 * first writes two roster replies, then appends randomly chosen frames until the target size is
 * reached: arrivals, departures, channel 1 and 2 messages, typing notices and acknowledgements. It
 * counts each kind into the returned OscarSessionStream, so a reader's results can be checked
 * against it. A fixed mt19937 seed makes every call with the same network id and size return the
 * same bytes. Network id 0 selects numeric buddy names and the richer user info, and any other id
 * selects named buddies.
 */
#include "OscarSessionStream.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- a small big-endian encoder ----

std::string u8(uint8_t v) {
    return std::string(1, static_cast<char>(v));
}

// Most significant byte first: u16(0x1234) yields the bytes 0x12 0x34, while u16le below yields
// 0x34 0x12.
std::string u16(uint16_t v) {
    return u8(static_cast<uint8_t>(v >> 8)) + u8(static_cast<uint8_t>(v));
}

std::string u32(uint32_t v) {
    return u16(static_cast<uint16_t>(v >> 16)) + u16(static_cast<uint16_t>(v));
}

std::string u16le(uint16_t v) {
    return u8(static_cast<uint8_t>(v)) + u8(static_cast<uint8_t>(v >> 8));
}

// The length is cast to 16 bits, so values longer than 65535 bytes would get a wrapped length.
// Example: tlv(0x0F, "") is 00 0F 00 00.
std::string tlv(uint16_t type, const std::string& value) {
    return u16(type) + u16(static_cast<uint16_t>(value.size())) + value;
}

// Produces a 10-byte header (family, subtype, zero flags, request id) followed by the body.
std::string snac(uint16_t family, uint16_t subtype, uint32_t requestId, const std::string& body) {
    return u16(family) + u16(subtype) + u16(0) + u32(requestId) + body;
}

// ---- the session ----

constexpr int kBuddies = 150;
// The 150 buddies are spread over the 6 groups: buddy b goes to group b % 6 + 1, which gives 25
// per group.
constexpr int kGroups = 6;
const char* const kGroupNames[kGroups] = {"Friends", "Family",     "Co-Workers",
                                          "School",  "Chess Club", "Others"};

// text() indexes this table through std::size, so words can be added without changing a count.
const char* const kWords[] = {"hi",    "there", "how",  "are", "you", "today",  "meeting",  "at",   "noon",
                              "see",   "the",   "link", "ok",  "lol", "sure",   "tomorrow", "call", "me",
                              "later", "&amp;", "&lt;", "3",   "?",   "thanks", "bye"};

// A 16-byte capability block of the kind clients announce; only the tail varies here.
std::string capability(uint8_t tag) {
    // Returns 16 bytes, and only the first word depends on tag.
    return u32(0x09461340 + tag) + u32(0x4C7F11D1) + u32(0x82224445) + u32(0x53540000);
}

class SessionRecorder {
public:
    // The constant seed keeps every recorded stream identical from run to run.
    explicit SessionRecorder(int networkId) : icq_(networkId == 0), random_(20240611u) {}

    // The roster always comes first. The loop checks the size only between frames, so the stream
    // can overshoot targetBytes by one frame. The pick thresholds give 33% arrivals, 15%
    // departures, 15% channel 1, 8% channel 2, 21% typing and 8% acknowledgements. out_ is moved
    // out, so record is meant to be called once per recorder.
    OscarSessionStream record(size_t targetBytes) {
        roster();
        while (out_.bytes.size() < targetBytes) {
            const int pick = static_cast<int>(random_() % 100);
            if (pick < 33) {
                arrival();
            } else if (pick < 48) {
                departure();
            } else if (pick < 63) {
                channel1Message();
            } else if (pick < 71) {
                channel2Message();
            } else if (pick < 92) {
                typing();
            } else {
                serverAck();
            }
        }
        return std::move(out_);
    }

private:
    // Draws a value in 0 .. n-1 by modulo, so n must be positive.
    int below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

    std::string buddy(int i) const {
        // Buddy 2 becomes "1015839" when numeric, or "Buddy 2x" when named. The roster and every
        // later frame use this same mapping, so names match.
        return icq_ ? std::to_string(1000001 + i * 7919) : "Buddy " + std::to_string(i) + "x";
    }
    std::string anyBuddy() { return buddy(below(kBuddies)); }

    std::string cookie() {
        // Draws two 32-bit values, which gives 8 random bytes.
        return u32(static_cast<uint32_t>(random_())) + u32(static_cast<uint32_t>(random_()));
    }

    std::string text() {
        std::string t;
        // In one case out of four the text has 2 to 61 words (below(60) yields 0..59); otherwise
        // it has 2 to 15 words.
        const int words = 2 + below(below(4) == 0 ? 60 : 14);
        for (int i = 0; i < words; ++i) {
            if (i > 0) {
                t += ' ';
            }
            t += kWords[below(static_cast<int>(std::size(kWords)))];
        }
        return t;
    }

    void frame(uint16_t family, uint16_t subtype, const std::string& body) {
        // The request id is masked to 31 bits. sequence_ is a uint16_t, so it wraps after 0xFFFF.
        // Every frame, including the roster replies, increments out_.frames.
        const std::string payload =
            snac(family, subtype, static_cast<uint32_t>(random_() & 0x7FFFFFFF), body);
        out_.bytes +=
            u8(0x2A) + u8(2) + u16(sequence_++) + u16(static_cast<uint16_t>(payload.size())) + payload;
        ++out_.frames;
    }

    // Name, warning level, TLV count and the user-info TLVs every notice and message carries.
    std::string userInfo(const std::string& name, const std::string& tlvs, uint16_t count) {
        // The name length is a single byte, followed by a warning level of 0.
        return u8(static_cast<uint8_t>(name.size())) + name + u16(0) + u16(count) + tlvs;
    }

    static std::string rosterItem(const std::string& name, uint16_t group, uint16_t id, uint16_t type,
                                  const std::string& tlvs) {
        // Writes the name length and name, the group id, the item id, the type, then the TLV
        // block's length and bytes.
        return u16(static_cast<uint16_t>(name.size())) + name + u16(group) + u16(id) + u16(type) +
               u16(static_cast<uint16_t>(tlvs.size())) + tlvs;
    }

    // Two replies: the first says more follow (time 0), the second ends the list.
    void roster() {
        // The first reply holds the root item (empty name, group 0, listing group ids 1 to 6),
        // groups 1 to 3 and their 75 buddies, which makes 79 items. The second reply holds groups
        // 4 to 6, their 75 buddies and one type-4 item, also 79 items. Only the 6 named groups and
        // 150 buddies are counted in rosterGroups and rosterBuddies.
        std::string groupIds;
        for (int g = 0; g < kGroups; ++g) {
            groupIds += u16(static_cast<uint16_t>(g + 1));
        }
        std::string items[2];
        int counts[2] = {0, 0};
        items[0] = rosterItem("", 0, 0, 1, tlv(0xC8, groupIds));
        counts[0] = 1;
        for (int g = 0; g < kGroups; ++g) {
            const int half = g < kGroups / 2 ? 0 : 1;
            const uint16_t group = static_cast<uint16_t>(g + 1);
            items[half] += rosterItem(kGroupNames[g], group, 0, 1, tlv(0xC8, ""));
            ++counts[half];
            ++out_.rosterGroups;
            for (int b = g; b < kBuddies; b += kGroups) {
                std::string tlvs = tlv(0x0131, "Nick of " + std::to_string(b));
                // Buddies 0, 5, 10 and so on (30 of the 150) carry an extra empty 0x0066 TLV.
                if (b % 5 == 0) {
                    tlvs += tlv(0x0066, "");
                }
                items[half] += rosterItem(buddy(b), group, static_cast<uint16_t>(0x100 + b), 0, tlvs);
                ++counts[half];
                ++out_.rosterBuddies;
            }
        }
        items[1] += rosterItem("", 0, 0x0BAD, 4, tlv(0xCA, u8(4)) + tlv(0xCB, u32(0xFFFFFFFF)));
        ++counts[1];
        frame(0x13, 0x06, u8(0) + u16(static_cast<uint16_t>(counts[0])) + items[0] + u32(0));
        frame(0x13, 0x06, u8(0) + u16(static_cast<uint16_t>(counts[1])) + items[1] + u32(0x3DFC5381));
    }

    void arrival() {
        const std::string name = anyBuddy();
        std::string tlvs;
        uint16_t count = 0;
        // count must equal the number of TLVs in tlvs, because userInfo writes it ahead of them.
        // The numeric-name branch adds 7 TLVs and the other branch adds 5.
        auto add = [&](uint16_t type, const std::string& value) {
            tlvs += tlv(type, value);
            ++count;
        };
        std::string capabilities;
        // Each arrival carries 2 to 6 capability blocks.
        for (int c = 0, n = 2 + below(5); c < n; ++c) {
            capabilities += capability(static_cast<uint8_t>(below(40)));
        }
        if (icq_) {
            static const uint32_t kStatus[] = {0x0000, 0x0001, 0x0005, 0x0011, 0x0020};
            add(0x01, u16(0x0050));
            add(0x0C, u32(0xC0A80000 + static_cast<uint32_t>(below(250))) + u16(0) +
                          u16(static_cast<uint16_t>(1024 + below(30000))) + u8(4) + u16(8) +
                          cookie().substr(0, 4) + u32(0x50) + u32(3) + u32(0x3DFC0000) + u32(0x3DFC0001) +
                          u32(0x3DFC0002) + u16(0));
            add(0x0A, u32(0x59000000 + static_cast<uint32_t>(below(1 << 20))));
            add(0x06, u32(0x10000000 | kStatus[below(5)]));
            add(0x0D, capabilities);
            add(0x0F, u32(static_cast<uint32_t>(below(100000))));
            add(0x03, u32(0x3DFC5000 + static_cast<uint32_t>(below(5000))));
        } else {
            add(0x01, u16(0x0010));
            add(0x0F, u32(static_cast<uint32_t>(below(100000))));
            add(0x03, u32(0x3DFC5000 + static_cast<uint32_t>(below(5000))));
            add(0x0D, capabilities);
            add(0x1D, u16(1) + u8(0x01) + u8(16) + cookie() + cookie());
        }
        frame(0x03, 0x0B, userInfo(name, tlvs, count));
        ++out_.arrivals;
    }

    void departure() {
        // A departure carries just one TLV, and its count says so.
        frame(0x03, 0x0C, userInfo(anyBuddy(), tlv(0x01, u16(icq_ ? 0x0050 : 0x0010)), 1));
        ++out_.departures;
    }

    std::string messageHead(uint16_t channel, const std::string& name) {
        const std::string info =
            tlv(0x01, u16(0x0050)) + tlv(0x06, u32(0)) + tlv(0x0F, u32(300)) + tlv(0x03, u32(0x3DFC5381));
        // Writes an 8-byte cookie and the channel, then user info declaring its 4 TLVs.
        return cookie() + u16(channel) + userInfo(name, info, 4);
    }

    void channel1Message() {
        std::string t = text();
        // Named-buddy messages are always wrapped in HTML, and numeric-name messages one time in
        // three.
        if (!icq_ || below(3) == 0) {
            t = "<HTML><BODY BGCOLOR=\"#ffffff\"><FONT LANG=\"0\">" + t + "</FONT></BODY></HTML>";
        }
        // The 16-bit length covers the four zero bytes before the text as well as the text itself.
        const std::string fragments = u8(5) + u8(1) + u16(1) + u8(1) + u8(1) + u8(1) +
                                      u16(static_cast<uint16_t>(t.size() + 4)) + u32(0) + t;
        frame(0x04, 0x07, messageHead(1, anyBuddy()) + tlv(0x02, fragments) + tlv(0x16, u32(0x3DFC5400)));
        ++out_.messages;
    }

    void channel2Message() {
        const std::string t = text();
        // Fields here are little-endian through u16le. The text length counts the NUL byte
        // appended after the text.
        const std::string ext = u16le(27) + std::string(27, '\0') + u16le(14) +
                                u16le(static_cast<uint16_t>(0xFFFF - below(100))) + std::string(12, '\0') +
                                u8(1) + u8(0) + u16le(0) + u16le(1) +
                                u16le(static_cast<uint16_t>(t.size() + 1)) + t + std::string(1, '\0') +
                                u32(0) + u32(0xFFFFFF00);
        const std::string rendezvous =
            u16(0) + cookie() + capability(0x49) + tlv(0x0A, u16(1)) + tlv(0x0F, "") + tlv(0x2711, ext);
        frame(0x04, 0x07, messageHead(2, anyBuddy()) + tlv(0x05, rendezvous) + tlv(0x03, ""));
        ++out_.messages;
    }

    // Typing notices and acknowledgements touch no counter except frames, so a reader is checked
    // on them only through the frame total.
    void typing() {
        const std::string name = anyBuddy();
        frame(0x04, 0x14,
              cookie() + u16(1) + u8(static_cast<uint8_t>(name.size())) + name +
                  u16(static_cast<uint16_t>(below(3))));
    }

    void serverAck() {
        const std::string name = anyBuddy();
        frame(0x04, 0x0C, cookie() + u16(1) + u8(static_cast<uint8_t>(name.size())) + name);
    }

    bool icq_;
    std::mt19937 random_;
    // Sequence numbers start here and rise by one per frame, roster replies included.
    uint16_t sequence_ = 0x1234;
    OscarSessionStream out_;
};

} // namespace

// A fresh recorder is built on each call, so equal arguments always yield equal streams.
OscarSessionStream recordSession(int networkId, size_t targetBytes) {
    return SessionRecorder(networkId).record(targetBytes);
}
