/*
 * Builds messages stamped with the current time; the copy constructor also carries over the
 * ticket.
 */
#include "MessageElement.h"

CMessageElement::CMessageElement() : CEventElement(0) {
    stampTime();
}

CMessageElement::CMessageElement(const CContactElement& owner) : CEventElement(owner.getNetworkId()) {
    contact_ = owner;
    stampTime();
}

CMessageElement::CMessageElement(const CContactElement& owner, std::string text) : CMessageElement(owner) {
    text_ = std::move(text);
}

// A copy keeps the ticket and time, so CMessageOutcomes treats it as the same message.
CMessageElement::CMessageElement(const CMessageElement& other)
    : CEventElement(other), text_(other.text_), kind_(other.kind_), time_(other.time_),
      ticket_(other.ticket_) {
    contact_ = other.contact_;
}
