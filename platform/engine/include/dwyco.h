/* The conferencing engine's C interface (libcdcdll.so).
 *
 * Conventions:
 * - A user id is 10 bytes, passed as a pointer and its length (`const char* uid, int len_uid`).
 * - Channel, ui, composition, view and offer ids are ints; -1 means none. Stored messages have
 *   text ids.
 * - Many results are lists (DWYCO_LIST): read them with dwyco_list_numelems and dwyco_list_get by
 *   row and text column key ("000", or a sub-column such as "001004"; "" is a row's single value)
 *   and give every list back with dwyco_list_release exactly once. A list handed to a callback
 *   belongs to the callback's receiver.
 * - Callbacks run only on the thread that drives the engine, inside dwyco_service_channels or
 *   dwyco_handle_msg. A callback may call back into the engine.
 * - Texts are UTF-8 and zero-terminated unless a length is given with them.
 */
#ifndef DWYCO_H
#define DWYCO_H

#include <stdint.h>

#if defined(__GNUC__)
#define DWYCO_API __attribute__((visibility("default")))
#else
#define DWYCO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dwyco_list_s* DWYCO_LIST;
/* A window of the host program, as the host's window layer names it. */
typedef void* DWYCO_WINDOW;

/* Types of list values. */
#define DWYCO_TYPE_NIL 0
#define DWYCO_TYPE_INT 1 /* a number, given as its decimal text */
#define DWYCO_TYPE_STRING 2
#define DWYCO_TYPE_VECTOR 3

/* Ratings of dwyco_set_rating. */
#define DWYCO_RATING_ADULT 0
#define DWYCO_RATING_GENERAL 1

/* Problems of the emergency callback. An account file that could not be written (the text says
 * which, where and why) is kept by the engine and written once the folder takes it again; told
 * once until everything kept is on disk. */
#define DWYCO_PROBLEM_NOT_SAVED 2

/* External networks. */
#define DWYCO_EIM_ICQ 1
#define DWYCO_EIM_AIM 2
#define DWYCO_EIM_MSN 3
#define DWYCO_EIM_YAHOO 4

/* An external network's state: off; signed on; started and not signed on (connecting, or waiting
 * to try again after a failed or lost connection). */
#define DWYCO_EIM_STATE_OFF 0
#define DWYCO_EIM_STATE_ON 1
#define DWYCO_EIM_STATE_TRYING 2

/* ---- Callback types ---------------------------------------------------------------------- */

typedef void (*DwycoEmergencyCallback)(int problem, int must_exit, const char* text);
typedef void (*DwycoDebugMessageCallback)(int status, const char* text);
typedef void (*DwycoLoginResultCallback)(const char* text, int result); /* result 1 ok, 0 failed */
typedef void (*DwycoMotdCallback)(int id, const char* text, int flags);
/* The receiver owns the list. */
typedef void (*DwycoDirectoryDownloadedCallback)(DWYCO_LIST list);
/* A command's outcome: command name ("create_room", ...), the caller's argument, success, reason. */
typedef void (*DwycoCommandCallback)(const char* cmd, void* arg, int success, const char* failed_reason);

/* pixels: rows of B,G,R bytes, depth bytes per pixel, the first row the picture's bottom line. */
typedef void (*DwycoVideoDisplayCallback)(int ui_id, void* pixels, int cols, int rows, int depth);
typedef void (*DwycoVideoDisplayInitCallback)(int chan_id, int ui_id);

typedef void (*DwycoCallAppearanceCallback)(int chan_id, const char* name, const char* location,
                                            const char* uid, int len_uid);
typedef int (*DwycoCallAppearanceDeathCallback)(int chan_id);
typedef void (*DwycoCallAcceptanceCallback)(int chan_id, const char* name, const char* location,
                                            const char* uid, int len_uid);
typedef int (*DwycoChannelDestroyCallback)(int chan_id, void* arg);
typedef void (*DwycoCallEstablishedCallback)(int chan_id, void* arg, const char* uid, int len_uid);
typedef void (*DwycoCallStatusCallback)(int chan_id, const char* text, int percent, void* arg);
typedef void (*DwycoPrivateChatInitCallback)(int chan_id, int ui_id, const char* text);
/* One keyboard command of the peer: its letter as the first character of com, then three
   numbers and a text with its length. */
typedef int (*DwycoPrivateChatDisplayCallback)(int ui_id, const char* com, int arg1, int arg2,
                                               const char* str, int len);
