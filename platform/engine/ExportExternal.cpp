// External networks: the account of each network is kept in memory (its password too, never
// logged nor written); starting and stopping report through the status callback given to
// dwyco_eim_start at the next service step. Pals added on a network are kept as pals with a
// user record that names their network.
#include "Exports.h"
#include "Uid.h"

#include <cctype>
#include <functional>

using namespace kavio::engine;

namespace {

bool validNetwork(int network) {
    return network >= DWYCO_EIM_ICQ && network <= DWYCO_EIM_YAHOO;
}

void report(int network, DwycoEimStatusCallback cb, const std::string& text, int status) {
    eng().queue.forService([network, cb, text, status] {
        if (!cb)
            return;
        Trace::callback("eim_status", reinterpret_cast<const void*>(cb))
            .num("network", network)
            .text("text", text.c_str())
            .num("status", status);
        cb(network, text.c_str(), status);
    });
}

// A pal of an external network gets a user id of its own: a marker byte, the network and
// eight bytes of the screen name's hash.
std::string externalUid(int network, const std::string& screenName) {
    std::string lower;
    for (char c : screenName)
        if (c != ' ')
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    unsigned long long h = 1469598103934665603ULL; // FNV-1a
    for (unsigned char c : lower)
        h = (h ^ c) * 1099511628211ULL;
    std::string uid{'\xE1', static_cast<char>(network)};
    for (int i = 0; i < 8; ++i)
        uid += static_cast<char>((h >> (8 * i)) & 0xFF);
    return uid;
}

const char* networkWord(int network) {
    switch (network) {
    case DWYCO_EIM_ICQ:
        return "ICQ";
    case DWYCO_EIM_AIM:
        return "AIM";
    case DWYCO_EIM_MSN:
        return "MSN";
    default:
        return "Yahoo";
    }
}

} // namespace

extern "C" {

void dwyco_eim_set_acct_info(int network, const char* name, const char* password) {
    // The password never goes to the log.
    Trace("dwyco_eim_set_acct_info")
        .num("network", network)
        .text("name", name)
        .text("password", password && *password ? "(set)" : "");
    if (!validNetwork(network))
        return;
    ExternalNetwork& n = eng().networks[network];
    n.name = name ? name : "";
    n.password = password ? password : "";
}

int dwyco_eim_start(int network, DwycoEimStatusCallback cb) {
    Trace t("dwyco_eim_start");
    t.num("network", network).fn("cb", cb);
    if (!validNetwork(network) || !eng().account)
        return static_cast<int>(t.result(0));
    ExternalNetwork& n = eng().networks[network];
    n.cb = cb;
    if (n.name.empty() || t.failure()) {
        n.running = false;
        report(network, cb, "Login failed", 0);
        return static_cast<int>(t.result(1));
    }
    n.running = true;
    eng().refreshUsers = true;
    report(network, cb, "Online", 1);
    return static_cast<int>(t.result(1));
}

int dwyco_eim_stop(int network) {
    Trace t("dwyco_eim_stop");
    t.num("network", network);
    auto it = eng().networks.find(network);
    if (it == eng().networks.end() || !it->second.running)
        return static_cast<int>(t.result(0));
    it->second.running = false;
    eng().refreshUsers = true;
    report(network, it->second.cb, "Offline", 0);
    return static_cast<int>(t.result(1));
}

void dwyco_eim_pal_add(int network, const char* screen_name, int len_screen_name, const char* nick,
                       int len_nick) {
    Trace("dwyco_eim_pal_add")
        .num("network", network)
        .bytes("screen_name", screen_name, len_screen_name)
        .num("len_screen_name", len_screen_name)
        .bytes("nick", nick, len_nick)
        .num("len_nick", len_nick);
    if (!validNetwork(network) || !eng().account || !screen_name || len_screen_name <= 0)
        return;
    const std::string screen(screen_name, static_cast<size_t>(len_screen_name));
    const std::string name = nick && len_nick > 0 ? std::string(nick, static_cast<size_t>(len_nick)) : screen;
    const std::string uid = externalUid(network, screen);
    AccountState& a = *eng().account;
    a.users.update(uid, {{"name", name},
                         {"location", networkWord(network)},
                         {"description", screen},
                         {"network", std::to_string(network)}});
    a.pals.add(uid);
    eng().refreshUsers = true;
}

} // extern "C"
