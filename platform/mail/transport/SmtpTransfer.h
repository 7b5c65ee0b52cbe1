#pragma once
// The SMTP transfer on libcurl: the message built with libcurl's MIME parts, the HTML in UTF-8
// quoted-printable and each picture it names a base64 part with its Content-ID.
#include "MailMessage.h"
#include "MailTypes.h"

#include <atomic>
#include <string>
#include <vector>

namespace kmail {

// Header lines of the message (line breaks of the values stripped, non-ASCII encoded).
std::vector<std::string> MessageHeaders(const MailMessage& message, long long now);

// SendMail's transfer: the same contract.
MailResult TransferMail(const ServerSettings& server, const MailMessage& message, const MailEvents& events,
                        const std::atomic<bool>* cancel);

} // namespace kmail
