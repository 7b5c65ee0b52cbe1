/* Compiled as C: every call of dwyco.h, with trivial arguments, so the header stays plain C. */
#include "HeaderUse.h"

#include "dwyco.h"

#include <stddef.h>

static void emergency_cb(int problem, int must_exit, const char* text) {
    (void)problem;
    (void)must_exit;
    (void)text;
}

/* Each call runs once, in groups, with results dropped; the setters come before dwyco_init and
   dwyco_exit comes last, and its result is what this function returns. Every out-variable starts
   with a value, so nothing uninitialised is passed or read back. */
int kavio_engine_header_use(void) {
    /* n, rows, cols, type, len and ui are out-parameters that later calls overwrite in turn. ports
       has nine slots, but only the first eight are filled below. */
    int n = 0, rows = 0, cols = 0, type = 0, len = 0, ui = -1, ports[9];
    const char* val = NULL;
    /* Ten characters, matching the length 10 passed with uid in every call that takes it. */
    const char* uid = "0123456789";
    const char* uids[1];
    /* hosts and uids each hold one entry, matching the count 1 given to dwyco_connect_all and the
       zap send calls. */
    const char* hosts[1] = {"127.0.0.1"};
    DWYCO_LIST list = NULL;
    /* Set by assignment rather than in the array's initializer, because strict C89 only allows
       constant expressions in an automatic array's initializer and uid is a pointer variable. */
    uids[0] = uid;

    /* emergency_cb's signature has to match the callback type the header declares, or the C
       compiler warns or rejects the call. */
    dwyco_set_emergency_callback(emergency_cb);
    dwyco_set_debug_message_callback(NULL);
    dwyco_set_main_msg_window(NULL);
    dwyco_init();
    dwyco_service_channels(&n);
    (void)dwyco_service_handle();
    dwyco_handle_msg(NULL, 28, 0, 0, 0);
    dwyco_debug_dump();

    /* Getter, reads, release: list is released before it is reassigned, so no handle is dropped.
       The same pattern repeats for each list-returning call below. */
    list = dwyco_pal_get_list();
    dwyco_list_numelems(list, &rows, &cols);
    /* Row 0 with the empty column key, the key that rows holding a single value use. */
    dwyco_list_get(list, 0, "", &val, &len, &type);
    dwyco_list_release(list);

    dwyco_set_user_data("", "", "", "", "", 0);
    dwyco_set_call_accept(1, 500, 1, 1, 1, 1, "", 0, 0, 0, 0, 0);
    dwyco_set_rate_tweaks(128000, 12.0, 32768, 10000, 20, 30, 0);
    dwyco_set_zap_data(0, 0, 0, 1, 0, 0, 0, 0, 0);
    dwyco_set_net_data(1, 2, 3, 0, 4, 5, 6, 0, 0);
    /* Eight out-pointers into ports and NULL for the last one, so ports[8] is never written. */
    dwyco_get_net_data(&ports[0], &ports[1], &ports[2], &ports[3], &ports[4], &ports[5], &ports[6], &ports[7],
                       NULL);
    dwyco_set_moron_dork_mode(0);
    dwyco_set_all_mute(0);
    dwyco_set_auto_squelch(1);
    dwyco_set_full_duplex(1);
    dwyco_set_old_pal_recv(0);
    dwyco_set_dnd(0);
    /* Uses a constant from the header, which also has to be visible to C. */
    dwyco_set_rating(DWYCO_RATING_GENERAL);
    dwyco_pause_all_channels(0);
    dwyco_get_audio_output_in_progress();
    dwyco_get_squelched();

    dwyco_set_login_password("", 0);
    dwyco_database_login();
    dwyco_set_login_result_callback(NULL);
    dwyco_set_motd_callback(NULL);
    /* Both outputs are passed as NULL here, while the list tests pass a list pointer and a count. */
    dwyco_get_server_list(NULL, NULL);
    dwyco_switch_to_server(-1);
    dwyco_disconnect_server();

    dwyco_refresh_directory();
    dwyco_set_directory_sort_column(0);
    dwyco_directory_starting();
    dwyco_directory_online();
    dwyco_directory_downloading();
    dwyco_set_directory_downloaded_callback(NULL);
    dwyco_get_refresh_users();
    dwyco_set_refresh_users(0);

    dwyco_load_users();
    dwyco_get_user_list(NULL, NULL);
    /* The list from dwyco_pal_get_list was released earlier, so reusing the variable holds one
       handle at a time. */
    list = dwyco_uid_to_info(uid, 10, &n);
    dwyco_list_release(list);
    /* val and, below, len are overwritten by each out-parameter call; they are never read here. */
    dwyco_uid_to_ip(uid, 10, &n, &val);
    dwyco_get_my_uid(&val, &len);
    dwyco_delete_user(uid, 10);
    dwyco_get_profile(uid, 10, NULL, NULL);
    dwyco_set_profile("g", 1, NULL, 0, NULL, 0, NULL, NULL, NULL);
    dwyco_ignore(uid, 10);
    dwyco_unignore(uid, 10);
    dwyco_is_ignored(uid, 10);
    list = dwyco_ignore_list_get();
    dwyco_list_release(list);

    dwyco_pal_add(uid, 10);
    dwyco_pal_delete(uid, 10);
    dwyco_is_pal(uid, 10);
    dwyco_pal_relogin();
    dwyco_pal_type(uid, 10);
    dwyco_uid_status(uid, 10);
    dwyco_always_visible(uid, 10, 0);
    dwyco_never_visible(uid, 10, 0);
    dwyco_is_always_visible(uid, 10);
    dwyco_is_never_visible(uid, 10);
    dwyco_get_invisible_state();
    dwyco_set_invisible_state(0);
    dwyco_set_pal_auth_state(0, NULL, NULL);
    dwyco_set_pal_auth_callback(NULL);
    dwyco_revoke_pal_auth(uid, 10);
    dwyco_handle_pal_auth("", 0);

    dwyco_room_create("", "", NULL, NULL);
    dwyco_room_delete("", NULL, NULL);
    dwyco_room_enter("", "", NULL, NULL);

    dwyco_set_call_appearance_callback(NULL);
    dwyco_set_call_acceptance_callback(NULL);
    dwyco_set_call_appearance_death_callback(NULL);
    dwyco_set_private_chat_init_callback(NULL);
    dwyco_set_public_chat_init_callback(NULL);
    dwyco_set_private_chat_display_callback(NULL);
    dwyco_set_public_chat_display_callback(NULL);
    dwyco_set_video_display_callback(NULL);
    dwyco_set_video_display_init_callback(NULL);
    dwyco_set_channel_destroy_callback(-1, NULL, NULL);
    /* One host and one uid, with count 1, followed by the flags and the final empty string. */
    dwyco_connect_all(hosts, uids, 1, NULL, NULL, NULL, NULL, NULL, NULL, 1, 1, 1, 1, 1, 0, "");
    dwyco_call_accept(-1);
    dwyco_call_reject(-1, 0);
    dwyco_hangup_all_calls();
    dwyco_destroy_channel(-1);
    dwyco_destroy_by_ui_id(-1);
    dwyco_command_from_keyboard(-1, 'k', 97, 0, NULL, 0);
    dwyco_line_from_keyboard(-1, "", 0);
    dwyco_selective_chat_enable(0);
    dwyco_selective_chat_recipient_enable(uid, 10, 0);
    dwyco_reset_selective_chat_recipients();

    dwyco_set_zap_appearance_callback(NULL);
    dwyco_get_unsaved_messages(NULL, NULL, 1);
    dwyco_get_unsaved_messages_since(NULL, NULL);
    dwyco_get_message_bodies(NULL, uid, 10, 1);
    dwyco_get_saved_message(NULL, uid, 10, "");
    dwyco_unsaved_message_to_body(NULL, "");
    list = dwyco_get_body_array(NULL);
    dwyco_list_release(list);
    dwyco_is_special_message("");
    dwyco_get_rescan_messages();
    dwyco_set_rescan_messages(0);
    dwyco_save_message("");
    dwyco_delete_unsaved_message("");
    dwyco_delete_saved_message(uid, 10, "");
    dwyco_empty_trash();
    dwyco_fetch_server_message("", NULL, NULL, NULL);
    dwyco_make_zap_composition(0);
    dwyco_make_special_zap_composition(2, NULL, NULL, 0);
    dwyco_make_forward_zap_composition(NULL, 0, "", 1);
    dwyco_delete_zap_composition(-1);
    dwyco_flim(-1);
    /* ui starts at -1 and is reused by every call that reports an id through it. */
    dwyco_zap_record(-1, 0, 0, 1, -1, NULL, NULL, &ui);
    dwyco_zap_play(-1, NULL, NULL, &ui);
    dwyco_zap_stop(-1);
    dwyco_zap_play_preview(-1, NULL, NULL, &ui);
    dwyco_make_zap_view(NULL, NULL, 0, 1);
    dwyco_zap_play_view(-1, NULL, NULL, &ui);
    dwyco_zap_stop_view(-1);
    dwyco_delete_zap_view(-1);
    /* Both send variants are called; dwyco_zap_send2 takes one more int than dwyco_zap_send. */
    dwyco_zap_send(-1, uids, 1, "", NULL, NULL, NULL, NULL);
    dwyco_zap_send2(-1, uids, 1, "", 0, NULL, NULL, NULL, NULL);
    dwyco_zap_send_cancel(-1);
    dwyco_zap_accept(-1, 0);
    dwyco_zap_reject(-1, 0);

    list = dwyco_get_vfw_drivers();
    dwyco_list_release(list);
    dwyco_change_driver(0);
    dwyco_start_vfw(0, NULL, NULL);
    dwyco_shutdown_vfw();
    dwyco_set_external_video(0);
    dwyco_set_video_input("", 0, 0, 1, 0, 0, 0);
    dwyco_is_capturing_video();
    dwyco_vfw_format();
    dwyco_vfw_source();
    dwyco_preview_on(NULL);
    dwyco_preview_off();
    dwyco_enable_video_capture_preview(0, &ui);

    dwyco_setup_autoupdate("kavio5", "cdcdll.dll", 0, 0);
    dwyco_set_autoupdate_status_callback(NULL);
    dwyco_start_autoupdate_download(NULL, NULL, NULL);
    dwyco_abort_autoupdate_download();
    dwyco_force_autoupdate_check();

    /* Every dwyco_eim_* call uses the same header constant. */
    dwyco_eim_set_acct_info(DWYCO_EIM_ICQ, "", "");
    dwyco_eim_start(DWYCO_EIM_ICQ, NULL);
    dwyco_eim_stop(DWYCO_EIM_ICQ);
    dwyco_eim_state(DWYCO_EIM_ICQ, &val);
    dwyco_eim_pal_add(DWYCO_EIM_ICQ, "", 0, "", 0);

    /* Channels are serviced a second time, with the same out-count, just before the unsaved-writes
       check and exit. */
    dwyco_service_channels(&n);
    dwyco_get_unsaved_writes(NULL, 1);
    return dwyco_exit();
}
