// The main window's side of auto-update, the directory state it needs and the debug log.
#include "DirectoryForm.h"
#include "KAVMainForm.h"
#include "OptionsForm.h"

#include "AutoUpdateForm.h"
#include "DebugForm.h"
#include "DialogService.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The code the engine's download ends with.
enum UpdateDone : int { SignatureFailed = 0, DownloadFailed = 1, RunFailed = 2, InProgress = 3 };

// The options window holds settings an update check could change under it.
void showUpdateState(TfrmAutoUpdate* form, const QString& Text) {
    // The same text goes to the status label and to the message box.
    form->lblStatus->setText(Text);
    form->memoMessage->setPlainText(Text);
}

} // namespace

// ConMan is used without a check and must already exist; UnwireUpdateEvents clears exactly these
// five callbacks.
void TfrmKAV2Main::WireUpdateEvents() {
    ConMan->OnAutoUpdateStatus = [this](const std::string& Text, bool CheckOK, bool Available) {
        AutoUpdateStatusHandler(Text, CheckOK, Available);
    };
    ConMan->OnAutoUpdateProgress = [this](const std::string& Text, int Percent) {
        AutoUpdateProgressHandler(Text, Percent);
    };
    ConMan->OnAutoUpdateDone = [this](int Code) { AutoUpdateDoneHandler(Code); };
    ConMan->OnDirectoryStatus = [this](const std::string& Text) { DirectoryStatusHandler(Text); };
    ConMan->OnDebugMessage = [this](const std::string& Text) { DebugLog(Text); };
}

void TfrmKAV2Main::UnwireUpdateEvents() {
    ConMan->OnAutoUpdateStatus = nullptr;
    ConMan->OnAutoUpdateProgress = nullptr;
    ConMan->OnAutoUpdateDone = nullptr;
    ConMan->OnDirectoryStatus = nullptr;
    ConMan->OnDebugMessage = nullptr;
}

void TfrmKAV2Main::FreeAutoUpdate() {
    // Called from the window's own close step: it goes once that step is over.
    if (TfrmAutoUpdate* form = FAutoUpdateForm) {
        form->hide();
        form->deleteLater();
    }
    // The pointer is cleared even when no window exists.
    FAutoUpdateForm = nullptr;
}

void TfrmKAV2Main::CheckForUpdates() {
    if (!ConMan)
        return;
    // Auto-update is set up before the checks below, so even a refused manual check still sets it
    // up.
    ConMan->SetupAutoUpdate();
    if (!FOptionsForm.isNull()) {
        vcl::messageBox("Note", "Please close the options dialog before checking for updates",
                        vcl::MsgIcon::Information, vcl::mbOK, this);
        return;
    }
    if (!DirectoryOnline) {
        vcl::messageBox("Note", "Please enter a server before checking for updates",
                        vcl::MsgIcon::Information, vcl::mbOK, this);
        return;
    }
    // ManualUpdateCheck lets AutoUpdateStatusHandler also report "not needed" and failed checks,
    // which an automatic check leaves silent.
    ManualUpdateCheck = true;
    if (!FAutoUpdateForm)
        FAutoUpdateForm = KAVIOWinMan::ShowAutoUpdate();
    ConMan->ForceAutoUpdateCheck();
}

void TfrmKAV2Main::AutoUpdateStatusHandler(const std::string& Text, bool CheckOK, bool Available) {
    // Every status sets AutoUpdateSeen. An available update opens the window even for an automatic
    // check, unless the options window is shown, in which case this status is dropped.
    AutoUpdateSeen = true;
    if (Available) {
        if (!FAutoUpdateForm) {
            if (KAVIOWinMan::OptionsShown())
                return;
            FAutoUpdateForm = KAVIOWinMan::ShowAutoUpdate();
        }
        FAutoUpdateForm->memoMessage->setPlainText(QString::fromStdString(Text));
        FAutoUpdateForm->btnUpdate->setEnabled(true);
        FAutoUpdateForm->lblStatus->setText("Update Available!");
        return;
    }
    // No update available: this is reported only for a manual check whose window is still open.
    if (!ManualUpdateCheck || !FAutoUpdateForm)
        return;
    FAutoUpdateForm->btnUpdate->setEnabled(false);
    if (CheckOK) {
        FAutoUpdateForm->memoMessage->setPlainText("Auto Update Not Needed, you have the latest version.");
        FAutoUpdateForm->lblStatus->setText("Auto Update Not Needed!");
    } else {
        showUpdateState(FAutoUpdateForm, "Auto Update Check Failed!");
    }
}

void TfrmKAV2Main::AutoUpdateProgressHandler(const std::string& Text, int Percent) {
    if (!FAutoUpdateForm)
        return;
    FAutoUpdateForm->lblStatus->setText(QString::fromStdString(Text));
    FAutoUpdateForm->fgStatus->setValue(Percent);
}

void TfrmKAV2Main::AutoUpdateDoneHandler(int Code) {
    TfrmAutoUpdate* form = FAutoUpdateForm;
    if (!form)
        return;
    // The download is over whatever the outcome, so Cancel becomes Close; the window is restored,
    // kept on top and shown so the result cannot go unseen.
    form->DownloadStarted = false;
    form->btnCancel->setText("Close");
    if (form->isMinimized())
        form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    form->show();
    form->raise();
    switch (Code) {
    case SignatureFailed:
        showUpdateState(form, "Signature Failed!");
        break;
    case DownloadFailed:
        showUpdateState(form, "Download Failed!");
        break;
    case RunFailed:
        showUpdateState(form, "Run Failed!");
        break;
    case InProgress:
        // The update replaces the program: nothing may ask a question on the way out.
        if (Settings)
            Settings->NoNagMC = true;
        showUpdateState(form, "Update In Progress!");
        UpdateInProgress = true;
        // With auto-do-it checked the program closes at once. Otherwise the question is posted to
        // run after the engine's step, and the QPointer turns a window freed meanwhile into a null
        // argument.
        if (form->chkAutoDoIt->isChecked())
            close();
        else
            // The engine tells this inside its step: the box waits until the step is over.
            ConMan->Prompts.Post(
                [form = QPointer<TfrmAutoUpdate>(form)] { AutoUpdateForm::UpdateDownloaded(form.data()); });
        break;
    // An unknown code leaves the window showing Close with its previous status text.
    default:
        break;
    }
}

void TfrmKAV2Main::DirectoryStatusHandler(const std::string& Text) {
    // Any text other than exactly "Offline" counts as online; CheckForUpdates refuses to check
    // while this flag is false.
    DirectoryOnline = Text != "Offline";
    if (FDirectory)
        FDirectory->SetServerStatus(Text);
}

void TfrmKAV2Main::DebugLog(const std::string& Text) {
    // Lines are dropped unless the manager is in debug mode, which CreateConnectionManager takes
    // from Settings->Debug.
    if (ConMan && ConMan->DebugMode)
        DebugForm::AddDebugLine(Text);
}
