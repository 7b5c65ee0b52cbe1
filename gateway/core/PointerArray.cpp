/*
 * Out-of-range indexes, checked by inside(), read as null and remove nothing.
 */
#include "PointerArray.h"

int CPointerArray::Add(void* pointer) {
    slots_.push_back(pointer);
    return GetSize() - 1;
}

void*& CPointerArray::GetAt(int index) {
    if (inside(index)) {
        return slots_[static_cast<size_t>(index)];
    }
    // Cleared on each call, so a value written through an earlier out-of-range slot is not read
    // back.
    outside_ = nullptr;
    return outside_;
}

void* CPointerArray::GetAt(int index) const {
    return inside(index) ? slots_[static_cast<size_t>(index)] : nullptr;
}

void CPointerArray::RemoveAt(int index) {
    if (inside(index)) {
        slots_.erase(slots_.begin() + index);
    }
}
