#pragma once
// The capture drivers the engine offers, as the connection manager last listed them (cameras
// filtered out as unusable are not here). The options window and the first-run wizard fill
// their camera lists from it.
#include <cstdint>
#include <string>
#include <vector>

struct TDriver {
    std::string DriverName;
    // The engine's driver number, which need not match the position in the list.
    int32_t DriverIndex = 0;
    std::string DriverVersion;
};

class TDrivers {
public:
    // Appends an empty item and returns it; the reference lasts until the next Add or Clear.
    TDriver& Add();
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // The item at a position; null outside the list.
    const TDriver* GetItem(int Index) const;
    // The first item with this engine driver number; null when none has it.
    const TDriver* FindDriverIndex(int32_t DriverIndex) const;
    // The position of the first item with this engine driver number; -1 when none has it.
    int FindPosition(int32_t DriverIndex) const;

    std::vector<TDriver>::const_iterator begin() const { return items_.begin(); }
    std::vector<TDriver>::const_iterator end() const { return items_.end(); }

private:
    std::vector<TDriver> items_;
};

class TVideoDriverListManager {
public:
    TDrivers Drivers;
};
