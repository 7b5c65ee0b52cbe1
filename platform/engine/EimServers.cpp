/*
 * Looks up the login host and port of one external network. The network must be one of the four
 * built-in entries, or the lookup fails. The settings file in the given folder overrides the
 * built-in values key by key, and a file that cannot be read is first written with those values. A
 * host that is present but empty or too long fails the lookup instead of falling back, as does a
 * port that is not a whole number in 1..65535.
 */
#include "EimServers.h"

#include "AccountFolder.h"
#include "dwyco.h"

#include <array>
#include <charconv>

namespace kavio::engine {

namespace {

struct Default {
    int network;
    const char* key;
    const char* host;
    int port;
};

constexpr std::array<Default, 4> kDefaults{{
    {DWYCO_EIM_ICQ, "ICQ", "login.icq.com", 5190},
    {DWYCO_EIM_AIM, "AIM", "login.oscar.aol.com", 5190},
    {DWYCO_EIM_MSN, "MSN", "messenger.hotmail.com", 1863},
    {DWYCO_EIM_YAHOO, "Yahoo", "scs.msg.yahoo.com", 5050},
}};

constexpr int kMaxPort = 65535;
constexpr size_t kMaxHost = 255;

Fields defaults() {
    Fields f;
    for (const auto& d : kDefaults) {
        f[std::string(d.key) + "Host"] = d.host;
        f[std::string(d.key) + "Port"] = std::to_string(d.port);
    }
    return f;
}

} // namespace

std::optional<EimServer> EimServers::of(const std::filesystem::path& folder, int network) {
    const Default* d = nullptr;
    for (const auto& c : kDefaults)
        if (c.network == network)
            d = &c;
    if (!d)
        return std::nullopt;
    const std::filesystem::path file = folder / kFileName;
    Fields fields;
    if (auto text = readWholeFile(file)) {
        fields = parseFields(*text);
    } else {
        fields = defaults();
        writeFileAtomic(file, formatFields(fields));
    }
    EimServer s{d->host, d->port};
    // A key missing from the file keeps the built-in value for that field.
    if (auto it = fields.find(std::string(d->key) + "Host"); it != fields.end()) {
        if (it->second.empty() || it->second.size() > kMaxHost)
            return std::nullopt;
        s.host = it->second;
    }
    if (auto it = fields.find(std::string(d->key) + "Port"); it != fields.end()) {
        int port = 0;
        const auto* end = it->second.data() + it->second.size();
        auto [p, ec] = std::from_chars(it->second.data(), end, port);
        // For example, "5190x" stops parsing at x, so p differs from end and the lookup fails.
        // "-1" parses but is caught by port <= 0.
        if (ec != std::errc() || p != end || port <= 0 || port > kMaxPort)
            return std::nullopt;
        s.port = port;
    }
    return s;
}

} // namespace kavio::engine
