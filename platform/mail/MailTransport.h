#pragma once
// Loads the mail module (see MailTransferFunctions.h) at the first transfer.
#include "LoadedModule.h"
#include "MailTransferFunctions.h"

#include <atomic>
#include <mutex>
#include <string>

namespace kmail {

class MailTransport {
public:
    // The code of the error raised when the module cannot be used.
    static constexpr int ErrorNoTransport = -1;

    // The module at that path; by default the one in the program's library folder.
    explicit MailTransport(std::string modulePath = win32::LoadedModule::BesideProgram(MailModuleFile));

    // The module's functions, loaded at the first call from any thread; null when the module
    // cannot be used, which is logged once.
    const MailTransferFunctions* Functions();
    // When the module cannot be used: the error event and the failed result a transfer reports.
    MailResult Refuse(const MailEvents& events);

    // The transport SendMail and CheckPop use. Install puts another in force (not owned) and
    // returns the one it replaces; nullptr restores the program's own.
    static MailTransport& Current();
    static MailTransport* Install(MailTransport* transport);
    // Puts a transport in force while it lives.
    class InForce {
    public:
        explicit InForce(MailTransport* transport) : previous_(Install(transport)) {}
        ~InForce() { Install(previous_); }
        InForce(const InForce&) = delete;
        InForce& operator=(const InForce&) = delete;

    private:
        MailTransport* previous_;
    };

private:
    std::mutex mutex_;
    std::string path_;
    win32::LoadedModule module_;
    const MailTransferFunctions* functions_ = nullptr;
    bool tried_ = false;
    std::string error_;
};

} // namespace kmail