typedef int (*DwycoPublicChatInitCallback)(int ui_id);
typedef int (*DwycoPublicChatDisplayCallback)(const char* name, const char* text);

typedef void (*DwycoZapAppearanceCallback)(int offer_id, const char* name, int size, const char* uid,
                                           int len_uid);
typedef void (*DwycoZapStoppedCallback)(int id, void* arg);
typedef void (*DwycoMessageSendStatusCallback)(int comp_id, int code, void* arg);
typedef void (*DwycoMessageSendDetailCallback)(int comp_id, const char* text, int percent, void* arg);
typedef void (*DwycoServerMessageStatusCallback)(int id, int status, const char* msg_id, void* arg);
typedef void (*DwycoServerMessageProgressCallback)(int id, const char* text, int percent, void* arg);

typedef void (*DwycoPalAuthCallback)(const char* uid, int len_uid, int kind); /* kind 1: asks for it */
/* result 1 when found; s1 rating, s2 profile text, s3 extra text; filename holds the picture
   (empty when none); arg is the caller's argument. */
typedef void (*DwycoProfileCallback)(int result, const char* reason, const char* s1, int len_s1,
                                     const char* s2, int len_s2, const char* s3, int len_s3,
                                     const char* filename, const char* uid, int len_uid, void* arg);

typedef void (*DwycoAutoUpdateStatusCallback)(int status, const char* text);
typedef void (*DwycoAutoUpdateProgressCallback)(void* arg, const char* text, int percent);
typedef void (*DwycoAutoUpdateDoneCallback)(int result);
/* status: the network's state (DWYCO_EIM_STATE_*) after what text tells. */
typedef void (*DwycoEimStatusCallback)(int network, const char* text, int status);

/* ---- Start and loop ------------------------------------------------------------------------
 * init starts the engine with the account kept in the client folder (a new account the first
 * time); exit ends it. service_channels runs one step of the engine: due callbacks fire here,
 * and *pending is set to the amount of work still waiting (0: nothing, the host may sleep).
 * handle_msg gives the engine each message of the host's queue.
 * get_unsaved_writes says what of the account the folder refused and the engine still keeps,
 * first making every kept write again when retry_first is not 0 (as exit makes them once more
 * before it drops them). It returns the number of files still waiting; *list_out (when not null)
 * gets one row per kind: "000" what (as the notice names it), "001" the folder, "002" why (an
 * errno, decimal text), "003" the number of such files. */
DWYCO_API int dwyco_init(void);
DWYCO_API int dwyco_exit(void);
DWYCO_API int dwyco_get_unsaved_writes(DWYCO_LIST* list_out, int retry_first);
DWYCO_API void dwyco_set_main_msg_window(DWYCO_WINDOW window);
DWYCO_API void dwyco_service_channels(int* pending);
/* A file descriptor that becomes readable when the service step has something due (the next
 * video frame, an external network's sockets), so the host can sleep until then; -1 before init. */
DWYCO_API int dwyco_service_handle(void);
DWYCO_API int dwyco_handle_msg(const void* msg, int msg_size, unsigned int message, uintptr_t wparam,
                               intptr_t lparam);
DWYCO_API void dwyco_set_emergency_callback(DwycoEmergencyCallback cb);
DWYCO_API void dwyco_set_debug_message_callback(DwycoDebugMessageCallback cb);
DWYCO_API void dwyco_debug_dump(void);

/* ---- Lists ---------------------------------------------------------------------------------
 * get returns non-zero when the row has the column; val then points at the value (valid until
 * the list is released), len is its true length and type one of DWYCO_TYPE_*. */
DWYCO_API int dwyco_list_numelems(DWYCO_LIST list, int* rows, int* cols);
DWYCO_API int dwyco_list_get(DWYCO_LIST list, int row, const char* col, const char** val, int* len,
                             int* type);
DWYCO_API int dwyco_list_release(DWYCO_LIST list);

/* ---- Engine settings -----------------------------------------------------------------------
 * The own user's data, the call-acceptance policy, rates, quick-message policy, ports and
 * audio switches. Flags are 1 or 0. */
DWYCO_API void dwyco_set_user_data(const char* description, const char* handle, const char* email,
                                   const char* real_name, const char* location, int reserved);
DWYCO_API void dwyco_set_call_accept(int max_audio, int max_audio_recv, int max_video, int audio_ok,
                                     int max_video_recv, int max_pchat, const char* password, int auto_accept,
                                     int require_password, int accept_other, int reserved1, int reserved2);
