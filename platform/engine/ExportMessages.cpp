// Stored and quick messages. Every out-list is handed out (empty unless scripted) so callers
// release what they get; results are scripted (or neutral) until the message store is modelled.
#include "Exports.h"

using namespace kavio::engine;

namespace {

int listCall(Trace& t, DWYCO_LIST* list_out, int dflt) {
    if (!list_out)
        return 0;
    *list_out = listOut(t, "list_out", {});
    return static_cast<int>(t.result(dflt));
}

void logRecipients(Trace& t, const char** recipients, int count) {
    t.num("count", count);
    for (int i = 0; i < count && i < 64; ++i)
        t.uid(("recipients[" + std::to_string(i) + "]").c_str(), recipients ? recipients[i] : nullptr, 10);
}

} // namespace

extern "C" {

void dwyco_set_zap_appearance_callback(DwycoZapAppearanceCallback cb) {
    Trace("dwyco_set_zap_appearance_callback").fn("cb", cb);
    eng().cb.zapAppearance = cb;
}

int dwyco_get_unsaved_messages(DWYCO_LIST* list_out, const char* uid, int len_uid) {
    Trace t("dwyco_get_unsaved_messages");
    t.ptr("list_out", list_out).uid("uid", uid, len_uid).num("len_uid", len_uid);
    return listCall(t, list_out, 1);
}

int dwyco_get_message_bodies(DWYCO_LIST* list_out, const char* uid, int len_uid, int load_sent) {
    Trace t("dwyco_get_message_bodies");
    t.ptr("list_out", list_out).uid("uid", uid, len_uid).num("len_uid", len_uid).num("load_sent", load_sent);
    return listCall(t, list_out, 1);
}

int dwyco_get_saved_message(DWYCO_LIST* list_out, const char* uid, int len_uid, const char* msg_id) {
    Trace t("dwyco_get_saved_message");
    t.ptr("list_out", list_out).uid("uid", uid, len_uid).num("len_uid", len_uid).text("msg_id", msg_id);
    if (!list_out)
        return 0;
    // A message is found only when the script gave it; a failed call hands out no list.
    const int r = static_cast<int>(t.result(t.outList("list_out") ? 1 : 0));
    *list_out = r ? listOut(t, "list_out", {}) : nullptr;
    return r;
}

int dwyco_unsaved_message_to_body(DWYCO_LIST* body_out, const char* msg_id) {
    Trace t("dwyco_unsaved_message_to_body");
    t.ptr("body_out", body_out).text("msg_id", msg_id);
    if (!body_out)
        return 0;
    auto rows = t.outList("body_out");
    const int r = static_cast<int>(t.result(rows ? 1 : 0));
    *body_out = r ? eng().handOut(rows.value_or(dwyco_script::Rows{}), t.call()) : nullptr;
    return r;
}

DWYCO_LIST dwyco_get_body_array(DWYCO_LIST body) {
    Trace t("dwyco_get_body_array");
    t.ptr("body", static_cast<const void*>(body));
    const auto* rows = eng().lists.find(body);
    return listOut(t, "return", rows ? *rows : dwyco_script::Rows{});
}

int dwyco_is_special_message(const char* msg_id) {
    Trace t("dwyco_is_special_message");
    t.text("msg_id", msg_id);
    int kind = -1;
    if (msg_id)
        if (auto it = eng().world.palAuthMessages.find(msg_id); it != eng().world.palAuthMessages.end())
            kind = it->second.kind;
    return static_cast<int>(t.result(kind));
}

int dwyco_get_rescan_messages(void) {
    Trace t("dwyco_get_rescan_messages");
    return static_cast<int>(t.result(eng().rescanMessages ? 1 : 0));
}

void dwyco_set_rescan_messages(int on) {
    Trace("dwyco_set_rescan_messages").num("on", on);
    eng().rescanMessages = on != 0;
}

int dwyco_save_message(const char* msg_id) {
    Trace t("dwyco_save_message");
    t.text("msg_id", msg_id);
    return static_cast<int>(t.result(0));
}

int dwyco_delete_unsaved_message(const char* msg_id) {
    Trace t("dwyco_delete_unsaved_message");
    t.text("msg_id", msg_id);
    return static_cast<int>(t.result(0));
}

int dwyco_delete_saved_message(const char* uid, int len_uid, const char* msg_id) {
    Trace t("dwyco_delete_saved_message");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid).text("msg_id", msg_id);
    return static_cast<int>(t.result(0));
}

int dwyco_empty_trash(void) {
    Trace t("dwyco_empty_trash");
    return static_cast<int>(t.result(0));
}

int dwyco_fetch_server_message(const char* msg_id, DwycoServerMessageStatusCallback status_cb,
                               DwycoServerMessageProgressCallback progress_cb, void* arg) {
    Trace t("dwyco_fetch_server_message");
    t.text("msg_id", msg_id).fn("status_cb", status_cb).fn("progress_cb", progress_cb).ptr("arg", arg);
    return static_cast<int>(t.result(-1));
}

int dwyco_make_zap_composition(int reserved) {
    Trace t("dwyco_make_zap_composition");
    t.num("reserved", reserved);
    return static_cast<int>(t.result(-1));
}

int dwyco_make_special_zap_composition(int kind, const char* uid, const char* text, int len_uid) {
    Trace t("dwyco_make_special_zap_composition");
    t.num("kind", kind).uid("uid", uid, len_uid).text("text", text).num("len_uid", len_uid);
    return static_cast<int>(t.result(-1));
}

