#pragma once
// A reader and a writer wired as the transport object wires them, over recording stand-ins.
#include "AIMReader.h"
#include "AIMWriter.h"
#include "OscarFrames.h"
#include "OscarTestSupport.h"

#include <string>
#include <vector>

namespace kavio::test {

class OscarConnection {
public:
    explicit OscarConnection(int networkId, std::string login = "123456", std::string password = "pass")
        : settings(networkId, "login", 5190, std::move(login), std::move(password), 2, 3, 1252),
          writer(settings, sink), reader(settings, &engine, sink, &network) {
        writer.setEngine(&engine);
        reader.setStreamWriter(&writer);
        reader.setEngineFactory(factory.make());
    }

    // Byte by byte, as the socket delivers them.
    void feed(const std::string& bytes) {
        for (char c : bytes) {
            reader.meByteReceived(static_cast<uint8_t>(c));
        }
    }
    void feedSnac(uint16_t family, uint16_t subtype, const std::string& body = "") {
        feed(oscar::flap(2, 0, oscar::snac(family, subtype, 0, body)));
    }
    // The engine the writer writes to now.
    RecordingEngine& current() { return factory.last ? *factory.last : engine; }
    // "family/subtype" of every channel-2 frame written to the engine, in order.
    static std::vector<std::string> snacNames(const RecordingEngine& e) {
        std::vector<std::string> out;
        for (const auto& frame : e.frames) {
            const auto flaps = oscar::splitFlaps(frame);
            if (flaps.size() == 1 && flaps[0].channel == 2) {
                const auto s = oscar::parseSnac(flaps[0].payload);
                char name[16];
                std::snprintf(name, sizeof name, "%x/%x", s->family, s->subtype);
                out.push_back(name);
            }
        }
        return out;
    }
    // The payload of the n-th frame written to the engine.
    static std::string payload(const RecordingEngine& e, size_t n) {
        return oscar::splitFlaps(e.frames.at(n)).at(0).payload;
    }

    CTransportSettings settings;
    RecordingSink sink;
    RecordingNetwork network;
    RecordingEngine engine;
    RecordingEngineFactory factory;
    CAIMWriter writer;
    CAIMReader reader;
};

} // namespace kavio::test
