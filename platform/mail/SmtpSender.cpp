/*
 * Hands the mail to the send function of the transport now in force; when that transport's module
 * cannot be used, it returns the transport's refusal instead.
 */
#include "SmtpSender.h"

#include "MailTransport.h"

namespace kmail {

MailResult SendMail(const ServerSettings& server, const MailMessage& message, const MailEvents& events,
                    const std::atomic<bool>* cancel) {
    MailTransport& transport = MailTransport::Current();
    const MailTransferFunctions* transfers = transport.Functions();
    return transfers ? transfers->sendMail(server, message, events, cancel) : transport.Refuse(events);
}

} // namespace kmail
