// The options window's video page: the device list, switching video off and on, applying a
// device (which waits for the capture to stop), the capture mode and the camera's dialogs.
// Every step writes its line to the debug log while debugging is on.
#include "OptionsForm.h"

#include "DialogService.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "VclTag.h"
#include "kavioVideoDrivers.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

constexpr const char* RuleLine = "==================================================";
constexpr int DirectXMinimum = 8;
constexpr const char* DirectXDownloadPage = "https://www.microsoft.com/directx";
// The mode button's tag: what a click switches to.
constexpr int SwitchToDirectX = 0;
constexpr int SwitchToVfw = 1;

const TDrivers* Drivers() {
    return ConMan && ConMan->VideoDrivers ? &ConMan->VideoDrivers->Drivers : nullptr;
}

} // namespace

// The Yes choice is enabled only when at least one driver exists, and the list also needs Yes to
// be checked. Names are added in driver order, so a row number is also a driver position, which
// SelectSavedDevice and SetVideoDriverSettings rely on.
void TfrmOptions::FillVideoDevices() {
    const TDrivers* drivers = Drivers();
    const bool any = drivers && !drivers->Empty();
    optVideoYes->setEnabled(any);
    lstVideoDevices->setEnabled(any && optVideoYes->isChecked());
    lstVideoDevices->clear();
    if (drivers)
        for (const TDriver& d : *drivers)
            lstVideoDevices->addItem(QString::fromStdString(d.DriverName));
    // The button text and tag both name the mode a click switches to. In DirectX mode the text
    // reads "Change to VFW Mode" and the tag is SwitchToVfw (1). btnChangeToDx9Click reads the tag
    // to decide whether the DirectX version check applies.
    const bool directX = ConMan && ConMan->DX9Mode;
    btnChangeToDx9->setText(directX ? "Change to VFW Mode" : "Change to DirectX Mode");
    vcl::setTag(btnChangeToDx9, directX ? SwitchToVfw : SwitchToDirectX);
}

void TfrmOptions::SelectSavedDevice() {
    if (!Settings)
        return;
    const int count = lstVideoDevices->count();
    const QString name = QString::fromStdString(Settings->DriverName);
    for (int i = 0; i < count; ++i)
        if (lstVideoDevices->item(i)->text() == name) {
            lstVideoDevices->setCurrentRow(i);
            // The tag remembers the selected row so optVideoYesClick can select it again after
            // video has been off.
            vcl::setTag(lstVideoDevices, i);
            return;
        }
    // The name changed or was never stored: the engine's driver number decides.
    const TDrivers* drivers = Drivers();
    const int position = drivers ? drivers->FindPosition(Settings->DriverIndex) : -1;
    // A position of 0 or -1 falls through to row 0, as does a position past the list's end. For
    // example, position 2 with three rows selects row 2, while position 5 with three rows selects
    // row 0.
    if (position > 0 && position < count) {
        lstVideoDevices->setCurrentRow(position);
        vcl::setTag(lstVideoDevices, position);
    } else if (count > 0) {
        lstVideoDevices->setCurrentRow(0);
        vcl::setTag(lstVideoDevices, 0);
    }
}

void TfrmOptions::ShowVideoChoice() {
    // The main window locks the video choice during calls; showing the window keeps the lock.
    const bool locked = !optvideoNo->isEnabled();
    const bool video = optVideoYes->isChecked();
    const bool any = lstVideoDevices->count() > 0;
    lstVideoDevices->setEnabled(!locked && video && any);
    btnCamAdjust->setEnabled(!locked && video);
    // The picture-size button ignores the lock and follows only the video choice, and the mode
    // button works only while video is off.
    btnCamPicSize->setEnabled(video);
    btnChangeToDx9->setEnabled(optvideoNo->isChecked());
}

// Frames each logged click between two rule lines so it stands out among the engine's lines.
void TfrmOptions::LogUserClicked(const std::string& What) {
    DebugLog(RuleLine);
    DebugLog("User Clicked " + What);
    DebugLog(RuleLine);
}

void TfrmOptions::SetVideoDriverSettings(bool Apply) {
    if (!Settings || !ConMan)
        return;
    DebugLog("OPTIONS: SetVideoDriverSettings");
    // OnVideoCaptureShutDown reads this flag to decide whether to apply the driver once capture is
    // down.
    ApplyDriverPending = Apply;
    TKAV2Settings& s = *Settings;
    s.NoVideo = optvideoNo->isChecked();
    const int row = lstVideoDevices->currentRow();
    // With video off or no row selected, the stored device stays as it was and only NoVideo
    // changes.
    if (!s.NoVideo && row >= 0) {
        s.DriverName = lstVideoDevices->item(row)->text().toStdString();
        // The driver index comes from the driver at the selected row's position; if there is none,
        // only the name changes.
        if (const TDriver* d = Drivers() ? Drivers()->GetItem(row) : nullptr)
            s.DriverIndex = d->DriverIndex;
    }
    // The device and the video choice take effect now, not on OK.
    s.Save();
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    // In DirectX mode, capture is shut down here and OnVideoCaptureShutDown runs at once. The VFW
    // branch only sets CaptureStopWatch and does not call it, so the driver is applied only when
    // OnVideoCaptureShutDown is called later.
    if (ConMan->DX9Mode) {
        DebugLog("  OPTIONS: Turn Off Preview - DirectX mode");
        if (main)
            main->ShowSelfView(false);
        ConMan->FvideoPreviewID = -1;
        ConMan->CaptureStarted = false;
        ConMan->SetCaptureEnabled(false);
        OnVideoCaptureShutDown();
    } else {
        DebugLog("  OPTIONS: Turn Off Preview - VFW Mode, w/ Looking for capture to stop = TRUE");
        ConMan->CaptureStopWatch = true;
        if (main)
            main->ShowSelfView(false);
    }
}

