// A mail module of another build: whatever version it is asked for, it hands over a table of
// the next version, whose transfers are missing.
#include "MailTransferFunctions.h"

extern "C" __attribute__((visibility("default"))) const kmail::MailTransferFunctions*
kavio_mail_transfers(int) {
    static constexpr kmail::MailTransferFunctions other{kmail::MailTransferVersion + 1, nullptr, nullptr};
    return &other;
}
