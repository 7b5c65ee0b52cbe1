#pragma once
// A growable array of object pointers. It owns nothing: its owner deletes the objects before it
// empties or destroys the array.
#include <cstddef>
#include <vector>

class CPointerArray {
public:
    // Appends the pointer and returns its index.
    int Add(void* pointer);
    // The slot at the index; any other index gives a null slot that belongs to no array (reset on
    // every such call).
    void*& GetAt(int index);
    void* GetAt(int index) const;
    // Removes the slot at the index, the later ones moving down; any other index does nothing.
    void RemoveAt(int index);
    void RemoveAll() { slots_.clear(); }

    int GetSize() const { return static_cast<int>(slots_.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return slots_.empty(); }

private:
    bool inside(int index) const { return index >= 0 && index < GetSize(); }

    std::vector<void*> slots_;
    void* outside_ = nullptr;
};
