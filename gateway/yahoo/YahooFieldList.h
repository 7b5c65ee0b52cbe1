#pragma once
// The fields of the packet being handled, in arrival order. The same key may occur several
// times; readers take the first remaining occurrence and remove it.
#include "Descriptors.h"
#include "YahooField.h"

#include <memory>
#include <string>
#include <vector>

class CYahooFieldList {
public:
    // The index of the first field with this key, or -1.
    int findKey(const TDesC8& key) const { return findKeyFrom(0, key); }
    int findKey(const std::string& key) const;
    int findKeyFrom(int start, const TDesC8& key) const;
    // The field's value; an index outside the list gives an empty value.
    const TDesC8& valueAt(int index) const;
    std::string valueText(int index) const { return valueAt(index).toString(); }
    void removeAt(int index);

    // Copies of the texts, whole.
    void setPendingKey(const TDesC8& text);
    void setPendingValue(const TDesC8& text);
    // The pending field joins the list.
    void commitPending();
    void clear();
    int count() const { return static_cast<int>(fields_.size()); }

private:
    CYahooField& pending();

    TFixedBuf8<1> empty_;
    std::vector<std::unique_ptr<CYahooField>> fields_;
    std::unique_ptr<CYahooField> pending_;
};
