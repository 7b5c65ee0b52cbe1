#pragma once
// Where the file-transfer server and its senders hand a message for a contact: the OSCAR writer.
#include "ContactElement.h"
#include "Descriptors.h"

class CIM2IMFTMessageSink {
public:
    virtual ~CIM2IMFTMessageSink() = default;
    // Sends the message bytes to the contact's id as the text of a channel-1 message.
    virtual void sendIM2IMFTMessage(const CContactElement& contact, const TDesC8& message) = 0;
};
