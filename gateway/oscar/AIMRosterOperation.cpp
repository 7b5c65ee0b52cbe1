/*
 * Builds the pending change from its operation code, starting step and contact.
 */
#include "AIMRosterOperation.h"

CAIMRosterOperation::CAIMRosterOperation(const CContactElement& contact, uint32_t operation, uint32_t step)
    : operation_(operation), step_(step), contact_(contact) {}
