/*
 * Builds log entries that take the network id of the element that owns them.
 */
#include "LogElement.h"

CLogElement::CLogElement(const CEventElement& owner) : CEventElement(owner.getNetworkId()) {}

CLogElement::CLogElement(const CEventElement& owner, std::string text)
    : CEventElement(owner.getNetworkId()), text_(std::move(text)) {}