DWYCO_API void dwyco_set_rate_tweaks(int max_frame_bytes, double max_fps, int udp_buffer, int tcp_buffer,
                                     int kbps_send, int kbps_recv, int reserved);
DWYCO_API void dwyco_set_zap_data(int always_server, int auto_accept, int auto_play, int use_old_timing,
                                  int ignore_unknown, int too_fast, int save_sent, int reserved1,
                                  int reserved2);
DWYCO_API void dwyco_set_net_data(int primary_port, int secondary_port, int pal_port, int nat_port,
                                  int routed_primary, int routed_secondary, int routed_pal, int advertise,
                                  int reserved);
DWYCO_API void dwyco_get_net_data(int* primary_port, int* secondary_port, int* pal_port, int* nat_port,
                                  int* routed_primary, int* routed_secondary, int* routed_pal, int* advertise,
                                  int* reserved);
DWYCO_API void dwyco_set_moron_dork_mode(int show_all_frames);
DWYCO_API void dwyco_set_all_mute(int on);
DWYCO_API void dwyco_set_auto_squelch(int on);
DWYCO_API void dwyco_set_full_duplex(int on);
DWYCO_API void dwyco_set_old_pal_recv(int on);
DWYCO_API void dwyco_set_dnd(int on);
DWYCO_API void dwyco_set_rating(int rating);
DWYCO_API int dwyco_pause_all_channels(int pause);
DWYCO_API int dwyco_get_audio_output_in_progress(void);
DWYCO_API int dwyco_get_squelched(void);

/* ---- Login and servers ---------------------------------------------------------------------
 * The login outcome arrives through the login result callback. Server list rows: "000" address,
 * "001" description, "003" rating ("a" or "g"), "004" name, "005" caption. */
DWYCO_API void dwyco_set_login_password(const char* password, int len_password);
DWYCO_API int dwyco_database_login(void);
DWYCO_API void dwyco_set_login_result_callback(DwycoLoginResultCallback cb);
DWYCO_API void dwyco_set_motd_callback(DwycoMotdCallback cb);
DWYCO_API int dwyco_get_server_list(DWYCO_LIST* list_out, int* num_out);
DWYCO_API int dwyco_switch_to_server(int index);
DWYCO_API int dwyco_disconnect_server(void);

/* ---- Directory -----------------------------------------------------------------------------
 * The directory of the server the user is on arrives through the directory-downloaded callback.
 * Rows: "000" host ("0.0.0.0:0" for a room), "001004" uid (or room id), "001001" name, "001010"
 * location, "001002" comment, "001014" "t" for a moderator, "001003000" audio, "001003001" camera,
 * "001003003" audio receive (decimal texts), "001012" profile (nil when none).
 * get_refresh_users is non-zero while the pal states changed since the last set_refresh_users(0). */
DWYCO_API int dwyco_refresh_directory(void);
DWYCO_API void dwyco_set_directory_sort_column(int column);
DWYCO_API int dwyco_directory_starting(void);
DWYCO_API int dwyco_directory_online(void);
DWYCO_API int dwyco_directory_downloading(void);
DWYCO_API void dwyco_set_directory_downloaded_callback(DwycoDirectoryDownloadedCallback cb);
DWYCO_API int dwyco_get_refresh_users(void);
DWYCO_API void dwyco_set_refresh_users(int on);

/* ---- Users, profiles and ignore list -------------------------------------------------------
 * Users on record are those the account exchanged messages with; user list rows: "000" uid as
 * hex text, "001000" uid, "001001" name, "001006" description, "001007" location.
 * uid_to_info gives one row ("000" name, "001" location, "002" description), none and
 * *cant_resolve = 1 for an unknown user. uid_to_ip's address stays valid until the next call.
 * Ignore list rows hold the uid as their single value (column ""). */
DWYCO_API int dwyco_load_users(void);
DWYCO_API int dwyco_get_user_list(DWYCO_LIST* list_out, int* num_out);
DWYCO_API DWYCO_LIST dwyco_uid_to_info(const char* uid, int len_uid, int* cant_resolve);
DWYCO_API int dwyco_uid_to_ip(const char* uid, int len_uid, int* can_do_direct, const char** ip_out);
DWYCO_API void dwyco_get_my_uid(const char** uid_out, int* len_out);
DWYCO_API int dwyco_delete_user(const char* uid, int len_uid);
DWYCO_API int dwyco_get_profile(const char* uid, int len_uid, DwycoProfileCallback cb, void* arg);
/* The outcome arrives through cb with the command "set_profile". */
DWYCO_API int dwyco_set_profile(const char* rating, int len_rating, const char* picture_file,
                                int len_picture_file, const char* extra, int len_extra, const char* profile,
                                DwycoCommandCallback cb, void* arg);
