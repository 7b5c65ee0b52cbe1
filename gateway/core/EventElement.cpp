#include "EventElement.h"

CEventElement::CEventElement(int networkId) : networkId_(networkId) {}

CEventElement::CEventElement(int networkId, int eventType) : networkId_(networkId), eventType_(eventType) {}

CEventElement::~CEventElement() = default;

void CEventElement::Clear() {}
