/*
 * A plain holder: the setters and getters store and return the number and pointer unchanged, and
 * both default to zero and null.
 */
#pragma once
// A record carrying one number and one untyped pointer.
#include "EventElement.h"

class CValueElement : public CEventElement {
public:
    explicit CValueElement(int networkId);
    CValueElement(int networkId, TrelinkEvent eventType, int value, void* pointer);

    void setValue(int value) { value_ = value; }
    int getValue() const { return value_; }
    void setPointer(void* pointer) { pointer_ = pointer; }
    void* getPointer() const { return pointer_; }

private:
    int value_ = 0;
    // Nothing in this class frees it; the record only carries the address.
    void* pointer_ = nullptr;
};
