/*
 * Answers lookups over the World's vectors and maps and turns its servers, users and rooms into
 * the script rows the engine hands out as lists. statusOf prefers a reported status over the
 * directory user's own one. directoryRows narrows the directory to the members of currentRoom
 * while the account is in a room; otherwise it lists every user followed by one row per room.
 * loadDefault resets everything before loading the built-in table, so nothing of an earlier world
 * survives.
 */
#include "World.h"

#include "Uid.h"
#include "WorldTable.h"

#include <algorithm>

namespace kavio::engine {

using dwyco_script::Row;
using dwyco_script::Rows;
using dwyco_script::Value;

const dwyco_script::DirectoryUser* World::findUser(const std::string& uid) const {
    for (const auto& u : users)
        if (u.uid == uid)
            return &u;
    return nullptr;
}

// Either the raw id bytes or their hex text match, so an id taken from a list row and one given as
// hex both find the room; rooms.end() when none does.
std::vector<dwyco_script::Room>::iterator World::findRoom(const std::string& idOrHex) {
    for (auto it = rooms.begin(); it != rooms.end(); ++it)
        if (it->id == idOrHex || toHex(it->id) == idOrHex)
            return it;
    return rooms.end();
}

// An entry in statuses wins even when it is 0: a user listed with status 1 but reported as 0 gives
// 0.
int World::statusOf(const std::string& uid) const {
    auto it = statuses.find(uid);
    if (it != statuses.end())
        return it->second;
    const auto* u = findUser(uid);
    return u ? u->status : 0;
}

Rows World::serverRows() const {
    Rows rows;
    for (const auto& s : servers)
        rows.push_back(Row{{"000", Value::text(s.address)},
                           {"001", Value::text(s.description)},
                           {"003", Value::text(s.rating)},
                           {"004", Value::text(s.name)},
                           {"005", Value::text(s.caption)}});
    return rows;
}

// Only the first room whose id equals currentRoom is searched; if currentRoom names no loaded
// room, nobody counts as in it.
bool World::inCurrentRoom(const std::string& uid) const {
    if (currentRoom.empty())
        return false;
    for (const auto& room : rooms)
        if (room.id == currentRoom)
            return std::find(room.members.begin(), room.members.end(), uid) != room.members.end();
    return false;
}

Rows World::directoryRows() const {
    Rows rows;
    const bool inRoom = !currentRoom.empty();
    for (const auto& u : users) {
        // If currentRoom names no loaded room, every user is skipped and the list comes out empty.
        if (inRoom && !inCurrentRoom(u.uid))
            continue;
        Row r{{"000", Value::text(u.host)},
              {"001004", Value::data(u.uid)},
              {"001001", Value::text(u.name)},
              {"001010", Value::text(u.location)},
              {"001002", Value::text(u.comment)},
              {"001014", Value::text(u.moderator ? "t" : "f")},
              {"001003000", Value::number(u.audio)},
              {"001003001", Value::number(u.camera)},
              {"001003003", Value::number(u.audioReceive)}};
        // The nil for a user without a profile entry is what readers of column "001012" take as no
        // profile.
        r.push_back({"001012", profiles.count(u.uid) ? Value::text("t") : Value::nil()});
        rows.push_back(std::move(r));
    }
    // Inside a room the rooms themselves are left out of the list.
    if (inRoom)
        return rows;
    for (const auto& room : rooms)
        rows.push_back(Row{{"000", Value::text("0.0.0.0:0")},
                           {"001004", Value::data(room.id)},
                           {"001001", Value::text(room.name)},
                           {"001010", Value::text("")},
                           {"001002", Value::text(room.comment)},
                           {"001014", Value::text("f")},
                           {"001003000", Value::number(0)},
                           {"001003001", Value::number(0)},
                           {"001003003", Value::number(0)},
                           {"001012", Value::nil()}});
    return rows;
}

// Clearing first is needed because WorldTable::load only appends.
void World::loadDefault() {
    clear();
    WorldTable::load(*this, WorldTable::builtIn());
}

} // namespace kavio::engine