void TfrmOptions::OnVideoCaptureShutDown() {
    // A pending switch-off only ends the wait, by hiding the label and enabling Yes again, and
    // returns without applying a driver.
    if (VideoOffPending) {
        lblShuttingDown->hide();
        // repaint draws at once, so the label disappears before control returns to the caller.
        lblShuttingDown->repaint();
        optVideoYes->setEnabled(true);
        VideoOffPending = false;
        return;
    }
    if (!ApplyDriverPending || !ConMan)
        return;
    ConMan->VideoDriverUpdateSettings();
    // The self view comes back only when the saved settings have video on.
    if (Settings && !Settings->NoVideo)
        if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
            main->ShowSelfView(true);
    ApplyDriverPending = false;
}

void TfrmOptions::optvideoNoClick() {
    const bool off = optvideoNo->isChecked();
    btnChangeToDx9->setEnabled(off);
    if (!off)
        return;
    // The row is stored before the list is disabled, so switching Yes back on can select it again;
    // with no selection, -1 is stored.
    vcl::setTag(lstVideoDevices, lstVideoDevices->currentRow());
    lstVideoDevices->setEnabled(false);
    btnCamAdjust->setEnabled(false);
    btnCamPicSize->setEnabled(false);
    // While the form loads, only the controls change: no log line is written and capture is not
    // stopped.
    if (FLoading)
        return;
    LogUserClicked("\"" + optvideoNo->text().toStdString() + "\"");
    lblShuttingDown->show();
    optVideoYes->setEnabled(false);
    // These flags make the next OnVideoCaptureShutDown end the wait instead of applying a driver.
    VideoOffPending = true;
    CamAdjustPending = true;
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    if (main) {
        main->ShowSelfView(false);
        main->btnSelfView->setEnabled(false);
    }
    SetVideoDriverSettings(true);
}

void TfrmOptions::optVideoYesClick() {
    btnChangeToDx9->setEnabled(optvideoNo->isChecked());
    const int remembered = vcl::tag(lstVideoDevices);
    // A tag of -1 means no row was remembered, so nothing beyond the mode button changes.
    if (!optVideoYes->isChecked() || remembered == -1)
        return;
    LogUserClicked("\"Send Video from this Device\"");
    lstVideoDevices->setEnabled(true);
    btnCamAdjust->setEnabled(true);
    btnCamPicSize->setEnabled(true);
    VideoOffPending = false;
    CamAdjustPending = false;
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    if (!FLoading && main)
        main->btnSelfView->setEnabled(true);
    // A remembered row past the list's end is not selected, but the settings are still written.
    // For example, tag 5 with three rows keeps the current row.
    if (remembered >= 0 && remembered < lstVideoDevices->count()) {
        DebugLog("AUTO SELECTING DEVICE: " + std::to_string(remembered));
        lstVideoDevices->setCurrentRow(remembered);
    }
    if (!FLoading)
        SetVideoDriverSettings(true);
}

void TfrmOptions::lstVideoDevicesListBoxClick() {
    // Clicks during loading, or with no current item, change nothing.
    if (FLoading || !lstVideoDevices->currentItem())
        return;
    DebugLog(RuleLine);
    DebugLog("User Clicked Video Driver List Item: " + lstVideoDevices->currentItem()->text().toStdString());
    DebugLog(RuleLine);
    SetVideoDriverSettings(true);
}

void TfrmOptions::btnChangeToDx9Click() {
    LogUserClicked("\"" + btnChangeToDx9->text().toStdString() + "\"");
    // Only the switch to DirectX needs the version check; switching back to VFW has none.
    if (vcl::tag(btnChangeToDx9) == SwitchToDirectX && !KAVIOglobal::DirectXVersionAtLeast(DirectXMinimum)) {
        KAVIOglobal::SkinMessageBox("",
                                    "Microsoft DirectX version " + std::to_string(DirectXMinimum) +
                                        " or later is required for DirectX Mode. See:\n\n" +
                                        DirectXDownloadPage,
                                    vcl::mbOK, KAVIOglobal::mtInformation, this);
        return;
    }
    if (!ConMan)
        return;
    lstVideoDevices->clear();
    // Tag 0 makes a later switch back to video select the first device of the new list.
    vcl::setTag(lstVideoDevices, 0);
    ConMan->SetVideoMode(!ConMan->DX9Mode);
    FillVideoDevices();
}

void TfrmOptions::btnCamAdjustClick() {
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    if (!main)
        return;
    // CamAdjustPending takes whatever StopCaptureForSourceDialog returns.
    CamAdjustPending = main->StopCaptureForSourceDialog(this);
}

void TfrmOptions::btnCamPicSizeClick() {
    if (ConMan)
        ConMan->ShowVfwFormatDialog();
}
