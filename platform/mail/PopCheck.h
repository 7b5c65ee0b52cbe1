#pragma once
// The POP3 login some providers ask for before they relay mail: log in (after STLS when the
// server offers it), NOOP, QUIT. Blocks; the events run on the calling thread. The transfer runs
// in the mail module, loaded with the first mail; without it the check fails.
#include "MailTypes.h"

#include <atomic>
#include <string>

namespace kmail {

MailResult CheckPop(const ServerSettings& server, const std::string& user, const std::string& password,
                    const MailEvents& events, const std::atomic<bool>* cancel);

} // namespace kmail
