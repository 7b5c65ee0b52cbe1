/*
 * The picture e-mail window. BuildControls creates and lays out the controls, and WireMail turns
 * the mail component's progress and error events into status lines. On first activation a picture
 * is taken, either copied from the main window's self-view or recorded as a one-frame composition
 * whose frame arrives in CaptureFrame. btnSendClick checks the fields and writes the picture, the
 * logo and copies of the attachments into a TMailPictureFolder. It then builds the HTML body and
 * starts the send, whose end comes back through OnSendDone into SendDone. While a send runs, a
 * close is turned into a cancel.
 */
#include "emailForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>

#include "ChatFont.h"
#include "ComposeMessageForm.h"
#include "ContactsForm.h"
#include "DialogService.h"
#include "EmailBody.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOAboutForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "KWForeverGauge.h"
#include "KWHTMLMail.h"
#include "MailPictureFolder.h"
#include "PreviewForm.h"
#include "VideoImage.h"
#include "kavioUserMan.h"

namespace {

// The countdown starts at 5 and ticks every 1000 ms; SelfTimerTimer takes the picture on the sixth
// tick.
constexpr int SelfTimerSeconds = 5;
constexpr int SelfTimerInterval = 1000;
// The frame count handed to RecordComposition.
constexpr int OneFrame = 1;
constexpr int NoSpecialType = -1;
// The picture control's size before any picture arrives; ShowPicture then fixes it to each
// picture's own size.
constexpr int PictureWidth = 320;
constexpr int PictureHeight = 240;
constexpr int JpegQuality = 90;
// The pop-up's item tags: adding (and the separator before the remove items), removing all.
constexpr int TagAdd = 1;
constexpr int TagRemoveAll = 2;

// The eventFilter also compares the subject with this text to decide whether to select it all on
// focus.
const char* const InitialSubject = "KAVIO Picture E-mail";
// The preset message "[Type your message here!]" contains this text, so the first focus on a memo
// clears it.
const char* const HintText = "your message here!";
// Remove items are captioned with this prefix followed by the full path, and miAddRemoveFileClick
// rebuilds the same string to find the path, so both places must join them the same way.
const char* const RemovePrefix = "Remove: ";
const char* const ContactsKey = "Software\\KAVIO\\email\\";
const char* const NotSentQuestion = "This e-mail has not been sent,\n\nAre you sure you wish to Close?";
const char* const SendFailed =
    "An error occured during sending.\n\nPlease check the log and ensure your mail settings are correct.";

// These helpers cope with a missing main window, Settings or ConMan by returning an empty or false
// result, or by doing nothing.
TfrmKAV2Main* mainWindow() {
    return TfrmKAV2Main::Current();
}

std::string appFolder() {
    return Settings ? Settings->AppFolder : std::string();
}

bool noVideo() {
    return Settings && Settings->NoVideo;
}

bool previewOn() {
    // An FvideoPreviewID of -1 counts as no preview.
    return ConMan && ConMan->FvideoPreviewID != -1;
}

void previewSet(bool On) {
    if (ConMan)
        ConMan->VideoPreviewSet(On);
}

void playSound(const char* Name) {
    if (TfrmKAV2Main* main = mainWindow())
        main->PlaySoundEvent(Name);
}

void inform(QWidget* Owner, const std::string& Text) {
    KAVIOglobal::SkinMessageBox("", Text, vcl::mbOK, KAVIOglobal::mtInformation, Owner);
}

} // namespace

QImage TfrmEmail::LogoPicture() {
    // The logo is drawn on white: a JPEG keeps no transparency.
    const QPixmap logo = TfrmKAVIOAbout::Logo();
    QImage picture(logo.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, logo);
    return picture;
}

TfrmEmail::TfrmEmail(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmEmail");
    setWindowTitle("Send E-mail Message");
    BuildControls();
    ApplyFont();
    // The mail component is a child of the window, so it is destroyed with it; WireMail can only
    // set its handlers once it exists.
    Mail = new TKWHTMLMail(this);
    WireMail();
    // With no Settings, appFolder is empty and the ini path is just the bare file name.
    Mail->SetIniFile(appFolder() + "kwhtmlmail.ini");
}

