/*
 * Keeps each contact in its own heap object owned by the vector, so elements never move and are
 * never copied through the contact's limiting copy constructor. Copies go element by element
 * through Add; an index out of range reads or writes one scratch contact.
 */
#include "ContactArray.h"

CContactArray::CContactArray() = default;

// Add assigns each element, so the copy is verbatim, limits or not.
CContactArray::CContactArray(const CContactArray& other) {
    for (const auto& element : other.elements_) {
        Add(*element);
    }
}

CContactArray& CContactArray::operator=(const CContactArray& other) {
    if (this != &other) {
        // The copy is built before the swap-in, so a throw while copying leaves this array
        // unchanged.
        CContactArray copy(other);
        elements_ = std::move(copy.elements_);
    }
    return *this;
}

CContactArray::~CContactArray() = default;

int CContactArray::Add(const CContactElement& contact) {
    // Default-built, then assigned, so the setters' length limits are not applied.
    auto element = std::make_unique<CContactElement>();
    *element = contact;
    elements_.push_back(std::move(element));
    return GetSize() - 1;
}

CContactElement& CContactArray::GetAt(int index) {
    if (inside(index)) {
        return *elements_[static_cast<size_t>(index)];
    }
    // Reset on every out-of-range call, so a reference kept from an earlier one sees its changes
    // wiped.
    outside_ = CContactElement();
    return outside_;
}

const CContactElement& CContactArray::GetAt(int index) const {
    if (inside(index)) {
        return *elements_[static_cast<size_t>(index)];
    }
    // outside_ is mutable, so the const overload can reset it as well.
    outside_ = CContactElement();
    return outside_;
}

void CContactArray::RemoveAt(int index) {
    if (inside(index)) {
        elements_.erase(elements_.begin() + index);
    }
}

void CContactArray::RemoveAll() {
    elements_.clear();
}