DWYCO_API void dwyco_ignore(const char* uid, int len_uid);
DWYCO_API void dwyco_unignore(const char* uid, int len_uid);
DWYCO_API int dwyco_is_ignored(const char* uid, int len_uid);
DWYCO_API DWYCO_LIST dwyco_ignore_list_get(void);

/* ---- Pals, authorisation and visibility ----------------------------------------------------
 * Pal list rows hold the uid as their single value. uid_status: odd while online (3: online
 * and away). pal_type: 0 own network, else the external network in the low 7 bits.
 * handle_pal_auth answers the authorisation message msg_id (add 1 grants). */
DWYCO_API void dwyco_pal_add(const char* uid, int len_uid);
DWYCO_API void dwyco_pal_delete(const char* uid, int len_uid);
DWYCO_API int dwyco_is_pal(const char* uid, int len_uid);
DWYCO_API DWYCO_LIST dwyco_pal_get_list(void);
DWYCO_API void dwyco_pal_relogin(void);
DWYCO_API int dwyco_pal_type(const char* uid, int len_uid);
DWYCO_API int dwyco_uid_status(const char* uid, int len_uid);
DWYCO_API void dwyco_always_visible(const char* uid, int len_uid, int on);
DWYCO_API void dwyco_never_visible(const char* uid, int len_uid, int on);
DWYCO_API int dwyco_is_always_visible(const char* uid, int len_uid);
DWYCO_API int dwyco_is_never_visible(const char* uid, int len_uid);
DWYCO_API int dwyco_get_invisible_state(void);
DWYCO_API int dwyco_set_invisible_state(int invisible);
DWYCO_API int dwyco_set_pal_auth_state(int required, DwycoCommandCallback cb, void* arg);
DWYCO_API void dwyco_set_pal_auth_callback(DwycoPalAuthCallback cb);
DWYCO_API int dwyco_revoke_pal_auth(const char* uid, int len_uid);
DWYCO_API int dwyco_handle_pal_auth(const char* msg_id, int add);

/* ---- Rooms ---------------------------------------------------------------------------------
 * Outcomes arrive through cb with the commands "create_room", "delete_room", "enter_room". */
DWYCO_API void dwyco_room_create(const char* name, const char* password, DwycoCommandCallback cb, void* arg);
DWYCO_API void dwyco_room_delete(const char* room_id, DwycoCommandCallback cb, void* arg);
DWYCO_API void dwyco_room_enter(const char* room_id, const char* password, DwycoCommandCallback cb,
                                void* arg);

/* ---- Calls and chat ------------------------------------------------------------------------
 * connect_all places calls to count targets (addresses and 10-byte uids); the outcome arrives
 * through the established, status and destroy callbacks with their arguments. */
DWYCO_API void dwyco_set_call_appearance_callback(DwycoCallAppearanceCallback cb);
DWYCO_API void dwyco_set_call_acceptance_callback(DwycoCallAcceptanceCallback cb);
DWYCO_API void dwyco_set_call_appearance_death_callback(DwycoCallAppearanceDeathCallback cb);
DWYCO_API void dwyco_set_private_chat_init_callback(DwycoPrivateChatInitCallback cb);
DWYCO_API void dwyco_set_public_chat_init_callback(DwycoPublicChatInitCallback cb);
DWYCO_API void dwyco_set_private_chat_display_callback(DwycoPrivateChatDisplayCallback cb);
DWYCO_API void dwyco_set_public_chat_display_callback(DwycoPublicChatDisplayCallback cb);
DWYCO_API void dwyco_set_video_display_callback(DwycoVideoDisplayCallback cb);
DWYCO_API void dwyco_set_video_display_init_callback(DwycoVideoDisplayInitCallback cb);
DWYCO_API void dwyco_set_channel_destroy_callback(int chan_id, DwycoChannelDestroyCallback cb, void* arg);
DWYCO_API int dwyco_connect_all(const char** hosts, const char** uids, int count,
                                DwycoChannelDestroyCallback dcb, void* dcb_arg,
                                DwycoCallEstablishedCallback ecb, void* ecb_arg, DwycoCallStatusCallback scb,
                                void* scb_arg, int send_video, int recv_video, int send_audio, int recv_audio,
                                int private_chat, int public_chat, const char* password);