TfrmEmail::~TfrmEmail() {
    // Stopping a running self-timer lowers SelfTimerActive again, and EndCapture removes any
    // composition that is still unfinished from ConMan.
    StopSelfTimer();
    EndCapture();
}

void TfrmEmail::BuildControls() {
    txtTo = FormControls::Edit(this, "txtTo");
    txtCC = FormControls::Edit(this, "txtCC");
    edSubject = FormControls::Edit(this, "edSubject");
    edSubject->setText(InitialSubject);
    btnTo = FormControls::Button(this, "btnTo", "Contacts...");
    btnFiles = FormControls::Button(this, "btnFiles", "&Add or Remove Files...");
    btnSettings = FormControls::Button(this, "btnSettings", "Settings...");
    btnHelp = FormControls::HelpButton(this, "Help", "HCI_EMAIL");

    auto* picture = new QGroupBox("Picture", this);
    picture->setObjectName("pnlPicture");
    // The group box is 20 by 30 pixels larger than the picture, which leaves room for its frame
    // and title.
    picture->setMinimumSize(PictureWidth + 20, PictureHeight + 30);
    imgVideo = new TVideoImage(picture);
    imgVideo->setObjectName("imgVideo");
    imgVideo->SetStretch(true);
    imgVideo->setFixedSize(PictureWidth, PictureHeight);
    auto* pictureLayout = new QVBoxLayout(picture);
    pictureLayout->addWidget(imgVideo, 0, Qt::AlignCenter);

    memoMessage = new QPlainTextEdit(this);
    memoMessage->setObjectName("memoMessage");
    memoMessage->setPlainText(
        "[Type your message here!]\n\nNOTICE: YOUR USER ID IS BEING SENT WITHIN \nTHIS EMAIL.");
    memoStatus = new QPlainTextEdit(this);
    memoStatus->setObjectName("memoStatus");
    memoStatus->setReadOnly(true);
    memoStatus->setMaximumHeight(80);
    memoStatus->hide();
    // Through eventFilter, focus on either memo clears the preset message, and focus on the
    // subject selects its untouched text.
    for (QPlainTextEdit* memo : {memoMessage, memoStatus})
        memo->installEventFilter(this);
    edSubject->installEventFilter(this);
    statStatus = new QLabel(this);
    statStatus->setObjectName("statStatus");
    statStatus->setTextFormat(Qt::PlainText);

    btnRecapture = FormControls::Button(this, "btnRecapture", "Re-Capture");
    // The caption " 5" matches SelfTimerSeconds with the leading space that SelfTimerTimer also
    // writes.
    btnSelfTimer = FormControls::Button(this, "btnSelfTimer", " 5");
    btnSend = FormControls::Button(this, "btnSend", "Send");
    btnCancel = FormControls::Button(this, "btnCancel", "Close");
    KWForeverGauge1 = new TKWForeverGauge(this);
    KWForeverGauge1->setObjectName("KWForeverGauge1");
    KWForeverGauge1->hide();
    // The logo label is built but stays hidden; the logo that is mailed is drawn again by
    // LogoPicture in btnSendClick.
    imgLogo = new QLabel(this);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setPixmap(QPixmap::fromImage(LogoPicture()));
    imgLogo->hide();

    pumAttachments = new QMenu(this);
    pumAttachments->setObjectName("pumAttachments");
    miAddRemoveFile = pumAttachments->addAction("&Add File(s)...");
    miAddRemoveFile->setData(TagAdd);
    miRemoveAll = pumAttachments->addAction("&Remove All");
    miRemoveAll->setData(TagRemoveAll);
    miSeparator = pumAttachments->addSeparator();
    miSeparator->setData(TagAdd);
    // Every item reaches miAddRemoveFileClick through this one signal, including the remove items
    // added later by BuildAttachmentsMenu.
    connect(pumAttachments, &QMenu::triggered, this, &TfrmEmail::miAddRemoveFileClick);

    SelfTimer = new QTimer(this);
    SelfTimer->setObjectName("SelfTimer");
    SelfTimer->setInterval(SelfTimerInterval);

    connect(btnTo, &QPushButton::clicked, this, &TfrmEmail::btnToClick);
    // The pop-up is rebuilt each time it opens, so it lists the attachments as they are now; it
    // opens under the button's bottom-left corner.
    connect(btnFiles, &QPushButton::released, this, [this] {
        BuildAttachmentsMenu();
        pumAttachments->popup(btnFiles->mapToGlobal(btnFiles->rect().bottomLeft()));
    });
    connect(btnSettings, &QPushButton::clicked, this, &TfrmEmail::btnSettingsClick);
    connect(btnRecapture, &QPushButton::clicked, this, &TfrmEmail::btnrecaptureClick);
    connect(btnSelfTimer, &QPushButton::clicked, this, &TfrmEmail::btnSelfTimerClick);
    connect(btnSend, &QPushButton::clicked, this, &TfrmEmail::btnSendClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEmail::btnCancelClick);
    connect(SelfTimer, &QTimer::timeout, this, &TfrmEmail::SelfTimerTimer);

    QGridLayout* fields =
        FormControls::LabelledRows(this, {{"&To:", txtTo}, {"CC:", txtCC}, {"&Subject:", edSubject}});
    // The labels' keys lead to their fields.
    for (int row = 0; row < fields->rowCount(); ++row)
        if (auto* label = qobject_cast<QLabel*>(fields->itemAtPosition(row, 0)->widget()))
            label->setBuddy(fields->itemAtPosition(row, 1)->widget());
    auto* fieldButtons = new QVBoxLayout;
    fieldButtons->addWidget(btnTo);
    fieldButtons->addWidget(btnFiles);
    fieldButtons->addWidget(btnSettings);
    fieldButtons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(fieldButtons);
    auto* middle = new QHBoxLayout;
    middle->addWidget(picture);
    middle->addWidget(memoMessage, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addWidget(KWForeverGauge1, 1);
    buttons->addStretch(1);
    buttons->addWidget(btnRecapture);
    buttons->addWidget(btnSelfTimer);
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(memoStatus);
    layout->addLayout(buttons);
    layout->addWidget(statStatus);
}

void TfrmEmail::WireMail() {
    // Mail and POP events all become status lines. Both error events also set FSendError, which
    // btnSendClick clears before each send, and the end of a send leads to SendDone.
    Mail->OnMailStartTransfer = [this] { StatusLine("Transfer start."); };
    Mail->OnMailEndTransfer = [this] { StatusLine("Transfer end."); };
    Mail->OnMailTransfer = [this](int64_t Bytes) { StatusLine("xfer: " + std::to_string(Bytes)); };
    Mail->OnMailTrail = [this](const std::string& Text) { StatusLine(Text); };
    Mail->OnMailError = [this](int Code, const std::string& Description) {
        FSendError = true;
        StatusLine("Error: " + std::to_string(Code) + " " + Description);
    };
    Mail->OnPopStartTransfer = [this] { StatusLine("Transfer start."); };
    Mail->OnPopEndTransfer = [this] { StatusLine("Transfer end."); };
    Mail->OnPopTransfer = [this](int64_t Bytes, const std::string&) {
        StatusLine("xfer: " + std::to_string(Bytes));
    };
    Mail->OnPopTrail = [this](const std::string& Text) { StatusLine(Text); };
    Mail->OnPopError = [this](int Code, const std::string& Description) {
        FSendError = true;
        StatusLine("ERROR: " + std::to_string(Code) + " " + Description);
    };
    Mail->OnSendDone = [this](bool Sent, bool Cancelled) { SendDone(Sent, Cancelled); };
}

void TfrmEmail::ApplyFont() {
    if (Settings)
        ApplyChatFont(memoMessage, Settings->LocalFont);
}

void TfrmEmail::StatusLine(const std::string& Text) {
    // The memo is shown on the first status line and keeps the whole history, while the label
    // holds only the latest line.
    memoStatus->show();
    memoStatus->appendPlainText(QString::fromStdString(Text));
    statStatus->setText(QString::fromStdString(Text));
}

// ---- Activation and the picture ---------------------------------------------------------------

void TfrmEmail::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Offscreen and bare X servers may never activate a window: the first show stands in.
    QTimer::singleShot(0, this, [this] {
        if (!FActivatedOnce && isVisible())
            FormActivate();
    });
}

