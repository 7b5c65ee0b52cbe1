// External networks. Logged with scripted (or neutral) results until they are modelled.
#include "Exports.h"

using namespace kavio::engine;

extern "C" {

void dwyco_eim_set_acct_info(int network, const char* name, const char* password) {
    // The password never goes to the log.
    Trace("dwyco_eim_set_acct_info")
        .num("network", network)
        .text("name", name)
        .text("password", password && *password ? "(set)" : "");
}

int dwyco_eim_start(int network, DwycoEimStatusCallback cb) {
    Trace t("dwyco_eim_start");
    t.num("network", network).fn("cb", cb);
    return static_cast<int>(t.result(0));
}

int dwyco_eim_stop(int network) {
    Trace t("dwyco_eim_stop");
    t.num("network", network);
    return static_cast<int>(t.result(0));
}

void dwyco_eim_pal_add(int network, const char* screen_name, int len_screen_name, const char* nick,
                       int len_nick) {
    Trace("dwyco_eim_pal_add")
        .num("network", network)
        .bytes("screen_name", screen_name, len_screen_name)
        .num("len_screen_name", len_screen_name)
        .bytes("nick", nick, len_nick)
        .num("len_nick", len_nick);
}

} // extern "C"
