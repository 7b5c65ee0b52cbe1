// The wizard's camera page: the camera list, the switch to no video and back, the mode swap
// and the capture stop that completes each change.
#include "FirstRunForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "VclTag.h"
#include "VideoImage.h"
#include "kavioVideoDrivers.h"

namespace {

// The mode button is captioned with the mode it would switch to: while the engine is in DX9 mode
// it offers VFW, otherwise DirectX (see CaptionModeButton).
const char* const DirectXModeCaption = "Change to DirectX Mode";
const char* const VfwModeCaption = "Change to VFW Mode";

// Null when there is no connection manager or it holds no driver list. Every caller checks for
// null, so the page still builds and behaves with no engine.
const TDrivers* drivers() {
    return ConMan && ConMan->VideoDrivers ? &ConMan->VideoDrivers->Drivers : nullptr;
}

} // namespace

void TfrmFirstRun::Log(const std::string& Text) {
    if (ConMan)
        ConMan->DebugLog(Text);
}

// Rebuilds the rows in the manager's driver order, so row N is always the Nth driver, which
// ChooseCamera relies on. The blocker keeps clear and addItem from raising selection signals that
// would run the list's click handler.
void TfrmFirstRun::ListCameras() {
    const QSignalBlocker quiet(lstCameras);
    lstCameras->clear();
    if (const TDrivers* list = drivers())
        for (const TDriver& d : *list)
            lstCameras->addItem(QString::fromStdString(d.DriverName));
}

// The remembered position is the list's tag. The radios and clicks set it from the selection, and
// a mode swap resets it to 0. An out-of-range tag, such as -1 saved with nothing selected, leaves
// the selection as it is.
void TfrmFirstRun::ReselectRemembered() {
    const int remembered = vcl::tag(lstCameras);
    if (remembered >= 0 && remembered < lstCameras->count())
        SelectCamera(remembered);
    btnNext->setEnabled(SelectedCamera() >= 0);
}

// The engine is asked to refresh its driver list before the rows are built. With no drivers, no
// video is forced into the settings and Use Video is disabled, so the check below always lands on
// Don't Send Video.
void TfrmFirstRun::FillCameras() {
    if (ConMan)
        ConMan->VideoDriversListGet();
    ListCameras();
    if (lstCameras->count() == 0) {
        if (Settings)
            Settings->NoVideo = true;
        optDontSentVideo->setChecked(true);
        optDontSentVideo->setText("Don't Send Video - (No capture devices were detected)");
        optUseVideoDevice->setEnabled(false);
        lstCameras->setEnabled(false);
    }
    if (Settings && Settings->NoVideo)
        optDontSentVideo->setChecked(true);
    else
        optUseVideoDevice->setChecked(true);
    CaptionModeButton();
}

void TfrmFirstRun::CaptionModeButton() {
    btnChangeToDx9->setText(ConMan && ConMan->DX9Mode ? VfwModeCaption : DirectXModeCaption);
}

// Only the first selected item counts.
int TfrmFirstRun::SelectedCamera() const {
    const QList<QListWidgetItem*> selected = lstCameras->selectedItems();
    return selected.isEmpty() ? -1 : lstCameras->row(selected.front());
}

// ClearAndSelect leaves exactly that row selected. Any position outside the rows clears the
// selection instead.
void TfrmFirstRun::SelectCamera(int Position) {
    const QSignalBlocker quiet(lstCameras);
    if (Position >= 0 && Position < lstCameras->count())
        lstCameras->setCurrentRow(Position, QItemSelectionModel::ClearAndSelect);
    else
        lstCameras->clearSelection();
}

// Example: with a saved number of 3 and drivers numbered 0, 3, 5, the answer is position 1. With
// no driver numbered 3 and four rows, 3 is taken as a position. A matched driver beyond the rows
// gives -1 without trying the fallback.
int TfrmFirstRun::SavedCameraPosition() const {
    if (!Settings)
        return -1;
    const int32_t saved = Settings->DriverIndex;
    if (const TDrivers* list = drivers()) {
        int position = 0;
        for (const TDriver& d : *list) {
            if (d.DriverIndex == saved)
                return position < lstCameras->count() ? position : -1;
            ++position;
        }
    }
    return saved >= 0 && saved < lstCameras->count() ? saved : -1;
}

// When no driver is found at Position, video is turned off instead of keeping the previous driver.
void TfrmFirstRun::ChooseCamera(int Position) {
    if (!Settings)
        return;
    const TDrivers* list = drivers();
    const TDriver* driver = list ? list->GetItem(Position) : nullptr;
    if (!driver) {
        Settings->NoVideo = true;
        return;
    }
    // The engine's driver number, which is what the capture set-up looks the driver up by.
    Settings->DriverName = driver->DriverName;
    Settings->DriverIndex = driver->DriverIndex;
    Settings->NoVideo = false;
}

// Apply is kept in applyPending_, and the capture-stopped step restarts the preview only when it
// is set. NoVideo follows the radio, and a camera is taken only when Use Video is checked and a
// row is selected.
void TfrmFirstRun::ApplyVideo(bool Apply) {
    applyPending_ = Apply;
    if (Settings) {
        Settings->NoVideo = optDontSentVideo->isChecked();
        if (const int camera = SelectedCamera(); optUseVideoDevice->isChecked() && camera >= 0)
            ChooseCamera(camera);
    }
    StopPreview();
}