void TfrmEmail::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Every activation reaches here, but FormActivate acts only on the first.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmEmail::FormActivate() {
    if (FActivatedOnce)
        return;
    FActivatedOnce = true;
    // The first picture is taken as soon as the window first becomes active, before the user does
    // anything.
    btnrecaptureClick();
    txtTo->setFocus();
}

void TfrmEmail::btnrecaptureClick() {
    if (noVideo())
        return;
    // Saved so that CaptureFrame can turn the preview off again when it was off before the
    // capture.
    FPreviewWasOn = previewOn();
    TfrmKAV2Main* main = mainWindow();
    // When the self-view already shows a frame, that frame is copied at once and no composition is
    // made; FRecordingNumber -1 then names the picture file email-1.jpg.
    if (FPreviewWasOn && main && main->SelfViewShown && main->FPreview &&
        !main->FPreview->imgVideo->Picture().isNull()) {
        ShowPicture(main->FPreview->imgVideo->Picture());
        FRecordingNumber = -1;
        playSound("Capture");
        return;
    }
    if (!ConMan)
        return;
    // Any earlier unfinished capture is removed first, so this window owns at most one
    // composition.
    EndCapture();
    CompID = ConMan->NewComposition(NoSpecialType, {}, {});
    playSound("Capture");
    // The capture sound plays even when no composition could be made; ui starts at -1 and becomes
    // CaptureUIId only when RecordComposition returns nonzero.
    int ui = -1;
    if (CompID == -1)
        return;
    // A zero result leaves FRecordingNumber unchanged and CaptureUIId at the -1 set by EndCapture,
    // so CaptureFrame ignores every frame until the next attempt.
    if (const int number = ConMan->RecordComposition(CompID, true, false, false, OneFrame, ui)) {
        FRecordingNumber = number;
        CaptureUIId = ui;
    }
}

