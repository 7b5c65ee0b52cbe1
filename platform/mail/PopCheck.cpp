/*
 * Hands the POP3 check to the transfer function of the transport now in force; when that
 * transport's mail module cannot be used, it returns the transport's refusal instead.
 */
#include "PopCheck.h"

#include "MailTransport.h"

namespace kmail {

MailResult CheckPop(const ServerSettings& server, const std::string& user, const std::string& password,
                    const MailEvents& events, const std::atomic<bool>* cancel) {
    MailTransport& transport = MailTransport::Current();
    const MailTransferFunctions* transfers = transport.Functions();
    return transfers ? transfers->checkPop(server, user, password, events, cancel) : transport.Refuse(events);
}

} // namespace kmail
