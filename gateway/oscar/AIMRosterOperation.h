#pragma once
// The one contact-list change in progress on a connection: what it does, how far it got, and the
// contact it was started with.
#include "ContactElement.h"

#include <cstdint>

class CAIMRosterOperation {
public:
    // Operation codes.
    static constexpr uint32_t kAddUser = 1;
    static constexpr uint32_t kRemoveUser = 2;
    static constexpr uint32_t kChangeNick = 3;
    static constexpr uint32_t kAddGroup = 4;

    // Keeps a copy of the contact.
    CAIMRosterOperation(const CContactElement& contact, uint32_t operation, uint32_t step);

    uint32_t getOperation() const { return operation_; }
    uint32_t getStep() const { return step_; }
    void setStep(uint32_t step) { step_ = step; }
    CContactElement& getContact() { return contact_; }
    const CContactElement& getContact() const { return contact_; }

private:
    uint32_t operation_;
    uint32_t step_;
    CContactElement contact_;
};
