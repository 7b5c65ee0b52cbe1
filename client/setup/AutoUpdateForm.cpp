/*
 * Builds the auto-update window and handles its buttons and keys. Update switches the form into
 * the downloading state and asks ConMan to start the download. The close box, Esc and the Close or
 * Cancel button all go through btnCancelClick. It may ask for confirmation, aborts a started
 * download, then has the main window free the form, or deletes the form itself when the main
 * window does not own it. UpdateDownloaded shows the finished-download notice and closes the
 * application's main form on OK.
 */
#include "AutoUpdateForm.h"

#include "DialogService.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVMainForm.h"
#include "VclApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The help topic the Help button opens.
const char* const HelpTopic = "HCI_AUTOUPDATE";
const char* const Checking = "Checking for Update...";
constexpr int ImageSide = 32;

// Without Settings the product part of the titles is empty.
QString productTitle() {
    return Settings ? QString::fromStdString(Settings->ProductName) : QString();
}

} // namespace

TfrmAutoUpdate::TfrmAutoUpdate(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmAutoUpdate");
    setWindowTitle(productTitle() + " Auto Update");

    lblTitle = new QLabel("Auto Update", this);
    lblTitle->setObjectName("lblTitle");
    QFont big = lblTitle->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    lblTitle->setFont(big);
    imgKavio = new QLabel(this);
    imgKavio->setObjectName("imgKavio");
    // The application's window icon, drawn at ImageSide by ImageSide pixels.
    imgKavio->setPixmap(QApplication::windowIcon().pixmap(ImageSide, ImageSide));
    lblStatus = new QLabel(Checking, this);
    lblStatus->setObjectName("lblStatus");
    // Status text is shown literally, never read as rich text.
    lblStatus->setTextFormat(Qt::PlainText);
    memoMessage = new QPlainTextEdit(Checking, this);
    memoMessage->setObjectName("memoMessage");
    memoMessage->setReadOnly(true);
    fgStatus = new QProgressBar(this);
    fgStatus->setObjectName("fgStatus");
    fgStatus->setRange(0, 100);
    fgStatus->setValue(0);
    // The bar stays hidden until a download starts; btnCancelClick tests its visibility before
    // asking for confirmation.
    fgStatus->hide();
    chkAutoDoIt = new QCheckBox("Automatically exit when ready", this);
    chkAutoDoIt->setObjectName("chkAutoDoIt");
    btnUpdate = FormControls::Button(this, "btnUpdate", "Auto Update Now");
    btnUpdate->setEnabled(false);
    btnCancel = FormControls::Button(this, "btnCancel", "Close");
    btnHelp = FormControls::HelpButton(this, "Open Help for this Window", HelpTopic);

    auto* title = new QHBoxLayout;
    title->addWidget(lblTitle, 1);
    title->addWidget(imgKavio);
    auto* status = new QHBoxLayout;
    status->addWidget(new QLabel("Status:", this));
    status->addWidget(lblStatus, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkAutoDoIt);
    buttons->addStretch(1);
    buttons->addWidget(btnUpdate);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addLayout(status);
    layout->addWidget(memoMessage, 1);
    layout->addWidget(fgStatus);
    layout->addLayout(buttons);
    resize(420, 260);

    connect(btnUpdate, &QPushButton::clicked, this, &TfrmAutoUpdate::btnUpdateClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmAutoUpdate::btnCancelClick);
    // Fits the window again whenever the skin changes.
    FormControls::FollowSkin(this, [this] { SkinChanged(); });
}

// The close button's caption turns into Cancel, and Update is disabled so the download cannot be
// started twice. Without ConMan the form still changes state, but nothing is downloaded.
void TfrmAutoUpdate::btnUpdateClick() {
    btnCancel->setText("Cancel");
    lblStatus->setText("Contacting Server...");
    btnUpdate->setEnabled(false);
    fgStatus->show();
    DownloadStarted = true;
    if (ConMan)
        ConMan->StartAutoUpdateDownload();
}

void TfrmAutoUpdate::btnCancelClick() {
    // Restores a minimized window so the confirmation box is shown over a visible form.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // Confirmation is asked only while the bar is shown and a download has started. Any answer but
    // Yes keeps the window and the download.
    if (!fgStatus->isHidden() && DownloadStarted &&
        vcl::messageBox("Confirm Cancel",
                        "You are currently downloading an Auto Update.\n\n"
                        "Are you sure you wish to cancel the Auto Update?",
                        vcl::MsgIcon::Question, vcl::mbYes | vcl::mbNo, this) != vcl::mrYes)
        return;
    if (DownloadStarted && ConMan)
        ConMan->AbortAutoUpdateDownload();
    DownloadStarted = false;
    // When the main window holds this form, it frees it itself so its pointer does not dangle.
    // Otherwise deletion is deferred, because this may run inside one of this widget's own event
    // handlers.
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current(); main && main->FAutoUpdateForm == this)
        main->FreeAutoUpdate();
    else
        deleteLater();
}

void TfrmAutoUpdate::SkinChanged() {
    FormControls::FitBeyond(this, btnHelp);
}

void TfrmAutoUpdate::closeEvent(QCloseEvent* e) {
    // The close is refused here; btnCancelClick decides whether and how the form goes away.
    e->ignore();
    btnCancelClick();
}

void TfrmAutoUpdate::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        btnCancelClick();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmAutoUpdate::keyReleaseEvent(QKeyEvent* e) {
    // Every key release is also offered to the main window's panic key handling before default
    // processing.
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->HandlePanicKey(e->key(), e->modifiers());
    QWidget::keyReleaseEvent(e);
}

namespace AutoUpdateForm {

// Only OK closes the main form; any other answer leaves the program running.
void UpdateDownloaded(QWidget* Owner) {
    const std::string product = productTitle().toStdString();
    const int answer = vcl::messageBox(
        "Auto Update Downloaded",
        "The Auto Update has finshished downloading and is waiting for you to close " + product +
            " so the update can complete.\n\nWhen you click OK, the program will shut down and update "
            "itself.",
        vcl::MsgIcon::Information, vcl::mbOK, Owner);
    if (answer != vcl::mrOk)
        return;
    if (QWidget* main = vcl::Application::instance().mainForm())
        main->close();
}

} // namespace AutoUpdateForm