DWYCO_API int dwyco_call_accept(int chan_id);
DWYCO_API int dwyco_call_reject(int chan_id, int block);
DWYCO_API void dwyco_hangup_all_calls(void);
DWYCO_API int dwyco_destroy_channel(int chan_id);
DWYCO_API int dwyco_destroy_by_ui_id(int ui_id);
DWYCO_API int dwyco_command_from_keyboard(int ui_id, int com, int arg1, int arg2, const char* str, int len);
DWYCO_API int dwyco_line_from_keyboard(int id, const char* line, int len);
DWYCO_API void dwyco_selective_chat_enable(int on);
DWYCO_API void dwyco_selective_chat_recipient_enable(const char* uid, int len_uid, int on);
DWYCO_API void dwyco_reset_selective_chat_recipients(void);

/* ---- Stored and quick messages -------------------------------------------------------------
 * Unsaved message rows: "000" sender uid, "001" extra text, "002" message id, "003000".."003004"
 * date (year, day of year, hour, minute, second), "005" nil while held on the server.
 * Message body rows: "000" message id, "001" creator uid, "003" attachment (nil when none),
 * "004000".."004004" date, "005" sent flag (nil when received), "009" body text.
 * is_special_message gives the kind of a special message, -1 for an ordinary one.
 * Compositions are recorded, played and sent by id; the callbacks report their end and the
 * send outcome (codes 1 ok, 2 failed, 3 ignored, 4 attachment declined, 5 attachment failed). */
DWYCO_API void dwyco_set_zap_appearance_callback(DwycoZapAppearanceCallback cb);
DWYCO_API int dwyco_get_unsaved_messages(DWYCO_LIST* list_out, const char* uid, int len_uid);
/* get_unsaved_messages_since lets a host that keeps an index of the unsaved messages pay for what
 * came since it last looked, not for all that wait. It returns the number of unsaved messages
 * (every sender). With list_out, *list_out gets the rows of get_unsaved_messages (every sender, in
 * the same order) of only the messages that came after *mark (received, or read from the client
 * folder at init), and *mark is set to the mark of now; *mark 0 (or mark null) lists them all.
 * Marks only grow while the process lives. */
DWYCO_API int dwyco_get_unsaved_messages_since(DWYCO_LIST* list_out, long long* mark);
DWYCO_API int dwyco_get_message_bodies(DWYCO_LIST* list_out, const char* uid, int len_uid, int load_sent);
DWYCO_API int dwyco_get_saved_message(DWYCO_LIST* list_out, const char* uid, int len_uid, const char* msg_id);
DWYCO_API int dwyco_unsaved_message_to_body(DWYCO_LIST* body_out, const char* msg_id);
DWYCO_API DWYCO_LIST dwyco_get_body_array(DWYCO_LIST body);
DWYCO_API int dwyco_is_special_message(const char* msg_id);
DWYCO_API int dwyco_get_rescan_messages(void);
DWYCO_API void dwyco_set_rescan_messages(int on);
DWYCO_API int dwyco_save_message(const char* msg_id);
DWYCO_API int dwyco_delete_unsaved_message(const char* msg_id);
DWYCO_API int dwyco_delete_saved_message(const char* uid, int len_uid, const char* msg_id);
DWYCO_API int dwyco_empty_trash(void);
DWYCO_API int dwyco_fetch_server_message(const char* msg_id, DwycoServerMessageStatusCallback status_cb,
                                         DwycoServerMessageProgressCallback progress_cb, void* arg);
DWYCO_API int dwyco_make_zap_composition(int reserved);
DWYCO_API int dwyco_make_special_zap_composition(int kind, const char* uid, const char* text, int len_uid);
DWYCO_API int dwyco_make_forward_zap_composition(const char* uid, int len_uid, const char* msg_id,
                                                 int strip_forward);
DWYCO_API int dwyco_delete_zap_composition(int comp_id);
DWYCO_API int dwyco_flim(int comp_id);
DWYCO_API int dwyco_zap_record(int comp_id, int video, int audio, int picture, int frame_limit,
                               DwycoZapStoppedCallback cb, void* arg, int* ui_id_out);
