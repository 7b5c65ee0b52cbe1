// The module's one export: its transfers, when the loader was built with the same version.
#include "MailTransferFunctions.h"
#include "PopTransfer.h"
#include "SmtpTransfer.h"

extern "C" __attribute__((visibility("default"))) const kmail::MailTransferFunctions*
kavio_mail_transfers(int version) {
    static constexpr kmail::MailTransferFunctions transfers{kmail::MailTransferVersion, &kmail::TransferMail,
                                                            &kmail::TransferPopCheck};
    return version == kmail::MailTransferVersion ? &transfers : nullptr;
}
