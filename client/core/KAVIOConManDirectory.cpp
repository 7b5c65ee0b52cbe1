// Directory, servers, rooms and login of the connection manager.
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOConManCallbacks.h"
#include "UserId.h"
#include "kavioCallMan.h"
#include "kavioEngineList.h"
#include "kavioPalMan.h"
#include "kavioVideoWindows.h"

#include <charconv>
#include <optional>
#include <string>

namespace {

// A count column: false when missing (counts as 0); clears ok when it holds no decimal number.
bool countAboveZero(const TkavioEngineList& list, int row, const char* col, bool& ok) {
    // Connects the client to the engine's server list, directory, rooms and login. Server and
    // directory lists arrive as engine lists that are read by column and handed row by row to the
    // On... hooks, with each batch framed by a clear hook and a done hook. Room commands go out
    // with one shared callback: RoomsAsked queues the ids of rooms asked for in request order, so
    // each enter_room reply is matched to its request, and ConferenceMode and CurrentRoom change
    // only when that reply succeeds. SwitchToServer and ServerDisconnect leave the room before
    // disconnecting. Login failures are counted from DatabaseLogin, so only the first one is
    // reported.
    if (!list.Text(row, col))
        return false;
    const auto n = list.Number(row, col);
    if (!n) {
        ok = false;
        return false;
    }
    return *n > 0;
}

// Servers of these names are entered whatever the rating.
bool isCleanChat(const std::string& name) {
    return name == "Clean Chat #1" || name == "Clean Chat #2";
}

} // namespace

// The failure count is reset so that the first failure of this attempt is reported; without
// settings an empty password is sent.
int TKAV2ConMan::DatabaseLogin() {
    LoginFailures = 0;
    const std::string password = Settings ? Settings->ServerPassword : std::string();
    dwyco_set_login_password(password.data(), static_cast<int>(password.size()));
    return dwyco_database_login();
}

// Both clear hooks fire before the engine is asked, the directory one with a count of 0.
void TKAV2ConMan::GetServerList() {
    if (OnServerListClear)
        OnServerListClear(nullptr);
    if (OnDirectoryClear)
        OnDirectoryClear(0);
    DebugLog(" ");
    DebugLog("Get Server List Started...");
    DWYCO_LIST raw = nullptr;
    int count = 0;
    dwyco_get_server_list(&raw, &count);
    const TkavioEngineList list(raw);
    DebugLog("  Get Servers Returned: " + std::to_string(count) + " Servers");
    // A first, made-up entry offers the switch to the other rating: with AdultRating set it is the
    // clean choice flagged true, otherwise the adult choice flagged false.
    if (OnServerEntry) {
        if (AdultRating)
            OnServerEntry("No Sex Clean Chat", "Click to Switch", true);
        else
            OnServerEntry("Adult Rated Servers", "Click to Switch", false);
    }
    // Without an OnServerEntry hook no row is read. Rows lacking the first column are skipped, and
    // an entry counts as adult only when its rating text is exactly "a".
    for (int row = 0; row < list.Rows() && OnServerEntry; ++row) {
        if (!list.Text(row, "000"))
            continue;
        const std::string rating = list.Text(row, "003").value_or("");
        const std::string name = list.Text(row, "004").value_or("");
        const std::string caption = list.Text(row, "005").value_or("");
        DebugLog(caption + " " + name + " " + rating);
        OnServerEntry(caption, name, rating == "a");
    }
    DebugLog("Get Server List Finished.");
    if (OnServerListDone)
        OnServerListDone(this);
}

// The engine switches by row position, so the list is fetched again here and the matching row's
// index is what gets passed.
void TKAV2ConMan::SwitchToServer(const std::string& ServerName) {
    LeaveRoom();
    DebugLog("Starting Switch to Server...");
    DebugLog("  Disconnecting from Server...");
    dwyco_disconnect_server();
    int chosen = -1;
    {
        DWYCO_LIST raw = nullptr;
        int count = 0;
        dwyco_get_server_list(&raw, &count);
        const TkavioEngineList list(raw);
        for (int row = 0; row < list.Rows(); ++row) {
            if (!list.Text(row, "000"))
                continue;
            const std::string rating = list.Text(row, "003").value_or("");
            const std::string name = list.Text(row, "004").value_or("");
            if (DebugVerbose)
                DebugLog("  " + name + " " + list.Text(row, "001").value_or(""));
            // A match needs the exact name and a rating that fits the current mode: "a" when
            // AdultRating is set, "g" otherwise. The two clean servers match in either mode. E.g.
            // asking for an "a" server while AdultRating is false finds nothing.
            if (name == ServerName && (isCleanChat(name) || (AdultRating ? rating == "a" : rating == "g"))) {
                chosen = row;
                break;
            }
        }
    }
    // With no match the server stays disconnected, and OnFetchingDirectory does not fire.
    if (chosen >= 0) {
        if (OnFetchingDirectory)
            OnFetchingDirectory(this);
        dwyco_switch_to_server(chosen);
    } else {
        DebugLog("  ERROR: Server NOT FOUND In Switch to server.");
    }
    DebugLog("Switch To Server Finished.");
}

