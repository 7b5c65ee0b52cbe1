/*
 * Wraps one engine list handle. The destructor releases it only when the object owns it, and each
 * accessor asks the engine for one cell by row and column name. Text is the basic read, and Uid
 * and Number build on it, so a missing cell gives nothing at every level.
 */
#include "kavioEngineList.h"

#include <charconv>

TkavioEngineList::~TkavioEngineList() {
    // A borrowed list is never released here, because its giver releases it.
    if (list_ && owned_)
        dwyco_list_release(list_);
}

TkavioEngineList TkavioEngineList::UserInfo(const UserId& uid, int* cantResolve) {
    int error = 0;
    const std::string bytes = uid.bytes();
    // The engine gets the id's raw bytes with the fixed length UserId::Size.
    DWYCO_LIST info = dwyco_uid_to_info(bytes.data(), static_cast<int>(UserId::Size), &error);
    if (cantResolve)
        *cantResolve = error;
    return TkavioEngineList(info);
}

int TkavioEngineList::Rows() const {
    int rows = 0;
    int cols = 0;
    if (!list_ || !dwyco_list_numelems(list_, &rows, &cols))
        return 0;
    return rows < 0 ? 0 : rows;
}

std::optional<std::string> TkavioEngineList::Text(int row, const char* column) const {
    const char* value = nullptr;
    int len = 0;
    int type = 0;
    if (!list_ || !dwyco_list_get(list_, row, column, &value, &len, &type))
        return std::nullopt;
    // A cell that exists but holds no bytes gives an empty string rather than nothing, so callers
    // can tell it apart from a missing column.
    if (!value || len <= 0)
        return std::string();
    return std::string(value, static_cast<size_t>(len));
}

std::optional<int> TkavioEngineList::Type(int row, const char* column) const {
    const char* value = nullptr;
    int len = 0;
    int type = 0;
    if (!list_ || !dwyco_list_get(list_, row, column, &value, &len, &type))
        return std::nullopt;
    return type;
}

std::optional<UserId> TkavioEngineList::Uid(int row, const char* column) const {
    std::optional<std::string> bytes = Text(row, column);
    if (!bytes)
        return std::nullopt;
    return UserId::fromBytes(*bytes);
}

std::optional<long long> TkavioEngineList::Number(int row, const char* column) const {
    std::optional<std::string> text = Text(row, column);
    if (!text || text->empty())
        return std::nullopt;
    long long value = 0;
    const char* first = text->data();
    const char* last = first + text->size();
    auto [end, ec] = std::from_chars(first, last, value);
    // The end check rejects trailing text: "12a" and "12 " give nothing. from_chars also skips no
    // leading blanks and takes no "+", so " 12" and "+5" give nothing too.
    if (ec != std::errc() || end != last)
        return std::nullopt;
    return value;
}
