#pragma once
// The mail transfers live in a module of their own, libkavio_mail.so: the transfer library they
// run on pulls in TLS, directory and name libraries that a program needs only once it sends its
// first mail. The module hands its functions over through one C export, and the version keeps a
// module of another build from being used.
#include "MailMessage.h"
#include "MailTypes.h"

#include <atomic>
#include <string>

namespace kmail {

struct MailTransferFunctions {
    int version;
    MailResult (*sendMail)(const ServerSettings& server, const MailMessage& message, const MailEvents& events,
                           const std::atomic<bool>* cancel);
    MailResult (*checkPop)(const ServerSettings& server, const std::string& user, const std::string& password,
                           const MailEvents& events, const std::atomic<bool>* cancel);
};

inline constexpr int MailTransferVersion = 1;
inline constexpr char MailModuleFile[] = "libkavio_mail.so";
inline constexpr char MailModuleExport[] = "kavio_mail_transfers";
using MailModuleFactory = const MailTransferFunctions*(int version);

} // namespace kmail

extern "C" const kmail::MailTransferFunctions* kavio_mail_transfers(int version);