// In DX9 mode the capture is stopped here and the capture-stopped step runs at once, inside this
// call. In VFW mode only the preview is turned off, with the watch flag raised first, and the step
// runs later when the main window passes on the engine's notice.
void TfrmFirstRun::StopPreview() {
    if (!ConMan)
        return;
    if (ConMan->DX9Mode) {
        Log("1st Run: Turn Off Preview - DirectX mode");
        ConMan->VideoPreviewSet(false);
        ConMan->CaptureStopWatch = false;
        ConMan->FvideoPreviewID = -1;
        ConMan->SetCaptureEnabled(false);
        OnVideoCaptureShutDown();
    } else {
        Log("1st Run: Turn Off Preview - VFW Mode, w/ Looking for capture to stop = TRUE");
        ConMan->CaptureStopWatch = true;
        ConMan->VideoPreviewSet(false);
    }
}

// The preview image is hidden, not just disabled, while the other controls are greyed.
void TfrmFirstRun::SetVideoControlsEnabled(bool Enabled) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblSelectCamera, lstCameras, pnlPreviewHost, lblPreview})
        w->setEnabled(Enabled);
    imgVideo->setVisible(Enabled);
}

// The selection is stored in the tag first, so a return to Use Video can restore it. While
// loading, only the controls change. Otherwise Use Video stays disabled until the capture-stopped
// step clears videoOffPending_ and enables it again.
void TfrmFirstRun::optDontSentVideoClick() {
    btnChangeToDx9->setEnabled(false);
    SetVideoControlsEnabled(false);
    btnNext->setEnabled(true);
    vcl::setTag(lstCameras, SelectedCamera());
    if (loading_)
        return;
    lblShuttingDown->show();
    optUseVideoDevice->setEnabled(false);
    videoOffPending_ = true;
    ApplyVideo(true);
}

// Clearing videoOffPending_ makes a stop that arrives later count as a camera change rather than
// video off.
void TfrmFirstRun::optUseVideoDeviceClick() {
    btnChangeToDx9->setEnabled(true);
    SetVideoControlsEnabled(true);
    videoOffPending_ = false;
    ReselectRemembered();
    if (!loading_)
        ApplyVideo(true);
}

// Ignored on every other step. A cleared selection still applies the page, which turns video off
// through ChooseCamera's caller path, and disables Next until a camera is picked.
void TfrmFirstRun::lstCamerasListBoxClick() {
    if (Step() != VideoStep)
        return;
    Log("1st Run Listbox Click");
    const int camera = SelectedCamera();
    vcl::setTag(lstCameras, camera);
    if (camera >= 0) {
        ChooseCamera(camera);
        ApplyVideo(true);
        btnNext->setEnabled(true);
    } else {
        btnNext->setEnabled(false);
        ApplyVideo(true);
    }
}

// Both flags are set: swapPending_ makes the capture-stopped step swap modes, and it is tested
// before videoOffPending_. The wait cursor stays until SwapVideoMode ends, which in VFW mode means
// until the engine's notice arrives.
void TfrmFirstRun::btnChangeToDx9Click() {
    setCursor(Qt::WaitCursor);
    const std::string line(40, '=');
    Log(line);
    Log("1st Run - User Clicked \"" + btnChangeToDx9->text().toStdString() + "\"");
    Log(line);
    swapPending_ = true;
    Log("1st Run - Turning Off Video...");
    SetVideoControlsEnabled(false);
    btnChangeToDx9->setEnabled(false);
    lblShuttingDown->show();
    videoOffPending_ = true;
    StopPreview();
}

// After the swap, the rows are the other mode's drivers and the remembered position is 0, so the
// first driver is selected when there is one. With none, the driver is blanked to name "" and
// number 0. Either way NoVideo ends false, then the settings are pushed and the preview restarted.
void TfrmFirstRun::SwapVideoMode() {
    Log("1st Run Swapping Video Mode...");
    if (ConMan)
        ConMan->SetVideoMode(!ConMan->DX9Mode);
    ListCameras();
    vcl::setTag(lstCameras, 0);
    CaptionModeButton();
    Log("1st Run Setting up for Use Video.");
    lblShuttingDown->hide();
    btnChangeToDx9->setEnabled(true);
    SetVideoControlsEnabled(true);
    videoOffPending_ = false;
    ReselectRemembered();
    swapPending_ = false;
    Log("1st Run Setting Swap Flag Off.");
    if (Settings) {
        if (const int camera = SelectedCamera(); camera >= 0) {
            ChooseCamera(camera);
        } else {
            Settings->DriverName.clear();
            Settings->DriverIndex = 0;
        }
        Settings->NoVideo = false;
    }
    if (ConMan) {
        ConMan->VideoDriverUpdateSettings();
        ConMan->VideoPreviewSet(true);
    }
    unsetCursor();
}

// The order of the tests decides the handling: a pending swap first, then video off, then a camera
// change. A stop with none of these pending only logs. The preview restarts only when the settings
// still want video.
void TfrmFirstRun::OnVideoCaptureShutDown() {
    if (swapPending_) {
        SwapVideoMode();
        return;
    }
    if (videoOffPending_) {
        Log("1st Run - OnVideoCaptureShutDown for Video off");
        lblShuttingDown->hide();
        repaint();
        optUseVideoDevice->setEnabled(true);
        videoOffPending_ = false;
        return;
    }
    Log("1st Run - OnVideoCaptureShutDown for cam change");
    if (!applyPending_)
        return;
    if (ConMan) {
        ConMan->VideoDriverUpdateSettings();
        if (Settings && !Settings->NoVideo)
            ConMan->VideoPreviewSet(true);
    }
    applyPending_ = false;
}