int dwyco_make_forward_zap_composition(const char* uid, int len_uid, const char* msg_id, int strip_forward) {
    Trace t("dwyco_make_forward_zap_composition");
    t.uid("uid", uid, len_uid)
        .num("len_uid", len_uid)
        .text("msg_id", msg_id)
        .num("strip_forward", strip_forward);
    return static_cast<int>(t.result(-1));
}

int dwyco_delete_zap_composition(int comp_id) {
    Trace t("dwyco_delete_zap_composition");
    t.num("comp_id", comp_id);
    return static_cast<int>(t.result(0));
}

int dwyco_flim(int comp_id) {
    Trace t("dwyco_flim");
    t.num("comp_id", comp_id);
    return static_cast<int>(t.result(0));
}

int dwyco_zap_record(int comp_id, int video, int audio, int picture, int frame_limit,
                     DwycoZapStoppedCallback cb, void* arg, int* ui_id_out) {
    Trace t("dwyco_zap_record");
    t.num("comp_id", comp_id).num("video", video).num("audio", audio).num("picture", picture);
    t.num("frame_limit", frame_limit).fn("cb", cb).ptr("arg", arg).ptr("ui_id_out", ui_id_out);
    setInt(ui_id_out, static_cast<int>(t.outNumber("ui_id_out").value_or(-1)));
    return static_cast<int>(t.result(0));
}

int dwyco_zap_play(int comp_id, DwycoZapStoppedCallback cb, void* arg, int* ui_id_out) {
    Trace t("dwyco_zap_play");
    t.num("comp_id", comp_id).fn("cb", cb).ptr("arg", arg).ptr("ui_id_out", ui_id_out);
    setInt(ui_id_out, static_cast<int>(t.outNumber("ui_id_out").value_or(-1)));
    return static_cast<int>(t.result(0));
}

int dwyco_zap_stop(int comp_id) {
    Trace t("dwyco_zap_stop");
    t.num("comp_id", comp_id);
    return static_cast<int>(t.result(0));
}

int dwyco_zap_play_preview(int id, DwycoZapStoppedCallback cb, void* arg, int* ui_id_out) {
    Trace t("dwyco_zap_play_preview");
    t.num("id", id).fn("cb", cb).ptr("arg", arg).ptr("ui_id_out", ui_id_out);
    setInt(ui_id_out, static_cast<int>(t.outNumber("ui_id_out").value_or(-1)));
    return static_cast<int>(t.result(0));
}

int dwyco_make_zap_view(DWYCO_LIST list, const char* uid, int len_uid, int unsaved) {
    Trace t("dwyco_make_zap_view");
    t.ptr("list", static_cast<const void*>(list)).uid("uid", uid, len_uid).num("len_uid", len_uid);
    t.num("unsaved", unsaved);
    return static_cast<int>(t.result(-1));
}

int dwyco_zap_play_view(int view_id, DwycoZapStoppedCallback cb, void* arg, int* ui_id_out) {
    Trace t("dwyco_zap_play_view");
    t.num("view_id", view_id).fn("cb", cb).ptr("arg", arg).ptr("ui_id_out", ui_id_out);
    setInt(ui_id_out, static_cast<int>(t.outNumber("ui_id_out").value_or(-1)));
    return static_cast<int>(t.result(0));
}

int dwyco_zap_stop_view(int view_id) {
    Trace t("dwyco_zap_stop_view");
    t.num("view_id", view_id);
    return static_cast<int>(t.result(0));
}

int dwyco_delete_zap_view(int view_id) {
    Trace t("dwyco_delete_zap_view");
    t.num("view_id", view_id);
    return static_cast<int>(t.result(0));
}

int dwyco_zap_send(int comp_id, const char** recipients, int count, const char* text,
                   DwycoMessageSendStatusCallback status_cb, void* status_arg,
                   DwycoMessageSendDetailCallback detail_cb, void* detail_arg) {
    Trace t("dwyco_zap_send");
    t.num("comp_id", comp_id);
    logRecipients(t, recipients, count);
    t.text("text", text).fn("status_cb", status_cb).ptr("status_arg", status_arg).fn("detail_cb", detail_cb);
    t.ptr("detail_arg", detail_arg);
    return static_cast<int>(t.result(0));
}

int dwyco_zap_send2(int comp_id, const char** recipients, int count, const char* text, int no_forward,
                    DwycoMessageSendStatusCallback status_cb, void* status_arg,
                    DwycoMessageSendDetailCallback detail_cb, void* detail_arg) {
    Trace t("dwyco_zap_send2");
    t.num("comp_id", comp_id);
    logRecipients(t, recipients, count);
    t.text("text", text)
        .num("no_forward", no_forward)
        .fn("status_cb", status_cb)
        .ptr("status_arg", status_arg);
    t.fn("detail_cb", detail_cb).ptr("detail_arg", detail_arg);
    return static_cast<int>(t.result(0));
}

int dwyco_zap_send_cancel(int comp_id) {
    Trace t("dwyco_zap_send_cancel");
    t.num("comp_id", comp_id);
    return static_cast<int>(t.result(0));
}

int dwyco_zap_accept(int offer_id, int always_accept) {
    Trace t("dwyco_zap_accept");
    t.num("offer_id", offer_id).num("always_accept", always_accept);
    return static_cast<int>(t.result(0));
}

int dwyco_zap_reject(int offer_id, int ignore_sender) {
    Trace t("dwyco_zap_reject");
    t.num("offer_id", offer_id).num("ignore_sender", ignore_sender);
    return static_cast<int>(t.result(0));
}

} // extern "C"
