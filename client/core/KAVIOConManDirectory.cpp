// Directory, servers, rooms and login of the connection manager.
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "UserId.h"
#include "kavioPalMan.h"

#include <charconv>
#include <optional>
#include <string>

namespace {

// One cell of an engine list, read by its stated length.
struct Cell {
    std::string text;
    int type = DWYCO_TYPE_NIL;
};

std::optional<Cell> cell(DWYCO_LIST list, int row, const char* col) {
    const char* val = nullptr;
    int len = 0;
    int type = DWYCO_TYPE_NIL;
    if (!list || !dwyco_list_get(list, row, col, &val, &len, &type))
        return std::nullopt;
    Cell c;
    c.type = type;
    if (val && len > 0)
        c.text.assign(val, static_cast<size_t>(len));
    return c;
}

int rowCount(DWYCO_LIST list) {
    int rows = 0;
    int cols = 0;
    if (!list || !dwyco_list_numelems(list, &rows, &cols))
        return 0;
    return rows < 0 ? 0 : rows;
}

// A count column: nothing when missing (counts as 0); false when it holds no decimal number.
bool countAboveZero(DWYCO_LIST list, int row, const char* col, bool& ok) {
    const auto c = cell(list, row, col);
    if (!c)
        return false;
    long long n = 0;
    const char* begin = c->text.data();
    const char* end = begin + c->text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, n);
    if (ec != std::errc() || ptr != end || c->text.empty()) {
        ok = false;
        return false;
    }
    return n > 0;
}

} // namespace

void TKAV2ConMan::LoginResultCallback(const std::string& Text, int Result) {
    DebugLog("Login Status Callback Called: " + std::to_string(Result) + " " + Text);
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
            PalMan->SetRequirePalAuthorization(Settings && Settings->RequiresPalAuth);
        }
    }
}

void TKAV2ConMan::DirectoryDownloadedCallback(DWYCO_LIST List) {
    const int rows = rowCount(List);
    if (OnDirectoryClear)
        OnDirectoryClear(rows);
    for (int row = 0; row < rows; ++row) {
        const auto host = cell(List, row, "000");
        const auto uid = cell(List, row, "001004");
        const auto name = cell(List, row, "001001");
        const auto location = cell(List, row, "001010");
        const auto comment = cell(List, row, "001002");
        const auto moderator = cell(List, row, "001014");
        if (!host || !uid || !name || !location || !comment || !moderator)
            continue;
        // An id of any other length than 10 bytes is no id.
        const auto id = UserId::fromBytes(uid->text);
        if (!id)
            continue;
        const std::string uidText = id->hex();
        const bool isModerator = moderator->text == "t";
        if (isModerator)
            AddModerator(name->text, uidText);

        bool ok = true;
        int type = countAboveZero(List, row, "001003001", ok) ? 1 : 0;
        if (countAboveZero(List, row, "001003000", ok))
            type += 2;
        else if (type < 2 && countAboveZero(List, row, "001003003", ok))
            type += 2;
        if (!ok)
            continue;
        const auto profile = cell(List, row, "001012");
        if (!profile)
            continue;
        if (profile->type != DWYCO_TYPE_NIL)
            type += 6;
        if (isModerator)
            type = 10;

        if (host->text == "0.0.0.0:0") {
            if (comment->text.find("dbl-click to enter") != std::string::npos && OnDirectoryEntry)
                OnDirectoryEntry(name->text, location->text, comment->text, uidText, type, true);
        } else if (OnDirectoryEntry) {
            OnDirectoryEntry(name->text, location->text, comment->text, uidText, type, false);
        }
    }
    if (OnDirectoryLoaded)
        OnDirectoryLoaded(this);
}

void TKAV2ConMan::AddModerator(const std::string& Name, const std::string& UserID) {
    for (const auto& m : Moderators)
        if (m.UserID == UserID)
            return;
    Moderators.push_back({Name, UserID});
}

int TKAV2ConMan::GetModeratorCount() const {
    return static_cast<int>(Moderators.size());
}

void TKAV2ConMan::GetModerator(int Index, std::string& Name, std::string& UserID) const {
    if (Index < 0 || Index >= GetModeratorCount())
        return;
    Name = Moderators[static_cast<size_t>(Index)].Name;
    UserID = Moderators[static_cast<size_t>(Index)].UserID;
}