void TfrmEmail::CaptureFrame(int UIId, const void* Pixels, int Width, int Height, int BytesPerPixel) {
    const bool live = SelfTimerRunning();
    // Outside the self-timer, only frames of this window's own recording are accepted; while the
    // timer runs, every frame routed here is drawn as a live picture.
    if (!live && (UIId == -1 || UIId != CaptureUIId))
        return;
    QImage frame;
    // A frame that LoadFrameBitmap cannot convert is not drawn, but it still ends the recording
    // below.
    if (KAVIOWinMan::LoadFrameBitmap(frame, Pixels, Width, Height, BytesPerPixel))
        ShowPicture(frame);
    if (live)
        return;
    // The single frame has arrived, so the composition is stopped and deleted and both ids are
    // reset.
    EndCapture();
    if (!FPreviewWasOn && !noVideo()) {
        // The camera goes back to the state it was in before the picture.
        previewSet(true);
        previewSet(false);
    }
}

void TfrmEmail::ShowPicture(const QImage& Picture) {
    // The picture keeps its own size: it is sent as shown.
    imgVideo->setFixedSize(Picture.size());
    // The old image is cleared only when the size changes; a picture of the same size is drawn
    // over the last one.
    if (imgVideo->Picture().size() != Picture.size())
        imgVideo->Clear();
    imgVideo->Draw(Picture);
}

void TfrmEmail::EndCapture() {
    // Both ids are reset even without ConMan, so frames of the old recording are ignored
    // afterwards and a second call does not touch ConMan.
    if (CompID != -1 && ConMan) {
        ConMan->StopComposition(CompID);
        ConMan->DeleteComposition(CompID);
    }
    CompID = -1;
    CaptureUIId = -1;
}

// ---- Self-timer -------------------------------------------------------------------------------

