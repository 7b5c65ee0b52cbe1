/*
 * Both constructors give the network id to CEventElement; only the second sets the event, number
 * and pointer.
 */
#include "ValueElement.h"

CValueElement::CValueElement(int networkId) : CEventElement(networkId) {}

CValueElement::CValueElement(int networkId, TrelinkEvent eventType, int value, void* pointer)
    : CEventElement(networkId, eventType), value_(value), pointer_(pointer) {}
