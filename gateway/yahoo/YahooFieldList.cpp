/*
 * Holds a packet's fields as owned key/value pairs in arrival order. A field is built in the
 * pending slot by setting its key and value, then commitPending moves it to the end of the list.
 * Lookups scan forward from an index, and removeAt shifts later fields down, so an index from
 * findKey holds only until the next removal.
 */
#include "YahooFieldList.h"

#include "TextHelpers.h"

int CYahooFieldList::findKey(const std::string& key) const {
    return findKeyFrom(0, stringToDes8(key));
}

int CYahooFieldList::findKeyFrom(int start, const TDesC8& key) const {
    // A negative start is read as 0.
    for (int i = start < 0 ? 0 : start; i < count(); ++i) {
        if (fields_[static_cast<size_t>(i)]->key == key) {
            return i;
        }
    }
    return -1;
}

const TDesC8& CYahooFieldList::valueAt(int index) const {
    if (index < 0 || index >= count()) {
        return empty_;
    }
    return fields_[static_cast<size_t>(index)]->value;
}

void CYahooFieldList::removeAt(int index) {
    if (index >= 0 && index < count()) {
        fields_.erase(fields_.begin() + index);
    }
}

CYahooField& CYahooFieldList::pending() {
    if (!pending_) {
        pending_ = std::make_unique<CYahooField>();
    }
    return *pending_;
}

void CYahooFieldList::setPendingKey(const TDesC8& text) {
    pending().key = TDes8(text.Ptr(), text.Length());
}

void CYahooFieldList::setPendingValue(const TDesC8& text) {
    pending().value = TDes8(text.Ptr(), text.Length());
}

void CYahooFieldList::commitPending() {
    if (pending_) {
        // The move empties pending_, so a second commit without new texts adds nothing.
        fields_.push_back(std::move(pending_));
    }
}

void CYahooFieldList::clear() {
    fields_.clear();
    pending_.reset();
}
