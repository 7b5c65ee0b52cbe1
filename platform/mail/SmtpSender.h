#pragma once
// Sends one HTML mail over SMTP: a multipart/related message built with libcurl's MIME parts,
// the HTML in UTF-8 quoted-printable and each picture it names a base64 part with its
// Content-ID. Blocks until the server has answered; the events run on the calling thread.
#include "MailMessage.h"
#include "MailTypes.h"

#include <atomic>

namespace kmail {

// Header lines of the message (line breaks of the values stripped, non-ASCII encoded).
std::vector<std::string> MessageHeaders(const MailMessage& message, long long now);

// A message with an invalid address is refused before anything is sent (an error event and a
// failed result). cancel may be null; once the whole message has gone it no longer stops it.
MailResult SendMail(const ServerSettings& server, const MailMessage& message, const MailEvents& events,
                    const std::atomic<bool>* cancel);

} // namespace kmail
