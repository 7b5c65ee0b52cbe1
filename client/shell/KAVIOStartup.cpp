#include "KAVIOStartup.h"

#include <cstdlib>
#include <exception>
#include <string_view>

#include "AccountLock.h"
#include "ClientFolder.h"
#include "ClientFolderRegistry.h"
#include "DialogService.h"
#include "KAV2Settings.h"
#include "KAVIOShareFiles.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "KWFiles.h"
#include "KWFormUtils.h"
#include "RestoreCommit.h"
#include "ZipWriter.h"
#include "kavioConnectionRates.h"

namespace KAVIOStartup {

int Initialize() {
    KAVIOglobal::OptionsNetworkPage = 0;
    // A fresh user has no client folder yet; without it nothing could be written back. It
    // holds passwords, so it is the user's alone, and what a cut-off write or backup left goes.
    ClientFolder::Prepare(KWFiles::AppFolder());
    // The backup program holds the account while it backs it up or restores it; a client
    // started now would read it half restored and write its own files over it at exit.
    AccountLock Account = AccountLock::Take(KWFiles::AppFolder());
    if (Account.state() == AccountLock::State::Busy) {
        vcl::messageBox("KAVIO",
                        "The account in " + KWFiles::AppFolder() +
                            " is being backed up or restored by the backup program. KAVIO cannot start "
                            "until that has finished: wait for it to complete, then start KAVIO again.",
                        vcl::MsgIcon::Warning, vcl::mbOK);
        return 1;
    }
    // A restore cut off by a crash is finished (or undone) before anything reads the account;
    // one that cannot be finished leaves it mixed, and the client does not start on it.
    if (std::string Message = RestoreCommit::FinishBeforeUse(KWFiles::AppFolder()); !Message.empty()) {
        // Told with the account let go: a backup started meanwhile is not told one runs.
        Account.Release();
        vcl::messageBox(RestoreCommit::NotFinishedCaption, Message, vcl::MsgIcon::Error, vcl::mbOK);
        return 1;
    }
    kzip::RemoveStaleBuildFolders(KWFiles::AppFolder());
    // What an installer would have put there: skins, sounds and a first kavio.ini. A folder
    // that cannot take them cannot take the account either: say so, and why, before anything
    // else goes wrong for want of them.
    const KAVIOShareFiles::Installed Installed =
        KAVIOShareFiles::InstallMissing(KAVIOShareFiles::ShareFolder(), KWFiles::AppFolder());
    if (Installed.Error != 0) {
        vcl::messageBox("KAVIO", KAVIOShareFiles::FailureText(Installed, KWFiles::AppFolder()),
                        vcl::MsgIcon::Error, vcl::mbOK);
        return 1;
    }
    // Stands in for the installer's uninstall entry, through which the backup program finds us.
    ClientFolderRegistry::RegisterClientFolder(KWFiles::AppFolder());
    try {
        Settings = std::make_unique<TKAV2Settings>(
            [](int minimum) { return KAVIOglobal::DirectXVersionAtLeast(minimum); });
    } catch (const std::exception&) {
        Settings.reset();
        return 1;
    }
    kavioConnectionRates::ApplyConnectionRates(*Settings);
    return 0;
}

bool ScreenForBoxes() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (const char* platform = std::getenv("QT_QPA_PLATFORM")) {
        const std::string_view name = platform;
        if (name.starts_with("offscreen") || name.starts_with("minimal"))
            return false;
    }
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

void TellNotStarted(const KAVInstanceManager::Claim& Claim, const std::string& AppFolder) {
    using Outcome = KAVInstanceManager::Outcome;
    std::string Text;
    vcl::MsgIcon Icon = vcl::MsgIcon::Warning;
    switch (Claim.Result) {
    case Outcome::FirstInstance:
    case Outcome::HandedOver:
        return;
    case Outcome::OtherSession:
        Text = "KAVIO is already running on " + AppFolder +
               ", started in another session (another desktop, ssh or su). Close KAVIO there, then start "
               "it again.";
        break;
    case Outcome::NoAnswer:
        Text = "KAVIO is already running on " + AppFolder +
               ", but it does not answer. Close that KAVIO, then start it again.";
        break;
    case Outcome::Failed:
        Icon = vcl::MsgIcon::Error;
        // The folder that could not be made is told as a folder that cannot take the first files.
        Text = Claim.FolderError != 0 ? KAVIOShareFiles::FailureText({0, "", Claim.FolderError}, AppFolder)
                                      : "KAVIO cannot start: " + Claim.Error + ".";
        break;
    }
    vcl::messageBox("KAVIO", Text, Icon, vcl::mbOK);
}

vcl::HelpWindow::Hooks HelpWindowHooks() {
    vcl::HelpWindow::Hooks hooks;
    hooks.OpenWebAddress = [](const std::string& address) { KWFiles::OpenDocument(address); };
    hooks.RestorePosition = [](QWidget* window) {
        if (!KWFormUtils::RestoreFormPosition(window, true, false))
            KWFormUtils::CenterForm(window);
    };
    hooks.SavePosition = [](QWidget* window) { KWFormUtils::SaveFormPosition(window); };
    hooks.KeyReleased = [](int key, Qt::KeyboardModifiers modifiers) {
        if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
            main->HandlePanicKey(key, modifiers);
    };
    return hooks;
}

} // namespace KAVIOStartup
