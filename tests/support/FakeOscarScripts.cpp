#include "FakeOscarScripts.h"

namespace kavio::test::oscar {

namespace {

Reply hello() {
    return {1, u32(1)};
}

std::string loginReply(const std::string& bosAddress, const std::string& cookie) {
    return tlv(1, "screenname") + tlv(5, bosAddress) + tlv(6, cookie);
}

std::string metaRecord(uint16_t recordType, const std::string& data) {
    const std::string record = u32le(123456) + u16le(recordType) + u16(2) + data;
    return snac(0x15, 0x03, 0, tlv(1, u16le(static_cast<uint16_t>(record.size())) + record));
}

} // namespace

void scriptIcqLogin(FakeOscarServer& server, const std::string& bosAddress, const std::string& cookie) {
    server.onConnect({hello()});
    server.onChannel(1, [=](const Flap&) { return std::vector<Reply>{{4, loginReply(bosAddress, cookie)}}; });
}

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

void scriptBos(FakeOscarServer& server, const std::vector<std::string>& rosterReplies,
               const std::vector<std::pair<uint32_t, std::string>>& offlineMessages) {
    server.onConnect({hello()});
    server.onChannel(1, [](const Flap&) {
        return std::vector<Reply>{
            {2, snac(0x01, 0x03, 0, u16(0x01) + u16(0x13) + u16(0x02) + u16(0x03) + u16(0x04))}};
    });
    server.onSnac(0x01, 0x17, [](const Flap&) {
        return std::vector<Reply>{{2, snac(0x01, 0x18, 0, u16(0x01) + u16(3))},
                                  {2, snac(0x01, 0x13, 0, u16(4))}};
    });
    server.onSnac(0x01, 0x06, [](const Flap&) {
        return std::vector<Reply>{{2, snac(0x01, 0x07, 0, u16(0))}};
    });
    server.onSnac(0x13, 0x05, [=](const Flap&) {
        std::vector<Reply> out;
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
        for (const auto& [sender, text] : offlineMessages) {
            out.push_back({2, metaRecord(0x41, u32le(sender) + u16le(2026) + bytes("0C 0E 06 00 01 00") +
                                                   u16le(static_cast<uint16_t>(text.size() + 1)) + text +
                                                   std::string(1, '\0'))});
        }
        out.push_back({2, metaRecord(0x42, u8(0))});
        return out;
    });
}

} // namespace kavio::test::oscar
