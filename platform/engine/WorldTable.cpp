/*
 * Parses the tab-separated world table into a World and draws the profiles' placeholder pictures.
 * load cuts the table into lines, drops a trailing carriage return, skips blank and "#" lines, and
 * hands each line's fields to addEntry, which adds an entry by kind and silently drops unknown
 * kinds and bad uids. Loading twice duplicates servers, rooms, users and cameras, while profiles
 * are replaced per uid. A member line only reaches rooms already loaded, so a room must come
 * before its members.
 */
#include "WorldTable.h"

#include "JpegWriter.h"
#include "Uid.h"

#include <cstdlib>
#include <vector>

namespace kavio::engine {

namespace {

// Empty fields are kept: "a\t\tb" gives three fields, a trailing tab gives a final empty one, and
// a line with no tab gives one field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return out;
        start = tab + 1;
    }
}

// A missing field reads as empty, so short lines parse without index checks.
std::string field(const std::vector<std::string>& f, size_t i) {
    return i < f.size() ? f[i] : std::string();
}

// Empty or partly numeric text gives dflt: "12" gives 12, "12x" or "" gives dflt.
int number(const std::vector<std::string>& f, size_t i, int dflt = 0) {
    const std::string s = field(f, i);
    if (s.empty())
        return dflt;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    return end && *end == '\0' ? static_cast<int>(v) : dflt;
}

// Only hex text that decodes to exactly kUidLength bytes passes; anything else drops the entry.
std::optional<std::string> uidField(const std::vector<std::string>& f, size_t i) {
    auto uid = fromHex(field(f, i));
    if (!uid || uid->size() != static_cast<size_t>(kUidLength))
        return std::nullopt;
    return uid;
}

void addEntry(World& w, const std::vector<std::string>& f) {
    // f[0] always exists because splitTabs returns at least one field.
    const std::string& kind = f[0];
    // Five fields means kind through address; a missing description, field 5, reads as empty.
    if (kind == "server" && f.size() >= 5) {
        w.servers.push_back({field(f, 1), field(f, 2), field(f, 3), field(f, 4), field(f, 5)});
    } else if (kind == "room") {
        if (auto id = uidField(f, 1))
            w.rooms.push_back({*id, field(f, 2), field(f, 3), field(f, 4), {}, {}});
    } else if (kind == "member") {
        auto room = uidField(f, 1);
        auto uid = uidField(f, 2);
        // The member goes into every loaded room with that id; with no such room yet, the line has
        // no effect.
        if (room && uid)
            for (auto& r : w.rooms)
                if (r.id == *room)
                    r.members.push_back(*uid);
    } else if (kind == "user") {
        auto uid = uidField(f, 1);
        if (!uid)
            return;
        dwyco_script::DirectoryUser u;
        u.uid = *uid;
        u.name = field(f, 2);
        u.location = field(f, 3);
        u.comment = field(f, 4);
        u.host = field(f, 5);
        // Status, camera and audio default to 0 when missing or not a number.
        u.status = number(f, 6);
        u.camera = number(f, 7);
        u.audio = number(f, 8);
        // Flag letters are found anywhere in the field, so "ml" and "lm" both set both flags and
        // other letters are ignored.
        u.moderator = field(f, 9).find('m') != std::string::npos;
        u.loopback = field(f, 9).find('l') != std::string::npos;
        u.reply = field(f, 10);
        w.users.push_back(std::move(u));
    } else if (kind == "profile") {
        auto uid = uidField(f, 1);
        if (!uid)
            return;
        dwyco_script::Profile p;
        p.rating = field(f, 2);
        p.text = field(f, 4);
        // A later profile line for the same uid replaces the profile, but keeps the earlier
        // picture colour when it gives none.
        w.profiles[*uid] = std::move(p);
        if (!field(f, 3).empty())
            w.pictureColours[*uid] = field(f, 3);
    } else if (kind == "camera") {
        w.cameras.push_back({field(f, 1), field(f, 2)});
    } else if (kind == "update") {
        // Fields 1 and 3 default to 1 when missing or not numbers.
        w.update = {number(f, 1, 1), field(f, 2), number(f, 3, 1)};
    }
}

} // namespace

// The last line needs no newline: start then passes the end of the table and the loop stops.
void WorldTable::load(World& world, const std::string& table) {
    size_t start = 0;
    while (start < table.size()) {
        size_t end = table.find('\n', start);
        if (end == std::string::npos)
            end = table.size();
        std::string line = table.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        addEntry(world, splitTabs(line));
    }
}

