/*
 * Keeps capture driver entries in a vector. They can be found by list position or by the engine's
 * driver number; the number search is linear and the first match wins.
 */
#include "kavioVideoDrivers.h"

TDriver& TDrivers::Add() {
    return items_.emplace_back();
}

const TDriver* TDrivers::GetItem(int Index) const {
    if (Index < 0 || Index >= Count())
        return nullptr;
    return &items_[static_cast<size_t>(Index)];
}

const TDriver* TDrivers::FindDriverIndex(int32_t DriverIndex) const {
    return GetItem(FindPosition(DriverIndex));
}

int TDrivers::FindPosition(int32_t DriverIndex) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<size_t>(i)].DriverIndex == DriverIndex)
            return i;
    return -1;
}