bool TfrmEmail::SelfTimerRunning() const {
    return SelfTimer->isActive();
}

void TfrmEmail::SetPictureButtons(bool Enabled) {
    // Close, Send and Re-Capture only; the self-timer button stays enabled so that it can stop the
    // countdown.
    for (QPushButton* button : {btnCancel, btnSend, btnRecapture})
        button->setEnabled(Enabled);
}

void TfrmEmail::StopSelfTimer() {
    // The isActive check keeps SelfTimerActive balanced: each start raises it once, so only a
    // running timer lowers it, even though the destructor and closeEvent call this again.
    if (!SelfTimer->isActive())
        return;
    SelfTimer->stop();
    --SelfTimerActive;
}

void TfrmEmail::btnSelfTimerClick() {
    // On start, the preview is turned on for the countdown and its earlier state is kept so
    // SelfTimerTimer can restore it.
    if (!SelfTimer->isActive()) {
        SetPictureButtons(false);
        FPreviewOnBeforeTimer = previewOn();
        previewSet(true);
        SelfTimerCount = SelfTimerSeconds;
        SelfTimer->start();
        ++SelfTimerActive;
        return;
    }
    // A second click aborts the countdown without taking a picture and resets the count and the
    // caption.
    SelfTimerCount = SelfTimerSeconds;
    StopSelfTimer();
    btnSelfTimer->setText(QString::number(SelfTimerSeconds));
    SetPictureButtons(true);
}

void TfrmEmail::SelfTimerTimer() {
    --SelfTimerCount;
    btnSelfTimer->setText(" " + QString::number(SelfTimerCount));
    // Starting from 5, the ticks show 4, 3, 2, 1 and 0 and return; the sixth tick reaches -1 and
    // takes the picture, about six seconds after the start.
    if (SelfTimerCount >= 0)
        return;
    SetPictureButtons(true);
    // The timer stops before btnrecaptureClick, so SelfTimerRunning is false and CaptureFrame
    // treats the recorded frame as the one picture rather than a live frame.
    StopSelfTimer();
    // Pending events, such as repainting the re-enabled buttons, are handled before the capture
    // begins.
    QApplication::processEvents();
    btnrecaptureClick();
    btnSelfTimer->setText(" " + QString::number(SelfTimerSeconds));
    // The preview is turned off only if it was off before the countdown began.
    if (!FPreviewOnBeforeTimer)
        previewSet(false);
}

// ---- Message and subject ----------------------------------------------------------------------

bool TfrmEmail::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        // Once the preset text has been cleared, FMessageTyped stays set and MessageText returns
        // whatever the memo holds.
        if ((watched == memoMessage || watched == memoStatus) &&
            memoMessage->toPlainText().contains(HintText)) {
            memoMessage->clear();
            FMessageTyped = true;
        } else if (watched == edSubject && edSubject->text() == InitialSubject) {
            // After the focus change has set the cursor.
            QTimer::singleShot(0, edSubject, [this] { edSubject->selectAll(); });
        }
    }
    // The base filter's result is returned, so the watched widget still handles its focus event as
    // usual.
    return QWidget::eventFilter(watched, e);
}

std::string TfrmEmail::MessageText() const {
    // Until the preset text has been cleared once, the message sent is empty and the preset notice
    // is not sent.
    return FMessageTyped ? memoMessage->toPlainText().toStdString() : std::string();
}

// ---- Attachments ------------------------------------------------------------------------------

void TfrmEmail::BuildAttachmentsMenu() {
    // With no attachments, the separator is hidden and Remove All is disabled.
    miSeparator->setVisible(!Attachments.empty());
    miRemoveAll->setEnabled(!Attachments.empty());
    // Every item other than the three fixed ones is an old remove item; actions() returns a copy
    // of the list, so removing items while looping over it is fine.
    for (QAction* item : pumAttachments->actions())
        if (item != miAddRemoveFile && item != miRemoveAll && item != miSeparator) {
            pumAttachments->removeAction(item);
            item->deleteLater();
        }
    // There is one remove item per path, in the order added; duplicate paths give duplicate items.
    for (const std::string& path : Attachments)
        pumAttachments->addAction(QString::fromStdString(RemovePrefix + path));
}