DWYCO_API int dwyco_zap_play(int comp_id, DwycoZapStoppedCallback cb, void* arg, int* ui_id_out);
DWYCO_API int dwyco_zap_stop(int comp_id);
DWYCO_API int dwyco_zap_play_preview(int id, DwycoZapStoppedCallback cb, void* arg, int* ui_id_out);
DWYCO_API int dwyco_make_zap_view(DWYCO_LIST list, const char* uid, int len_uid, int unsaved);
DWYCO_API int dwyco_zap_play_view(int view_id, DwycoZapStoppedCallback cb, void* arg, int* ui_id_out);
DWYCO_API int dwyco_zap_stop_view(int view_id);
DWYCO_API int dwyco_delete_zap_view(int view_id);
/* recipients: count pointers to 10-byte uids. */
DWYCO_API int dwyco_zap_send(int comp_id, const char** recipients, int count, const char* text,
                             DwycoMessageSendStatusCallback status_cb, void* status_arg,
                             DwycoMessageSendDetailCallback detail_cb, void* detail_arg);
DWYCO_API int dwyco_zap_send2(int comp_id, const char** recipients, int count, const char* text,
                              int no_forward, DwycoMessageSendStatusCallback status_cb, void* status_arg,
                              DwycoMessageSendDetailCallback detail_cb, void* detail_arg);
DWYCO_API int dwyco_zap_send_cancel(int comp_id);
DWYCO_API int dwyco_zap_accept(int offer_id, int always_accept);
DWYCO_API int dwyco_zap_reject(int offer_id, int ignore_sender);

/* ---- Video capture -------------------------------------------------------------------------
 * Capture driver rows: "000" driver number (decimal text), "001" name, "002" version.
 * enable_video_capture_preview turns the own preview on (its ui id into *ui_id) or off. */
DWYCO_API DWYCO_LIST dwyco_get_vfw_drivers(void);
DWYCO_API int dwyco_change_driver(int index);
DWYCO_API int dwyco_start_vfw(int index, DWYCO_WINDOW main_window, DWYCO_WINDOW client_window);
DWYCO_API int dwyco_shutdown_vfw(void);
DWYCO_API void dwyco_set_external_video(int on);
DWYCO_API void dwyco_set_video_input(const char* device, int raw_files, int coded_files, int capture_video,
                                     int no_video, int device_index, int reserved);
DWYCO_API int dwyco_is_capturing_video(void);
DWYCO_API int dwyco_vfw_format(void);
DWYCO_API int dwyco_vfw_source(void);
DWYCO_API int dwyco_preview_on(DWYCO_WINDOW window);
DWYCO_API int dwyco_preview_off(void);
DWYCO_API int dwyco_enable_video_capture_preview(int on, int* ui_id);

/* ---- Auto-update ---------------------------------------------------------------------------
 * Status 0 check failed, 1 up to date, 2 an update is available; done results 0 signature
 * failed, 1 download failed, 2 run failed, 3 in progress. */
DWYCO_API int dwyco_setup_autoupdate(const char* program, const char* library, int reserved1, int reserved2);
DWYCO_API void dwyco_set_autoupdate_status_callback(DwycoAutoUpdateStatusCallback cb);
DWYCO_API void dwyco_start_autoupdate_download(DwycoAutoUpdateProgressCallback progress_cb, void* arg,
                                               DwycoAutoUpdateDoneCallback done_cb);
DWYCO_API int dwyco_abort_autoupdate_download(void);
DWYCO_API int dwyco_force_autoupdate_check(void);

/* ---- External networks (DWYCO_EIM_*) -------------------------------------------------------
 * start reads the network's server from eim.ini and starts it unless it runs already; a started
 * network keeps trying until stop, a refused login or a sign-on elsewhere ends it. state returns
 * the network's state (DWYCO_EIM_STATE_*) and sets *what_out to what it is doing, in words
 * ("connecting to login.icq.com:5190, next try in 30 s"; valid until the next call). A network
 * whose server has answered is still trying until its sign-on is through ("signing on to
 * login.icq.com:5190"); only then is it on. */
DWYCO_API void dwyco_eim_set_acct_info(int network, const char* name, const char* password);
DWYCO_API int dwyco_eim_start(int network, DwycoEimStatusCallback cb);
DWYCO_API int dwyco_eim_stop(int network);
DWYCO_API int dwyco_eim_state(int network, const char** what_out);
DWYCO_API void dwyco_eim_pal_add(int network, const char* screen_name, int len_screen_name, const char* nick,
                                 int len_nick);

#ifdef __cplusplus
}
#endif

#endif /* DWYCO_H */
