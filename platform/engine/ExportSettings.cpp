// The own user's data, the call-acceptance policy, rates, ports and audio switches.
#include "Exports.h"

using namespace kavio::engine;

extern "C" {

// Each non-null field is written to the own account. A null pointer leaves that field as it was,
// while an empty string overwrites it with empty text.
void dwyco_set_user_data(const char* description, const char* handle, const char* email,
                         const char* real_name, const char* location, int reserved) {
    Trace("dwyco_set_user_data")
        .text("description", description)
        .text("handle", handle)
        .text("email", email)
        .text("real_name", real_name)
        .text("location", location)
        .num("reserved", reserved);
    // Without a loaded account there is nowhere to keep the fields, so the call is traced and then
    // does nothing.
    if (!eng().account)
        return;
    Account& a = eng().account->account;
    auto keep = [&a](const char* key, const char* v) {
        if (v)
            a.set(key, v);
    };
    keep("description", description);
    keep("handle", handle);
    keep("email", email);
    keep("real_name", real_name);
    keep("location", location);
}

void dwyco_set_call_accept(int max_audio, int max_audio_recv, int max_video, int audio_ok, int max_video_recv,
                           int max_pchat, const char* password, int auto_accept, int require_password,
                           int accept_other, int reserved1, int reserved2) {
    // The trace gets "(set)" for a non-empty password, an empty text for an empty one and null
    // when none was passed, so the three cases can be told apart without the password itself
    // appearing.
    Trace("dwyco_set_call_accept")
        .num("max_audio", max_audio)
        .num("max_audio_recv", max_audio_recv)
        .num("max_video", max_video)
        .num("audio_ok", audio_ok)
        .num("max_video_recv", max_video_recv)
        .num("max_pchat", max_pchat)
        .text("password", password ? (*password ? "(set)" : "") : nullptr) // never logged in clear
        .num("auto_accept", auto_accept)
        .num("require_password", require_password)
        .num("accept_other", accept_other)
        .num("reserved1", reserved1)
        .num("reserved2", reserved2);
}

void dwyco_set_rate_tweaks(int max_frame_bytes, double max_fps, int udp_buffer, int tcp_buffer, int kbps_send,
                           int kbps_recv, int reserved) {
    Trace("dwyco_set_rate_tweaks")
        .num("max_frame_bytes", max_frame_bytes)
        .real("max_fps", max_fps)
        .num("udp_buffer", udp_buffer)
        .num("tcp_buffer", tcp_buffer)
        .num("kbps_send", kbps_send)
        .num("kbps_recv", kbps_recv)
        .num("reserved", reserved);
}

void dwyco_set_zap_data(int always_server, int auto_accept, int auto_play, int use_old_timing,
                        int ignore_unknown, int too_fast, int save_sent, int reserved1, int reserved2) {
    Trace("dwyco_set_zap_data")
        .num("always_server", always_server)
        .num("auto_accept", auto_accept)
        .num("auto_play", auto_play)
        .num("use_old_timing", use_old_timing)
        .num("ignore_unknown", ignore_unknown)
        .num("too_fast", too_fast)
        .num("save_sent", save_sent)
        .num("reserved1", reserved1)
        .num("reserved2", reserved2);
    // Of these flags, only auto_accept and save_sent are kept, as booleans: any nonzero value
    // counts as on.
    eng().settings.zapAutoAccept = auto_accept != 0;
    eng().settings.saveSent = save_sent != 0;
}

void dwyco_set_net_data(int primary_port, int secondary_port, int pal_port, int nat_port, int routed_primary,
                        int routed_secondary, int routed_pal, int advertise, int reserved) {
    Trace("dwyco_set_net_data")
        .num("primary_port", primary_port)
        .num("secondary_port", secondary_port)
        .num("pal_port", pal_port)
        .num("nat_port", nat_port)
        .num("routed_primary", routed_primary)
        .num("routed_secondary", routed_secondary)
        .num("routed_pal", routed_pal)
        .num("advertise", advertise)
        .num("reserved", reserved);
    // The nine values are stored in parameter order. dwyco_get_net_data reads them back by the
    // same index, so this order must match its names and outs arrays.
    eng().settings.netData = {primary_port,     secondary_port, pal_port,  nat_port, routed_primary,
                              routed_secondary, routed_pal,     advertise, reserved};
}

void dwyco_get_net_data(int* primary_port, int* secondary_port, int* pal_port, int* nat_port,
                        int* routed_primary, int* routed_secondary, int* routed_pal, int* advertise,
                        int* reserved) {
    Trace t("dwyco_get_net_data");
    // names[i] and outs[i] pair with settings.netData[i]. The loop bound of 9 depends on all three
    // holding nine entries in the same order.
    static const char* const names[] = {"primary_port", "secondary_port", "pal_port",
                                        "nat_port",     "routed_primary", "routed_secondary",
                                        "routed_pal",   "advertise",      "reserved"};
    int* outs[] = {primary_port,     secondary_port, pal_port,  nat_port, routed_primary,
                   routed_secondary, routed_pal,     advertise, reserved};
    // For each slot, a number set under that out-name in the trace wins, else the stored value is
    // used; setInt skips null out pointers. Example: with nothing set and primary_port stored as
    // 6700, *primary_port becomes 6700.
    for (size_t i = 0; i < 9; ++i)
        setInt(outs[i], static_cast<int>(t.outNumber(names[i]).value_or(eng().settings.netData[i])));
}

void dwyco_set_moron_dork_mode(int show_all_frames) {
    Trace("dwyco_set_moron_dork_mode").num("show_all_frames", show_all_frames);
}

void dwyco_set_all_mute(int on) {
    Trace("dwyco_set_all_mute").num("on", on);
    // dwyco_get_squelched reads this switch back, reporting 1 for any nonzero value.
    eng().settings.mute = on;
}

void dwyco_set_auto_squelch(int on) {
    Trace("dwyco_set_auto_squelch").num("on", on);
}

void dwyco_set_full_duplex(int on) {
    Trace("dwyco_set_full_duplex").num("on", on);
}

void dwyco_set_old_pal_recv(int on) {
    Trace("dwyco_set_old_pal_recv").num("on", on);
}

void dwyco_set_dnd(int on) {
    Trace("dwyco_set_dnd").num("on", on);
    eng().settings.dnd = on;
}

void dwyco_set_rating(int rating) {
    Trace("dwyco_set_rating").num("rating", rating);
    eng().settings.rating = rating;
}

int dwyco_pause_all_channels(int pause) {
    Trace t("dwyco_pause_all_channels");
    t.num("pause", pause);
    // The raw value is kept here, while hold gets only whether it is nonzero.
    eng().settings.paused = pause;
    // A paused camera sends no frames, to the channels or to the own preview, so an idle host
    // showing a paused self view sleeps.
    eng().streams.hold(eng().capture.previewUi, pause != 0);
    // 1 is the engine's own answer, passed through the trace's result.
    return static_cast<int>(t.result(1));
}

int dwyco_get_audio_output_in_progress(void) {
    Trace t("dwyco_get_audio_output_in_progress");
    return static_cast<int>(t.result(0));
}

int dwyco_get_squelched(void) {
    Trace t("dwyco_get_squelched");
    // 1 while the all-mute switch from dwyco_set_all_mute is on, else 0.
    return static_cast<int>(t.result(eng().settings.mute ? 1 : 0));
}

} // extern "C"