void TfrmEmail::miAddRemoveFileClick(QAction* Item) {
    if (Item == miAddRemoveFile) {
        vcl::FileDialogRequest request;
        request.kind = vcl::FileDialogKind::Open;
        request.filter = "Image files (*.jpg;*.gif;*.png)|*.jpg;*.gif;*.png";
        // Only dialogs before the first file has been chosen start in the application folder;
        // after that, request.folder is left unset.
        if (!FFolderChosen)
            request.folder = appFolder();
        const std::optional<std::string> chosen = vcl::dialogs().fileDialog(request);
        if (!chosen)
            return;
        FFolderChosen = true;
        std::error_code ec;
        // Only an existing regular file is added, and a failed check sets ec instead of throwing;
        // the same path can be added more than once.
        if (std::filesystem::is_regular_file(*chosen, ec))
            Attachments.push_back(*chosen);
        return;
    }
    if (Item == miRemoveAll) {
        Attachments.clear();
        return;
    }
    // Any other item is a remove item: every attachment whose prefixed path equals the caption is
    // removed, so duplicates go together.
    const std::string caption = Item->text().toStdString();
    std::erase_if(Attachments, [&](const std::string& path) { return RemovePrefix + path == caption; });
}

// ---- Contacts and settings --------------------------------------------------------------------

void TfrmEmail::btnToClick() {
    TfrmContacts contacts(ContactsKey, this);
    // Cancel leaves the recipients as they were typed.
    if (contacts.ShowModal() != vcl::mrOk)
        return;
    // On OK, both fields are replaced with the contacts' text, even when it is empty.
    txtTo->setText(QString::fromStdString(contacts.ToText()));
    txtCC->setText(QString::fromStdString(contacts.CCText()));
}

void TfrmEmail::btnSettingsClick() {
    Mail->SettingsDialog(this);
}

// ---- Sending ----------------------------------------------------------------------------------

bool TfrmEmail::Sending() const {
    return Mail->Sending();
}

