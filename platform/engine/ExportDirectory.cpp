// Login, servers and the directory.
#include "Exports.h"

using namespace kavio::engine;

extern "C" {

void dwyco_set_login_password(const char* password, int len_password) {
    // The password itself never goes to the log.
    Trace("dwyco_set_login_password").num("len_password", len_password);
    // A null pointer or a non-positive length clears the password; otherwise exactly len_password
    // bytes are copied, so the text need not be null-terminated.
    eng().settings.loginPassword = password && len_password > 0
                                       ? std::string(password, static_cast<size_t>(len_password))
                                       : std::string();
}

int dwyco_database_login(void) {
    Trace t("dwyco_database_login");
    // Without an account there is nothing to log in with, so 0 comes back at once.
    if (!eng().account)
        return static_cast<int>(t.result(0));
    // The login itself runs later, when dwyco_service_channels fires the service queue; the 1
    // below only means it was queued.
    eng().queue.forService([] { eng().login(); });
    return static_cast<int>(t.result(1));
}

void dwyco_set_login_result_callback(DwycoLoginResultCallback cb) {
    Trace("dwyco_set_login_result_callback").fn("cb", cb);
    eng().cb.loginResult = cb;
}

void dwyco_set_motd_callback(DwycoMotdCallback cb) {
    Trace("dwyco_set_motd_callback").fn("cb", cb);
    eng().cb.motd = cb;
}

int dwyco_get_server_list(DWYCO_LIST* list_out, int* num_out) {
    Trace t("dwyco_get_server_list");
    t.ptr("list_out", list_out).ptr("num_out", num_out);
    // Without list_out no list is built and num_out is left untouched.
    if (!list_out)
        return 0;
    *list_out = listOut(t, "list_out", eng().world.serverRows());
    int rows = 0;
    // The count is read back from the list just made; an unknown handle would give 0 rows.
    dwyco_list_numelems(*list_out, &rows, nullptr);
    setInt(num_out, rows);
    return static_cast<int>(t.result(1));
}

int dwyco_switch_to_server(int index) {
    Trace t("dwyco_switch_to_server");
    t.num("index", index);
    // When the trace reports a failure, the switch is not attempted.
    if (t.failure())
        return static_cast<int>(t.result(0));
    return static_cast<int>(t.result(eng().enterServer(index) ? 1 : 0));
}

int dwyco_disconnect_server(void) {
    Trace t("dwyco_disconnect_server");
    // -1 is the marker dwyco_refresh_directory checks for "no server"; this returns 1 even when no
    // server was current.
    eng().world.currentServer = -1;
    eng().world.directory = DirectoryState::Offline;
    eng().world.currentRoom.clear();
    eng().channels.closeRoomChat();
    return static_cast<int>(t.result(1));
}

int dwyco_refresh_directory(void) {
    Trace t("dwyco_refresh_directory");
    World& w = eng().world;
    // A refresh needs a current server and a directory that is not Offline: Starting, Online and
    // Downloading all pass.
    if (w.currentServer < 0 || w.directory == DirectoryState::Offline || t.failure())
        return static_cast<int>(t.result(0));
    eng().downloadDirectory();
    return static_cast<int>(t.result(1));
}

void dwyco_set_directory_sort_column(int column) {
    Trace("dwyco_set_directory_sort_column").num("column", column);
    eng().settings.sortColumn = column;
}

int dwyco_directory_starting(void) {
    Trace t("dwyco_directory_starting");
    // Each of these three queries tests one DirectoryState value, so at most one of them returns 1
    // at a time.
    return static_cast<int>(t.result(eng().world.directory == DirectoryState::Starting));
}

int dwyco_directory_online(void) {
    Trace t("dwyco_directory_online");
    return static_cast<int>(t.result(eng().world.directory == DirectoryState::Online));
}

int dwyco_directory_downloading(void) {
    Trace t("dwyco_directory_downloading");
    return static_cast<int>(t.result(eng().world.directory == DirectoryState::Downloading));
}

void dwyco_set_directory_downloaded_callback(DwycoDirectoryDownloadedCallback cb) {
    Trace("dwyco_set_directory_downloaded_callback").fn("cb", cb);
    eng().cb.directoryDownloaded = cb;
}

int dwyco_get_refresh_users(void) {
    Trace t("dwyco_get_refresh_users");
    return static_cast<int>(t.result(eng().refreshUsers ? 1 : 0));
}

void dwyco_set_refresh_users(int on) {
    Trace("dwyco_set_refresh_users").num("on", on);
    // Any non-zero value turns it on, and dwyco_get_refresh_users gives it back as 1 or 0.
    eng().refreshUsers = on != 0;
}

} // extern "C"
