/*
 * Constructors of the record base; Clear has nothing to forget.
 */
#include "EventElement.h"

CEventElement::CEventElement(int networkId) : networkId_(networkId) {}

CEventElement::CEventElement(int networkId, TrelinkEvent eventType)
    : networkId_(networkId), eventType_(eventType) {}

CEventElement::~CEventElement() = default;

void CEventElement::Clear() {}
