#pragma once
// Where each external network's transport logs in: host and port per network, from the file
// eim.ini in the client folder. The file is created with the networks' usual login servers on
// first use, so a user can point a network at another server.
#include <filesystem>
#include <optional>
#include <string>

namespace kavio::engine {

struct EimServer {
    std::string host;
    int port = 0;
};

class EimServers {
public:
    static constexpr char kFileName[] = "eim.ini";

    // The server of a network (1 ICQ, 2 AIM, 3 MSN, 4 Yahoo); the file is written when missing.
    static std::optional<EimServer> of(const std::filesystem::path& folder, int network);
};

} // namespace kavio::engine