void TKAV2ConMan::ServerDisconnect() {
    // The engine leaves the room with the server.
    LeaveRoom();
    DebugLog("ConMan.ServerDisconnect Start");
    dwyco_disconnect_server();
    DebugLog("ConMan.ServerDisconnect Finished.");
}

int TKAV2ConMan::RefreshDirectory() {
    DebugLog("Calling dwyco_refresh_directory");
    if (OnStatusText)
        OnStatusText("Refreshing Directory...");
    return dwyco_refresh_directory();
}

void TKAV2ConMan::SetDirectorySortColumn(int Column) {
    // The window's columns and the engine's sort keys are numbered differently.
    switch (Column) {
    case 0:
        dwyco_set_directory_sort_column(0);
        break;
    case 1:
        dwyco_set_directory_sort_column(2);
        break;
    case 2:
        dwyco_set_directory_sort_column(1);
        break;
    // Columns other than 0 to 2 leave the engine's sort as it was.
    default:
        break;
    }
}

void TKAV2ConMan::RoomCreate(const std::string& RoomName, const std::string& Password) {
    DebugLog("Calling dwyco_room_create");
    dwyco_room_create(RoomName.c_str(), Password.c_str(), KAVIOConManCallbacks::RoomCommand, nullptr);
}

void TKAV2ConMan::RoomDelete(const std::string& RoomID) {
    DebugLog("Calling dwyco_room_delete");
    dwyco_room_delete(RoomID.c_str(), KAVIOConManCallbacks::RoomCommand, nullptr);
}

// Each request queues its id, and RoomCommandCallback takes one off, in the same order, for every
// enter_room reply, whether it succeeds or fails.
void TKAV2ConMan::RoomEnter(const std::string& RoomID, const std::string& Password) {
    RoomsAsked.push_back(RoomID);
    DebugLog(" ");
    DebugLog("Calling dwyco_room_enter.");
    dwyco_room_enter(RoomID.c_str(), Password.c_str(), KAVIOConManCallbacks::RoomCommand, nullptr);
}

void TKAV2ConMan::RoomCommandCallback(const std::string& Command, bool Success,
                                      const std::string& FailedReason) {
    DebugLog(" ");
    std::string entered = CurrentRoom;
    // With nothing queued, entered equals CurrentRoom, so a success leaves no room and keeps the
    // current one.
    if (Command == "enter_room" && !RoomsAsked.empty()) {
        entered = std::move(RoomsAsked.front());
        RoomsAsked.pop_front();
    }
    if (Success) {
        if (Command == "enter_room") {
            // The engine is in the new room now: only now is the one the client was in left.
            if (entered != CurrentRoom)
                LeaveRoom();
            CurrentRoom = entered;
            if (OnStatusText)
                OnStatusText("Entering Room...");
            ConferenceMode = true;
            DebugLog("Conference Mode ON");
            if (OnConferenceMode)
                OnConferenceMode(true);
            if (VideoMan)
                VideoMan->SetConferenceMode(true);
        }
    } else if (OnStatusText) {
        // Failures of other commands, and any failure when there is no OnStatusText hook, are only
        // logged.
        if (Command == "enter_room")
            OnStatusText("Enter Room Failed: " + FailedReason);
        else if (Command == "delete_room")
            OnStatusText("Delete Room Failed: " + FailedReason);
        else if (Command == "create_room")
            OnStatusText("Create Room Failed: " + FailedReason);
    }
    DebugLog("cmd_Callback Called.... " + (Success ? Command + " OK" : FailedReason + " FAILED"));
}