void TfrmEmail::btnSendClick() {
    // Re-Capture and the self-timer stay disabled for the whole send, and are enabled again only
    // by refuse or by a SendDone that did not send.
    btnRecapture->setEnabled(false);
    btnSelfTimer->setEnabled(false);
    // refuse explains the problem, focuses the field at fault if there is one, and enables the
    // picture buttons again; it returns void, so each check can return its call.
    const auto refuse = [this](const char* Text, QWidget* Focus) {
        inform(this, Text);
        if (Focus) {
            statStatus->setText(" ");
            Focus->setFocus();
        }
        btnRecapture->setEnabled(true);
        btnSelfTimer->setEnabled(true);
    };
    // The checks run in this order, so with no settings and empty fields only the settings message
    // appears.
    if (!Mail->SettingsConfigured)
        return refuse("Please enter your settings first.", nullptr);
    if (txtTo->text().trimmed().isEmpty())
        return refuse("Please enter the recipient in the \"To\" field.", txtTo);
    if (edSubject->text().trimmed().isEmpty())
        return refuse("Please enter a subject in the \"Subject\" field.", edSubject);

    // The pictures go into a folder of this send's own, removed once the transfer has ended.
    auto pictures = std::make_shared<TMailPictureFolder>(appFolder());
    // The recording number names every file of this send: with number 7, the picture is email7.jpg
    // and the attachments become email7_0.png, email7_1.gif and so on, each keeping its own
    // extension.
    const std::string prefix = "email" + std::to_string(FRecordingNumber);
    TEmailBody body;
    body.PictureFile = prefix + ".jpg";
    // The picture is saved at its shown size as a JPEG of quality 90.
    imgVideo->Picture().save(QString::fromStdString(pictures->File(body.PictureFile)), "JPEG", JpegQuality);
    const QImage logo = LogoPicture();
    body.LogoFile = "kaviologo.jpg";
    // The body gets the logo's pixel size together with its file name.
    body.LogoWidth = logo.width();
    body.LogoHeight = logo.height();
    logo.save(QString::fromStdString(pictures->File(body.LogoFile)), "JPEG", JpegQuality);
    for (size_t i = 0; i < Attachments.size(); ++i) {
        const std::string copy =
            prefix + "_" + std::to_string(i) + std::filesystem::path(Attachments[i]).extension().string();
        std::error_code ec;
        // One that cannot be copied is left out of the mail.
        if (!pictures->Path().empty() && std::filesystem::copy_file(Attachments[i], pictures->File(copy), ec))
            body.AttachmentFiles.push_back(copy);
    }
    // Empty unless the preset text was cleared; see MessageText.
    body.Message = MessageText();
    body.ProductWord = Settings ? Settings->ProductName : std::string();
    body.Version = Settings ? Settings->Version : std::string();
    body.WebAddress = WebAddress;
    // The user id goes into the body only when ConMan and its UserMan exist.
    if (ConMan && ConMan->UserMan)
        body.UserID = ConMan->UserMan->GetMyUid();

    // From here the window is in its sending state: the gauge is running, Send is disabled and
    // Close reads Cancel. SendDone undoes each of these.
    StatusLine("Sending Mail...");
    KWForeverGauge1->show();
    KWForeverGauge1->Start();
    btnSend->setEnabled(false);
    btnCancel->setText("Cancel");
    btnCancel->setEnabled(true);
    // Both flags start clear for each send.
    FSendingCancelled = false;
    FSendError = false;

    Mail->SendTo = txtTo->text().toStdString();
    Mail->SendCC = txtCC->text().toStdString();
    Mail->Subject = edSubject->text().toStdString();
    Mail->MessageHTML = body.Html();
    // pictures is empty after the move; Mail now holds the folder that the body's file names point
    // into.
    Mail->Pictures = std::move(pictures);
    if (!Mail->Send()) {
        // Refused before anything went out: the error event has told why.
        Mail->Pictures.reset();
        SendDone(false, false);
    }
}

void TfrmEmail::SendDone(bool Sent, bool Cancelled) {
    KWForeverGauge1->Stop();
    KWForeverGauge1->hide();
    btnCancel->setText("Close");
    btnCancel->setEnabled(true);
    btnSend->setEnabled(true);
    // A mail the server took counts as sent, cancelled or not.
    if (Sent) {
        playSound("MessageSent");
        close();
        return;
    }
    // When nothing was sent, the window stays open with its fields filled in, ready for another
    // try.
    btnRecapture->setEnabled(true);
    btnSelfTimer->setEnabled(true);
    // A cancel from either side, the user's Cancel or one reported by the mail component, is not
    // reported as a failure.
    if (!(FSendingCancelled || Cancelled))
        inform(this, SendFailed);
}

// ---- Closing ----------------------------------------------------------------------------------

void TfrmEmail::btnCancelClick() {
    // The same question is asked for Close before a send and for Cancel during one; answering No
    // changes nothing.
    if (KAVIOglobal::SkinMessageBox("Confirm", NotSentQuestion, vcl::mbYes | vcl::mbNo,
                                    KAVIOglobal::mtConfirmation, this) == vcl::mrNo)
        return;
    // During a send the window stays open. When SendDone arrives, it shows no failure message
    // because FSendingCancelled is set.
    if (Sending()) {
        KWForeverGauge1->Stop();
        KWForeverGauge1->hide();
        btnCancel->setText("Close");
        FSendingCancelled = true;
        Mail->Cancel();
        return;
    }
    close();
}

void TfrmEmail::closeEvent(QCloseEvent* e) {
    // Never gone while a send runs: the window's close button cancels it instead.
    if (Sending()) {
        e->ignore();
        // FSendingCancelled stops a second close attempt during the same send from asking again.
        if (!FSendingCancelled)
            btnCancelClick();
        return;
    }
    // Stopping the timer here also lowers SelfTimerActive when the window is closed in the middle
    // of a countdown.
    StopSelfTimer();
    e->accept();
}
