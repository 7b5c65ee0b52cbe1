#pragma once
// Sends one HTML mail over SMTP: a multipart/related message, the HTML in UTF-8
// quoted-printable and each picture it names a base64 part with its Content-ID. Blocks until the
// server has answered; the events run on the calling thread. The transfer runs in the mail
// module, loaded with the first mail.
#include "MailMessage.h"
#include "MailTypes.h"

#include <atomic>

namespace kmail {

// A message with an invalid address is refused before anything is sent (an error event and a
// failed result), as is every message when the mail module cannot be loaded. cancel may be
// null; once the whole message has gone it no longer stops it.
MailResult SendMail(const ServerSettings& server, const MailMessage& message, const MailEvents& events,
                    const std::atomic<bool>* cancel);

} // namespace kmail
