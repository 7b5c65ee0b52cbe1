#pragma once
// What the servers know, held in memory: the server list, the directory of users and rooms,
// profiles, online states and pending pal authorisation messages. Scripts (and demos) fill it.
#include "dwyco_script.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavio::engine {

enum class DirectoryState { Offline, Starting, Downloading, Online };

struct PalAuthMessage {
    std::string uid;
    int kind = 0;
};

class World {
public:
    std::vector<dwyco_script::Server> servers;
    std::vector<dwyco_script::DirectoryUser> users;
    std::vector<dwyco_script::Room> rooms;
    std::map<std::string, dwyco_script::Profile> profiles;
    // The colours of the table's profile pictures by uid: a picture is drawn when its profile is
    // first asked for, so the engine's start encodes none.
    std::map<std::string, std::string> pictureColours;
    std::map<std::string, int> statuses;
    std::map<std::string, PalAuthMessage> palAuthMessages;
    std::vector<dwyco_script::Camera> cameras;
    dwyco_script::Update update;

    int currentServer = -1;
    std::string currentRoom; // the id of the room the account is in; empty outside rooms
    DirectoryState directory = DirectoryState::Offline;
    int nextRoomSerial = 1;

    const dwyco_script::DirectoryUser* findUser(const std::string& uid) const;
    // A room by its id bytes or their hex text.
    std::vector<dwyco_script::Room>::iterator findRoom(const std::string& idOrHex);
    // Odd while online; 0 for a user nobody reported.
    int statusOf(const std::string& uid) const;
    dwyco_script::Rows serverRows() const;
    // The server's users and rooms; inside a room, the room's members.
    dwyco_script::Rows directoryRows() const;
    // Whether the user is in the room the account is in.
    bool inCurrentRoom(const std::string& uid) const;
    void clear() { *this = World(); }
    // Replaces the world with the built-in default one.
    void loadDefault();
};

} // namespace kavio::engine
