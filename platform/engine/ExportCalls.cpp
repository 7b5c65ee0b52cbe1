// Calls, channels and chat: registration, placing and answering calls, ending channels and
// the keyboard of private and public chat. The channels themselves are in Channels.
#include "Exports.h"
#include "Uid.h"

using namespace kavio::engine;

extern "C" {

// Each setter stores the pointer in the engine's registry and replaces any earlier one. When the
// pointer is called is decided elsewhere.
void dwyco_set_call_appearance_callback(DwycoCallAppearanceCallback cb) {
    Trace("dwyco_set_call_appearance_callback").fn("cb", cb);
    eng().cb.callAppearance = cb;
}

void dwyco_set_call_acceptance_callback(DwycoCallAcceptanceCallback cb) {
    Trace("dwyco_set_call_acceptance_callback").fn("cb", cb);
    eng().cb.callAcceptance = cb;
}

void dwyco_set_call_appearance_death_callback(DwycoCallAppearanceDeathCallback cb) {
    Trace("dwyco_set_call_appearance_death_callback").fn("cb", cb);
    eng().cb.callAppearanceDeath = cb;
}

void dwyco_set_private_chat_init_callback(DwycoPrivateChatInitCallback cb) {
    Trace("dwyco_set_private_chat_init_callback").fn("cb", cb);
    eng().cb.privateChatInit = cb;
}

void dwyco_set_public_chat_init_callback(DwycoPublicChatInitCallback cb) {
    Trace("dwyco_set_public_chat_init_callback").fn("cb", cb);
    eng().cb.publicChatInit = cb;
}

void dwyco_set_private_chat_display_callback(DwycoPrivateChatDisplayCallback cb) {
    Trace("dwyco_set_private_chat_display_callback").fn("cb", cb);
    eng().cb.privateChatDisplay = cb;
}

void dwyco_set_public_chat_display_callback(DwycoPublicChatDisplayCallback cb) {
    Trace("dwyco_set_public_chat_display_callback").fn("cb", cb);
    eng().cb.publicChatDisplay = cb;
}

void dwyco_set_video_display_callback(DwycoVideoDisplayCallback cb) {
    Trace("dwyco_set_video_display_callback").fn("cb", cb);
    eng().cb.videoDisplay = cb;
}

void dwyco_set_video_display_init_callback(DwycoVideoDisplayInitCallback cb) {
    Trace("dwyco_set_video_display_init_callback").fn("cb", cb);
    eng().cb.videoDisplayInit = cb;
}

// The destroy callback and its arg are kept per channel by the channel table, not in the global
// registry.
void dwyco_set_channel_destroy_callback(int chan_id, DwycoChannelDestroyCallback cb, void* arg) {
    Trace("dwyco_set_channel_destroy_callback").num("chan_id", chan_id).fn("cb", cb).ptr("arg", arg);
    eng().channels.setDestroyCallback(chan_id, cb, arg);
}

int dwyco_connect_all(const char** hosts, const char** uids, int count, DwycoChannelDestroyCallback dcb,
                      void* dcb_arg, DwycoCallEstablishedCallback ecb, void* ecb_arg,
                      DwycoCallStatusCallback scb, void* scb_arg, int send_video, int recv_video,
                      int send_audio, int recv_audio, int private_chat, int public_chat,
                      const char* password) {
    Trace t("dwyco_connect_all");
    t.num("count", count);
    // Only the first 64 entries are traced; the connect loop below uses the same limit, so a
    // larger count is cut to 64.
    for (int i = 0; i < count && i < 64; ++i) {
        t.text(("hosts[" + std::to_string(i) + "]").c_str(), hosts ? hosts[i] : nullptr);
        t.uid(("uids[" + std::to_string(i) + "]").c_str(), uids ? uids[i] : nullptr, 10);
    }
    t.fn("dcb", dcb).ptr("dcb_arg", dcb_arg).fn("ecb", ecb).ptr("ecb_arg", ecb_arg).fn("scb", scb);
    t.ptr("scb_arg", scb_arg).num("send_video", send_video).num("recv_video", recv_video);
    t.num("send_audio", send_audio).num("recv_audio", recv_audio).num("private_chat", private_chat);
    // The password itself is never traced, only whether a non-empty one was given.
    t.num("public_chat", public_chat).text("password", password && *password ? "(set)" : "");
    (void)send_video, (void)send_audio, (void)recv_audio;
    int first = -1;
    // No channel is made without an open account and a successful login, or when the script fails
    // the call. In those cases the result is -1.
    if (eng().account && eng().loggedIn && !t.failure()) {
        for (int i = 0; i < count && i < 64; ++i) {
            CallRequest r;
            r.host = hosts && hosts[i] ? hosts[i] : "";
            // A uid is read as exactly kUidLength bytes, so each non-null entry must hold that
            // many. A null list or entry becomes kUidLength zero bytes, and a null host becomes an
            // empty one.
            r.uid = uids && uids[i] ? std::string(uids[i], kUidLength) : std::string(kUidLength, '\0');
            r.password = password ? password : "";
            r.video = recv_video != 0;
            r.privateChat = private_chat != 0;
            r.publicChat = public_chat != 0;
            // Every request gets the same callbacks, args and password.
            r.destroyCb = dcb;
            r.destroyArg = dcb_arg;
            r.establishedCb = ecb;
            r.establishedArg = ecb_arg;
            r.statusCb = scb;
            r.statusArg = scb_arg;
            const int id = eng().channels.connect(r);
            // first keeps the first id that is not negative; a negative id is replaced by the next
            // one. For example, ids -1, 7 and 8 give 7, and a count of 0 gives -1.
            if (first < 0)
                first = id;
        }
    }
    return static_cast<int>(t.result(first));
}

// This and the channel calls below report 1 when the channel table reports success, else 0.
int dwyco_call_accept(int chan_id) {
    Trace t("dwyco_call_accept");
    t.num("chan_id", chan_id);
    return static_cast<int>(t.result(eng().channels.accept(chan_id) ? 1 : 0));
}

int dwyco_call_reject(int chan_id, int block) {
    Trace t("dwyco_call_reject");
    t.num("chan_id", chan_id).num("block", block);
    return static_cast<int>(t.result(eng().channels.reject(chan_id, block != 0) ? 1 : 0));
}

void dwyco_hangup_all_calls(void) {
    Trace("dwyco_hangup_all_calls");
    eng().channels.hangupAll();
}

int dwyco_destroy_channel(int chan_id) {
    Trace t("dwyco_destroy_channel");
    t.num("chan_id", chan_id);
    return static_cast<int>(t.result(eng().channels.destroy(chan_id) ? 1 : 0));
}

int dwyco_destroy_by_ui_id(int ui_id) {
    Trace t("dwyco_destroy_by_ui_id");
    t.num("ui_id", ui_id);
    return static_cast<int>(t.result(eng().channels.destroyByUi(ui_id) ? 1 : 0));
}

// str is traced as len bytes. The command and both args are passed unchanged to the channels'
// keyboard handler.
int dwyco_command_from_keyboard(int ui_id, int com, int arg1, int arg2, const char* str, int len) {
    Trace t("dwyco_command_from_keyboard");
    t.num("ui_id", ui_id)
        .num("com", com)
        .num("arg1", arg1)
        .num("arg2", arg2)
        .bytes("str", str, len)
        .num("len", len);
    const bool ok = eng().channels.keyboard(ui_id, com, arg1, arg2, str, len);
    return static_cast<int>(t.result(ok ? 1 : 0));
}

int dwyco_line_from_keyboard(int id, const char* line, int len) {
    Trace t("dwyco_line_from_keyboard");
    t.num("id", id).bytes("line", line, len).num("len", len);
    // A null line or a len of zero or less sends an empty line instead of failing. Otherwise
    // exactly len bytes are taken, embedded zero bytes included.
    const std::string text = line && len > 0 ? std::string(line, static_cast<size_t>(len)) : std::string();
    return static_cast<int>(t.result(eng().channels.chatLine(id, text) ? 1 : 0));
}

// Any nonzero on counts as enabled.
void dwyco_selective_chat_enable(int on) {
    Trace("dwyco_selective_chat_enable").num("on", on);
    eng().channels.setSelective(on != 0);
}

void dwyco_selective_chat_recipient_enable(const char* uid, int len_uid, int on) {
    Trace("dwyco_selective_chat_recipient_enable")
        .uid("uid", uid, len_uid)
        .num("len_uid", len_uid)
        .num("on", on);
    // When uidArg yields no uid, the call does nothing.
    if (auto id = uidArg(uid, len_uid))
        eng().channels.setRecipient(*id, on != 0);
}

void dwyco_reset_selective_chat_recipients(void) {
    Trace("dwyco_reset_selective_chat_recipients");
    eng().channels.resetRecipients();
}

} // extern "C"