// Returns empty unless colour is six hex digits (three bytes); otherwise a 96 by 72 image of three
// bytes per pixel, in the byte order of the colour text, goes to JpegWriter::encode.
std::string WorldTable::picture(const std::string& colour) {
    auto rgb = fromHex(colour);
    if (!rgb || rgb->size() != 3)
        return {};
    constexpr int w = 96, h = 72;
    std::string rows(static_cast<size_t>(w) * h * 3, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A lighter oval in the middle, like a face in front of a coloured wall.
            const int dx = (x - w / 2) * 3, dy = (y - h / 2) * 4;
            // dx is scaled by 3 and dy by 4 against the radius 96, so the oval spans x 17 to 79
            // and y 13 to 59: 32 pixels either side of x 48, 24 either side of y 36.
            const bool face = dx * dx + dy * dy < (w * w);
            for (int c = 0; c < 3; ++c) {
                const int base = static_cast<unsigned char>((*rgb)[static_cast<size_t>(c)]);
                rows[(static_cast<size_t>(y) * w + x) * 3 + static_cast<size_t>(c)] =
                    static_cast<char>(face ? 255 - (255 - base) / 4 : base);
            }
        }
    return JpegWriter::encode(rows, w, h);
}

// Built once on first call and returned by reference for the rest of the process; its "#" lines
// document the columns and are skipped by load, and every uid and room id is hex text so uidField
// can decode it.
const std::string& WorldTable::builtIn() {
    // clang-format off
    static const std::string table =
        "# kind\tfields...\n"
        "# server\tname\tcaption\trating (g/a)\taddress\tdescription\n"
        "server\tKAVIO General\tGeneral Chat\tg\t127.0.0.1:6700\tRooms and users for everyone\n"
        "server\tKAVIO Adult\tAdult Chat\ta\t127.0.0.1:6701\tAdults only\n"
        "# room\tid\tname\tcomment\n"
        "room\t6b6176696f726f6f6d31\tLobby\tdbl-click to enter\n"
        "room\t6b6176696f726f6f6d32\tMusic Lounge\tdbl-click to enter\n"
        "# user\tuid\tname\tlocation\tcomment\thost\tstatus\tcamera\taudio\tflags (l loopback, m moderator)\treply\n"
        "user\t6b6176696f6563686f31\tEcho\tLoopback\tCall me or send me a message\t127.0.0.1:6780\t1\t1\t1\tl\t"
        "<plain>Thanks for your message! This is Echo, the test user.</plain>"
        "<extended><html><body><p>Thanks for your message! This is Echo, the test user.</p></body></html></extended>\n"
        "user\t6b6176696f616c696365\tAlice\tBerlin\tLooking for chess partners\t127.0.0.1:6781\t1\t1\t1\t\t\n"
        "user\t6b6176696f626f623030\tBob\tLisbon\tBack later\t127.0.0.1:6782\t0\t0\t1\t\t\n"
        "user\t6b6176696f6361726f6c\tCarol\tOttawa\tRoom moderator\t127.0.0.1:6783\t3\t1\t0\tm\t\n"
        "# member\troom id\tuid: Echo waits in every room, Alice in the Lobby\n"
        "member\t6b6176696f726f6f6d31\t6b6176696f6563686f31\n"
        "member\t6b6176696f726f6f6d31\t6b6176696f616c696365\n"
        "member\t6b6176696f726f6f6d32\t6b6176696f6563686f31\n"
        "# profile\tuid\trating\tpicture colour\tprofile text\n"
        "profile\t6b6176696f6563686f31\tg\t3070c0\ttxtNickName=Echo|txtLocation=Loopback|"
        "txtComment=Call me or send me a message|txtEmail=|cboGender=|txtAge=|"
        "memNotes=I take every call and answer every message.@~@My video is a test pattern.|\n"
        "profile\t6b6176696f616c696365\tg\tc05050\ttxtNickName=Alice|txtLocation=Berlin|"
        "txtComment=Looking for chess partners|txtEmail=|cboGender=Female|txtAge=34|memNotes=|\n"
        "profile\t6b6176696f6361726f6c\tg\t50a050\ttxtNickName=Carol|txtLocation=Ottawa|"
        "txtComment=Room moderator|txtEmail=|cboGender=Female|txtAge=41|memNotes=Be nice in the rooms.|\n"
        "camera\tTest Pattern Camera\t1.0\n"
        "update\t1\tYou have the latest version.\t1\n";
    // clang-format on
    return table;
}

} // namespace kavio::engine
