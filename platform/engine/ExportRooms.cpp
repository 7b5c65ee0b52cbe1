// Rooms on the current server.
#include "Exports.h"

#include <algorithm>

using namespace kavio::engine;

namespace {

bool onServer() {
    return eng().world.currentServer >= 0 && eng().world.directory != DirectoryState::Offline;
}

// The own account's uid; empty without an account.
std::string ownUid() {
    return eng().account ? eng().account->account.uid() : std::string();
}

// A room made or deleted changes the server's list of rooms; outside a room the account sees
// that list, so it comes again.
void listChangedRooms() {
    if (onServer() && eng().world.currentRoom.empty())
        eng().downloadDirectory();
}

std::string roomId(int serial) {
    std::string id(10, '\0');
    id[0] = 'R';
    for (int i = 9; i > 0 && serial > 0; --i, serial >>= 8)
        id[static_cast<size_t>(i)] = static_cast<char>(serial & 0xFF);
    return id;
}

} // namespace

extern "C" {

void dwyco_room_create(const char* name, const char* password, DwycoCommandCallback cb, void* arg) {
    Trace t("dwyco_room_create");
    t.text("name", name).text("password", password && *password ? "(set)" : "").fn("cb", cb).ptr("arg", arg);
    World& w = eng().world;
    std::string reason;
    if (auto failure = t.failure())
        reason = *failure;
    else if (!onServer())
        reason = "Not connected to a server";
    else if (!name || !*name)
        reason = "No room name";
    else if (std::any_of(w.rooms.begin(), w.rooms.end(), [name](const auto& r) { return r.name == name; }))
        reason = "Room already exists";
    // The directory's comment is how a client learns that a room wants a password.
    const bool locked = password && *password;
    if (reason.empty())
        w.rooms.push_back({roomId(w.nextRoomSerial++),
                           name,
                           locked ? "PW dbl-click to enter" : "dbl-click to enter",
                           locked ? password : "",
                           {},
                           ownUid()});
    postCommand("create_room", cb, arg, reason.empty(), reason);
    if (reason.empty())
        listChangedRooms();
}

void dwyco_room_delete(const char* room_id, DwycoCommandCallback cb, void* arg) {
    Trace t("dwyco_room_delete");
    t.text("room_id", room_id).fn("cb", cb).ptr("arg", arg);
    World& w = eng().world;
    std::string reason;
    auto it = room_id ? w.findRoom(room_id) : w.rooms.end();
    if (auto failure = t.failure())
        reason = *failure;
    else if (it == w.rooms.end())
        reason = "No such room";
    else if (it->creator.empty() || it->creator != ownUid())
        reason = "Only the room's creator may delete it";
    if (reason.empty())
        w.rooms.erase(it);
    postCommand("delete_room", cb, arg, reason.empty(), reason);
    if (reason.empty())
        listChangedRooms();
}

void dwyco_room_enter(const char* room_id, const char* password, DwycoCommandCallback cb, void* arg) {
    Trace t("dwyco_room_enter");
    t.text("room_id", room_id)
        .text("password", password && *password ? "(set)" : "")
        .fn("cb", cb)
        .ptr("arg", arg);
    World& w = eng().world;
    std::string reason;
    auto it = room_id ? w.findRoom(room_id) : w.rooms.end();
    if (auto failure = t.failure())
        reason = *failure;
    else if (it == w.rooms.end())
        reason = "No such room";
    else if (!it->password.empty() && it->password != (password ? password : ""))
        reason = "Wrong password";
    postCommand("enter_room", cb, arg, reason.empty(), reason);
    if (!reason.empty() || !onServer())
        return;
    // Inside, the room's own chat opens and the directory lists who is in the room. Entering
    // another room leaves the first: its chat ends and the new room's opens.
    const bool anotherRoom = w.currentRoom != it->id;
    w.currentRoom = it->id;
    eng().queue.forService([anotherRoom] { eng().channels.openRoomChat(anotherRoom); });
    eng().downloadDirectory();
}

} // extern "C"
