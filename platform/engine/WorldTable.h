#pragma once
// The world as a text table: one entry per line, fields separated by tabs, the first field
// naming the kind of entry ("server", "room", "member", "user", "profile", "camera", "update");
// a "member" line puts a user of the table into a room listed before it. Lines
// starting with "#" and blank lines are skipped, and so are entries that do not parse.
#include "World.h"

#include <string>

namespace kavio::engine {

class WorldTable {
public:
    // Adds the entries of the table to the world.
    static void load(World& world, const std::string& table);
    // The default world: what a person sees who starts the client with no server of its own.
    static const std::string& builtIn();
    // A small JPEG picture of the given colour ("rrggbb"), used for the profiles of the table.
    static std::string picture(const std::string& colour);
};

} // namespace kavio::engine
