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
    for (const TDriver& d : items_)
        if (d.DriverIndex == DriverIndex)
            return &d;
    return nullptr;
}