// Outside conference mode this is a no-op, so calling it again after a switch or disconnect
// changes nothing.
void TKAV2ConMan::LeaveRoom() {
    if (!ConferenceMode)
        return;
    // The calls go before the engine leaves the room, so none outlives it.
    if (CallMan)
        CallMan->LeaveRoom();
    ConferenceMode = false;
    CurrentRoom.clear();
    DebugLog("Conference Mode OFF");
    if (OnConferenceMode)
        OnConferenceMode(false);
}

void TKAV2ConMan::LoginResultCallback(const std::string& Text, int Result) {
    DebugLog("Login Status Callback Called: " + std::to_string(Result) + " " + Text);
    // Result 0 marks the pal manager logged out and reports only the first failure since
    // DatabaseLogin reset the count. Result 1 marks it logged in and registers pal authorization.
    // Any other result changes nothing.
    if (Result == 0) {
        if (PalMan)
            PalMan->LoggedIn = false;
        ++LoginFailures;
        if (LoginFailures == 1 && OnLoginFailed)
            OnLoginFailed(Text);
    } else if (Result == 1) {
        if (PalMan) {
            PalMan->LoggedIn = true;
            PalMan->RegisterPalAuthCallback();
            // Pal authorization is required only when settings exist and ask for it.
            PalMan->SetRequirePalAuthorization(Settings && Settings->RequiresPalAuth);
        }
    }
}

void TKAV2ConMan::DirectoryDownloadedCallback(DWYCO_LIST List) {
    const TkavioEngineList list(List, TkavioEngineList::Borrowed{});
    const int rows = list.Rows();
    // The hook gets the full row count before any entry arrives, though skipped rows make the
    // entries that follow fewer.
    if (OnDirectoryClear)
        OnDirectoryClear(rows);
    for (int row = 0; row < rows; ++row) {
        const auto host = list.Text(row, "000");
        const auto uid = list.Text(row, "001004");
        const auto name = list.Text(row, "001001");
        const auto location = list.Text(row, "001010");
        const auto comment = list.Text(row, "001002");
        const auto moderator = list.Text(row, "001014");
        // A row missing any of these six columns is dropped.
        if (!host || !uid || !name || !location || !comment || !moderator)
            continue;
        // An id of any other length than 10 bytes is no id.
        const auto id = UserId::fromBytes(*uid);
        if (!id)
            continue;
        const std::string uidText = id->hex();
        const bool isModerator = *moderator == "t";
        if (isModerator)
            AddModerator(*name, uidText);

        // A count column that is present but not a number clears ok and drops the row; the third
        // count is read only when the second is not above zero. E.g. counts 3, 0, 1 give 1 then 3,
        // a profile adds 6 for 9, and a moderator row is always 10.
        bool ok = true;
        int type = countAboveZero(list, row, "001003001", ok) ? 1 : 0;
        if (countAboveZero(list, row, "001003000", ok))
            type += 2;
        else if (type < 2 && countAboveZero(list, row, "001003003", ok))
            type += 2;
        if (!ok)
            continue;
        const auto profile = list.Type(row, "001012");
        if (!profile)
            continue;
        if (*profile != DWYCO_TYPE_NIL)
            type += 6;
        if (isModerator)
            type = 10;

        // Rows with this host text are listed, with the last argument true, only when their
        // comment holds the enter hint; other such rows are dropped.
        if (*host == "0.0.0.0:0") {
            if (comment->find("dbl-click to enter") != std::string::npos && OnDirectoryEntry)
                OnDirectoryEntry(*name, *location, *comment, uidText, type, true);
        } else if (OnDirectoryEntry) {
            OnDirectoryEntry(*name, *location, *comment, uidText, type, false);
        }
    }
    if (OnDirectoryLoaded)
        OnDirectoryLoaded(this);
}

// Kept unique by user id: a later row for the same id keeps the first name seen.
void TKAV2ConMan::AddModerator(const std::string& Name, const std::string& UserID) {
    for (const auto& m : Moderators)
        if (m.UserID == UserID)
            return;
    Moderators.push_back({Name, UserID});
}

int TKAV2ConMan::GetModeratorCount() const {
    return static_cast<int>(Moderators.size());
}

// An index out of range leaves both outputs as they were.
void TKAV2ConMan::GetModerator(int Index, std::string& Name, std::string& UserID) const {
    if (Index < 0 || Index >= GetModeratorCount())
        return;
    Name = Moderators[static_cast<size_t>(Index)].Name;
    UserID = Moderators[static_cast<size_t>(Index)].UserID;
}
