#pragma once
// What the directory window keeps with each row of its users list: the id as the directory
// delivered it and the row type. Rows of a category's server listing carry none.
#include <QMetaType>

#include <cstdint>
#include <string>

struct TDirectoryRow {
    std::string UID; // 20 characters
    uint8_t Type = 0;
    bool IsRoom = false;
};

Q_DECLARE_METATYPE(TDirectoryRow)

// Row types (also the rows' image indexes): the sum of camera, audio and profile, or one of
// the fixed kinds.
enum TDirectoryRowType : int {
    drtUser = 0,
    drtCamera = 1,
    drtAudio = 2,
    drtProfile = 6,
    drtRoom = 4,
    drtServer = 5,
    drtModerator = 10,
    drtImageCount = 11,
};

// Images of the server tree.
enum TServerTreeImage : int {
    stiCategory = 0,
    stiRoom = 2,
    stiServer = 3,
    stiRoomWithPassword = 4,
    stiImageCount = 5,
};
