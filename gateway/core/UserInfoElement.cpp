/*
 * Stores a contact's search fields; the three text setters pass their argument through stringLeft
 * with kFieldLimit, while age and gender are stored as given.
 */
#include "UserInfoElement.h"

#include "TextHelpers.h"

CUserInfoElement::CUserInfoElement() = default;

void CUserInfoElement::setFirstName(std::string firstName) {
    firstName_ = stringLeft(firstName, kFieldLimit);
}

void CUserInfoElement::setLastName(std::string lastName) {
    lastName_ = stringLeft(lastName, kFieldLimit);
}

void CUserInfoElement::setEmail(std::string email) {
    email_ = stringLeft(email, kFieldLimit);
}
