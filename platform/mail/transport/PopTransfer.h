#pragma once
// The POP3 login on libcurl: CheckPop's transfer, the same contract.
#include "MailTypes.h"

#include <atomic>
#include <string>

namespace kmail {

MailResult TransferPopCheck(const ServerSettings& server, const std::string& user,
                            const std::string& password, const MailEvents& events,
                            const std::atomic<bool>* cancel);

} // namespace kmail
