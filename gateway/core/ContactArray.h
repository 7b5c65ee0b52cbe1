#pragma once
// A growable array of contacts held by value.
#include "ContactElement.h"

#include <cstddef>
#include <memory>
#include <vector>

class CContactArray {
public:
    CContactArray();
    // A copy of every element of the other, in order.
    CContactArray(const CContactArray& other);
    CContactArray& operator=(const CContactArray& other);
    ~CContactArray();

    // Appends a verbatim copy and returns its index.
    int Add(const CContactElement& contact);
    // The element at the index; any other index gives an empty contact that belongs to no array
    // (reset on every such call).
    CContactElement& GetAt(int index);
    const CContactElement& GetAt(int index) const;
    // Removes the element at the index, the later ones moving down; any other index does nothing.
    void RemoveAt(int index);
    void RemoveAll();

    int GetSize() const { return static_cast<int>(elements_.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return elements_.empty(); }

private:
    bool inside(int index) const { return index >= 0 && index < GetSize(); }

    // Held through pointers so that growing the array never copies an element through the
    // contact's limiting copy constructor.
    std::vector<std::unique_ptr<CContactElement>> elements_;
    mutable CContactElement outside_;
};
