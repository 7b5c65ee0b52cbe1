// The main window's video pieces: the self view, the preview and stream frames it hands on,
// and the capture stop that Camera Source waits for.
#include "KAVMainForm.h"

#include "ComposeMessageForm.h"
#include "DialogService.h"
#include "FirstRunForm.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KWFormUtils.h"
#include "MessageCenterForm.h"
#include "OptionsForm.h"
#include "PreviewForm.h"
#include "ProfileSetForm.h"
#include "VideoImage.h"
#include "emailForm.h"

#include <QFrame>

#include <algorithm>
#include <exception>

namespace {

constexpr const char* SelfViewPosition = "SelfView";

} // namespace

void TfrmKAV2Main::ShowSelfView(bool Show) {
    if (Show) {
        SelfViewShown = true;
        if (!FPreview) {
            FPreview = new TfrmPreview;
            if (!KWFormUtils::RestoreFormPositionAs(FPreview, SelfViewPosition, false, false)) {
                const QRect outer = frameGeometry();
                FPreview->move(outer.left() + outer.width(), outer.top());
            }
            FPreview->UserIdNum = 0;
            FPreview->ChanId = 0;
            FPreview->SetTitle("Preview");
            FPreview->SetShowDetails(true);
            FPreview->show();
            KWFormUtils::RestoreFormPositionAs(FPreview, SelfViewPosition, false, false);
        } else {
            FPreview->show();
        }
        if (ConMan)
            ConMan->VideoPreviewSet(true);
        sbMain->SetItemState("CAMERA", true);
    } else {
        SelfViewShown = false;
        if (ConMan)
            ConMan->VideoPreviewSet(false);
        if (FPreview)
            FPreview->hide();
    }
    if (ConMan)
        ConMan->VideoDriverUpdateCameraMode();
}

void TfrmKAV2Main::PreviewFrameHandler(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel) {
    // While the first-run wizard runs, its camera page shows the frames and nothing else does.
    if (FirstRunActive) {
        if (FFirstRun)
            KAVIOWinMan::DrawVideoFrame(FFirstRun->imgVideo, Pixels, Width, Height, BytesPerPixel, true);
        return;
    }
    if (SelfViewShown && FPreview)
        FPreview->ShowFrame(Pixels, Width, Height, BytesPerPixel);
    if (SelfTimerActive <= 0)
        return;
    // A composer may close while it shows a frame; the list is walked on a copy.
    const std::vector<QPointer<TfrmComposeMessage>> composers = FComposers;
    for (const QPointer<TfrmComposeMessage>& composer : composers)
        if (composer && composer->SelfTimerRunning())
            composer->ShowFrame(UIId, Pixels, Width, Height, BytesPerPixel);
    KAVIOWinMan::RouteFrameToEmailForms(UIId, Pixels, Width, Height, BytesPerPixel);
}

void TfrmKAV2Main::VideoFrameHandler(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel) {
    // One window takes the frame: the message center's playback, a composer, an e-mail
    // window's picture, the profile editor's picture, in that order.
    if (FMessageCenter && FMessageCenter->ViewUIId() == UIId) {
        FMessageCenter->DrawFrame(Pixels, Width, Height, BytesPerPixel);
        return;
    }
    for (const QPointer<TfrmComposeMessage>& composer : FComposers)
        if (composer && composer->UIId == UIId) {
            composer->ShowFrame(UIId, Pixels, Width, Height, BytesPerPixel);
            return;
        }
    if (TfrmEmail* email = KAVIOWinMan::FindEmailForm(UIId)) {
        email->CaptureFrame(UIId, Pixels, Width, Height, BytesPerPixel);
        return;
    }
    if (FProfileEditor && UIId != -1 && FProfileEditor->CaptureUIId() == UIId)
        FProfileEditor->CaptureFrame(UIId, Pixels, Width, Height, BytesPerPixel);
}

void TfrmKAV2Main::CaptureStoppedHandler() {
    // The options window takes the capture stop first.
    if (FOptionsForm) {
        OptionsCaptureStopped();
        return;
    }
    // The first-run wizard's camera changes complete here.
    if (FFirstRun) {
        FFirstRun->OnVideoCaptureShutDown();
        return;
    }
    if (FPreview && FPreview->SourceDialogPending) {
        FPreview->SourceDialogPending = false;
        ShowSourceDialogWithPreview();
    }
}

bool TfrmKAV2Main::StopCaptureForSourceDialog(QWidget* Asker) {
    if (std::any_of(FComposers.begin(), FComposers.end(),
                    [](const QPointer<TfrmComposeMessage>& c) { return !c.isNull(); })) {
        KAVIOglobal::SkinMessageBox("",
                                    "Camera Source is not available when a Message Composer Window is open.",
                                    vcl::mbOK, KAVIOglobal::mtWarning, Asker);
        return false;
    }
    if (!ConMan)
        return false;
    // The driver shows its dialog only once the capture has stopped; the capture-stopped
    // handler takes over when the connection manager reports that.
    ConMan->CaptureStopWatch = true;
    ConMan->VideoPreviewSet(false);
    return true;
}

void TfrmKAV2Main::ShowSourceDialogWithPreview() {
    if (!FPreview || !ConMan)
        return;
    try {
        FPreview->imgVideo->hide();
        FPreview->pnlManufacturer->show();
        ConMan->VfwPreviewOn(reinterpret_cast<DWYCO_WINDOW>(FPreview->pnlManufacturer->winId()));
        ConMan->ShowVfwSourceDialog();
        FPreview->imgVideo->show();
        FPreview->pnlManufacturer->hide();
        ConMan->VfwPreviewOff();
        ConMan->VideoPreviewSet(true);
    } catch (const std::exception&) {
        // The driver's dialog is a convenience: the self view goes on as it can.
    }
}
