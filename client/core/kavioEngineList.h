#pragma once
// One list handed out by the engine, released exactly once when the object goes, and read
// cell by cell by the value's own length.
#include "UserId.h"
#include "dwyco.h"

#include <optional>
#include <string>

class TkavioEngineList {
public:
    // Takes the list over; a null list reads as empty.
    explicit TkavioEngineList(DWYCO_LIST list) : list_(list) {}
    // The engine's one-row record of a user: name in "000", location in "001", description (an
    // external contact's address) in "002". cantResolve, when
    // given, is set to the engine's answer (1: it does not know the user yet).
    static TkavioEngineList UserInfo(const UserId& uid, int* cantResolve = nullptr);
    // Reads a list that its giver releases (a callback's argument).
    struct Borrowed {};
    TkavioEngineList(DWYCO_LIST list, Borrowed) : list_(list), owned_(false) {}
    ~TkavioEngineList();
    TkavioEngineList(const TkavioEngineList&) = delete;
    TkavioEngineList& operator=(const TkavioEngineList&) = delete;

    // The number of rows; 0 for a null list or one the engine does not know.
    int Rows() const;
    // The bytes of the cell, exactly as long as the engine says; nothing when the row lacks
    // the column.
    std::optional<std::string> Text(int row, const char* column) const;
    // The value's type (DWYCO_TYPE_...); nothing when the row lacks the column.
    std::optional<int> Type(int row, const char* column) const;
    // The cell as a user id: nothing unless it holds exactly 10 bytes.
    std::optional<UserId> Uid(int row, const char* column) const;
    // The cell as a decimal number (an optional "-" and digits, nothing else): nothing when
    // the row lacks the column or the text is no such number or out of range.
    std::optional<long long> Number(int row, const char* column) const;

private:
    DWYCO_LIST list_;
    bool owned_ = true;
};
