/*
 * Loads the mail module once and hands out its function table, through a process-wide transport
 * that can be swapped. Functions opens the module only on the first call, under mutex_, and keeps
 * either the table or the error text; Refuse reports that error through the events.
 */
#include "MailTransport.h"

#include <cstdio>

namespace kmail {

namespace {

std::atomic<MailTransport*>& installed() {
    static std::atomic<MailTransport*> transport{nullptr};
    return transport;
}

} // namespace

MailTransport::MailTransport(std::string modulePath) : path_(std::move(modulePath)) {}

const MailTransferFunctions* MailTransport::Functions() {
    std::lock_guard lock(mutex_);
    // A failed load is not retried and not printed again; later calls get the same null.
    if (tried_)
        return functions_;
    tried_ = true;
    MailModuleFactory* factory = nullptr;
    if (std::optional<std::string> failed = module_.Open(path_, MailModuleExport, factory)) {
        error_ = *failed;
    } else if (const MailTransferFunctions* f = factory(MailTransferVersion);
               !f || f->version != MailTransferVersion || !f->sendMail || !f->checkPop) {
        error_ = path_ + " is of another version";
        module_.Close();
    } else {
        functions_ = f;
        return functions_;
    }
    std::fprintf(stderr, "kavio: mail transport not loaded, mail cannot be sent: %s\n", error_.c_str());
    return nullptr;
}

MailResult MailTransport::Refuse(const MailEvents& events) {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        text = "The mail transport could not be loaded: " + error_;
    }
    if (events.OnError)
        events.OnError(ErrorNoTransport, text);
    return MailResult{false, false, ErrorNoTransport, text};
}

MailTransport& MailTransport::Current() {
    static MailTransport own;
    MailTransport* transport = installed().load();
    // Without an installed transport, the function-local default is used.
    return transport ? *transport : own;
}

MailTransport* MailTransport::Install(MailTransport* transport) {
    // Returns the previous transport so a caller can put it back.
    return installed().exchange(transport);
}

} // namespace kmail
