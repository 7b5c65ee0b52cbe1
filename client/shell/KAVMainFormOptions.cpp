// The main window's options pieces: opening the options window and acting on its OK, the
// capture stop it waits for, and the debug log its steps write to.
#include "KAVMainForm.h"

#include "DebugForm.h"
#include "DialogService.h"
#include "DirectoryForm.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "OptionsForm.h"
#include "PreviewForm.h"
#include "PrivChatForm.h"
#include "RatingChangeForm.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <exception>

// A call while the options window is already open only refreshes its video device list. The rating
// and port settings are kept first so the OK can compare old against new.
void TfrmKAV2Main::ShowOptions(QWidget* Asker) {
    if (!ConMan || !Settings)
        return;
    ConMan->VideoDriversListGet();
    if (FOptionsForm) {
        FOptionsForm->FillVideoDevices();
        return;
    }
    const bool wasAdult = Settings->AdultRating;
    const bool oldPalPorts = Settings->UseOldPalUDPPorts;
    FOptionsForm = new TfrmOptions(this);
    // QPointer tests false once a chat window is gone, so only chats that still exist count as a
    // call.
    bool inCall = ConMan->ConferenceMode;
    for (const QPointer<TfrmPrivChat>& chat : FPrivateChats)
        inCall = inCall || chat;
    // While in a call, the camera choice and adjustment controls are disabled.
    if (inCall)
        for (QWidget* w :
             std::initializer_list<QWidget*>{FOptionsForm->optvideoNo, FOptionsForm->optVideoYes,
                                             FOptionsForm->lstVideoDevices, FOptionsForm->btnCamAdjust})
            w->setEnabled(false);
    try {
        const int result = FOptionsForm->ShowModal();
        // Deleted before any setting is acted on. The pointer is cleared so the re-entry check
        // above finds no window.
        delete FOptionsForm.data();
        FOptionsForm = nullptr;
        if (result != vcl::mrOk)
            return;
        // The window is closed rather than applying the other changes, since the ports need a new
        // start.
        if (Settings->UseOldPalUDPPorts != oldPalPorts) {
            // The pal ports change only with a new start.
            close();
            return;
        }
        if (FDirectory)
            FDirectory->SetRequiresPalAuth(Settings->RequiresPalAuth);
        ConMan->ChangeSettings(false);
        KAVIOWinMan::ApplyChatFonts();
        if (Settings->AdultRating != wasAdult) {
            // Turning the adult rating off must be confirmed. When the user declines, the setting
            // goes back to on and the engine is told so.
            if (!Settings->AdultRating) {
                if (TfrmRatingChange::Execute()) {
                    ConMan->SetAdultRating(false);
                    ConMan->ServerDisconnect();
                    ConMan->GetServerList();
                } else {
                    Settings->AdultRating = true;
                    ConMan->SetAdultRating(true);
                }
            } else {
                ConMan->SetAdultRating(true);
                ConMan->GetServerList();
            }
        }
        UpdateExternalIM(false);
    } catch (const std::exception&) {
        delete FOptionsForm.data();
        FOptionsForm = nullptr;
        vcl::messageBox("", "Error Showing Options dialog", vcl::MsgIcon::None, vcl::mbOK,
                        Asker ? Asker : this);
    }
}

// Expects the options window to be open: FOptionsForm is used without a check. Outside a camera
// adjust it only reports the shutdown.
void TfrmKAV2Main::OptionsCaptureStopped() {
    TfrmOptions* options = FOptionsForm;
    if (!options->CamAdjustPending) {
        options->OnVideoCaptureShutDown();
        return;
    }
    if (options->VideoOffPending)
        options->OnVideoCaptureShutDown();
    else if (FPreview)
        ShowSourceDialogWithPreview();
    // Checked again before clearing the pending flag, instead of reusing the pointer read at the
    // start.
    if (FOptionsForm)
        FOptionsForm->CamAdjustPending = false;
}
