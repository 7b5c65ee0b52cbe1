/*
 * Builds the own-profile editor and carries a profile from the engine's answer to a save request
 * and back. The window first shows only the retrieving label. ProfileLoaded then fills the
 * controls from the engine's text or, on failure, from the stored settings, and shows them. The
 * picture comes from the main window's self view, from a one-frame composition whose frame arrives
 * at CaptureFrame, or from a JPEG the loader opens. Save writes that picture as a JPEG in the
 * client folder and passes its path, the text and the rating letter to the user manager. It keeps
 * the returned id until SaveResult matches it, deletes the file and closes the window or reports
 * the failure.
 */
#include "ProfileSetForm.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "AppFolderFile.h"
#include "DialogService.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "PreviewForm.h"
#include "ProfileFields.h"
#include "UserId.h"
#include "VideoImage.h"
#include "WriteRefusal.h"
#include "kavioProfileText.h"
#include "kavioUserMan.h"

namespace {

// The picture's size in pixels. imgCapture is fixed to it, and LoadPictureFile scales a loaded
// file into a rectangle of the same size.
constexpr int PictureWidth = 160;
constexpr int PictureHeight = 120;
// The quality that QImage::save takes on its 0 to 100 scale when the picture is encoded for a
// save.
constexpr int JpegQuality = 50;
// The frame count passed to RecordComposition, so the capture ends after one picture.
constexpr int OneFrame = 1;
constexpr int NoSpecialType = -1;
// Both failure paths start their message with this line and then add the reason below it.
const char* const SaveFailed = "User Profile Save failed!";
// Typed into the age field, these open the hidden picture loader.
const char* const LoaderWord = "vortax";
// If the age field holds this word when Save is pressed, it is cleared so the word never goes into
// the profile text.
const char* const LoaderWordSaved = "vortaxjpg";

TfrmKAV2Main* mainWindow() {
    return TfrmKAV2Main::Current();
}

// This can be null, so every caller checks the result before reading a field.
const TKAV2Settings* settings() {
    return Settings.get();
}

} // namespace

TfrmProfileSet::TfrmProfileSet(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmProfileSet");
    setWindowTitle("Your Profile");

    lblRetrieving = new QLabel("Retrieving Profile...", this);
    lblRetrieving->setObjectName("lblRetrieving");
    lblRetrieving->setAlignment(Qt::AlignCenter);
    txtNickName = FormControls::Edit(this, "txtNickName");
    txtLocation = FormControls::Edit(this, "txtLocation");
    txtComment = FormControls::Edit(this, "txtComment");
    txtEmail = FormControls::Edit(this, "txtEmail");
    txtAge = FormControls::Edit(this, "txtAge");
    // All five single-line fields share the same 255-character limit, matching the cut that
    // FillFrom applies to the gender text.
    for (QLineEdit* edit : {txtNickName, txtLocation, txtComment, txtEmail, txtAge})
        edit->setMaxLength(FieldLength);
    cboGender = new QComboBox(this);
    cboGender->setObjectName("cboGender");
    cboGender->addItems({"Unspecified", "Male", "Female", "Couple"});
    cboGender->setCurrentIndex(0);
    memNotes = new QPlainTextEdit(this);
    memNotes->setObjectName("memNotes");
    connect(memNotes, &QPlainTextEdit::textChanged, this, [this] {
        // The notes keep their designed length, typed or pasted.
        const QString text = memNotes->toPlainText();
        // setPlainText fires textChanged again, but the text is then at most NotesLength long, so
        // the second call changes nothing. For example, a 1005-character paste is cut to 1000.
        if (text.size() > NotesLength)
            memNotes->setPlainText(text.left(NotesLength));
    });
    chkAdult = new QCheckBox("This is an Adult Profile, limit it to the Adult Servers.", this);
    chkAdult->setObjectName("chkAdult");
    auto* note = new QLabel("ALL information provided here is OPTIONAL. It can be seen by anyone "
                            "requesting your profile.",
                            this);
    note->setObjectName("lblOptional");
    note->setWordWrap(true);

    auto* picture = new QGroupBox("Picture", this);
    picture->setObjectName("pnlPicture");
    imgCapture = new TVideoImage(picture);
    imgCapture->setObjectName("imgCapture");
    imgCapture->setFixedSize(PictureWidth, PictureHeight);
    imgCapture->SetStretch(true);
    btnRefresh = FormControls::Button(picture, "btnRefresh", "&Refresh", "Take a new picture");
    btnClear = FormControls::Button(picture, "btnClear", "&Clear", "Remove the picture");
    auto* pictureButtons = new QHBoxLayout;
    pictureButtons->addWidget(btnRefresh);
    pictureButtons->addWidget(btnClear);
    auto* pictureLayout = new QVBoxLayout(picture);
    pictureLayout->addWidget(imgCapture, 0, Qt::AlignHCenter);
    pictureLayout->addLayout(pictureButtons);

    btnOk = FormControls::Button(this, "btnOk", "&Save");
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel");
    btnHelp = FormControls::HelpButton(this, "Help", "HCI_EDITPROFILE");
    connect(btnOk, &QPushButton::clicked, this, &TfrmProfileSet::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmProfileSet::btnRefreshClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmProfileSet::btnClearClick);

    QHBoxLayout* top = ProfileFields::Rows(
        this, {txtNickName, txtLocation, txtComment, txtEmail, cboGender, txtAge, memNotes}, picture);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblRetrieving);
    layout->addLayout(top, 1);
    layout->addWidget(chkAdult);
    layout->addWidget(note);
    layout->addLayout(buttons);

    // With video switched off in the settings, Refresh starts disabled, and the F5 shortcut checks
    // the same enabled state.
    if (const TKAV2Settings* s = settings(); s && s->NoVideo)
        btnRefresh->setEnabled(false);
    // Until ProfileLoaded arrives, only the retrieving label is visible.
    ShowControls(false);
    FormControls::FollowSkin(this, [this] { FormControls::FitBeyond(this, btnHelp); });
}

TfrmProfileSet::~TfrmProfileSet() {
    // Closed before the engine answered: nothing else will delete what was written.
    EndCapture();
    DeleteSavedPicture();
}

std::string TfrmProfileSet::Folder() const {
    const TKAV2Settings* s = settings();
    return s ? s->AppFolder : std::string();
}

void TfrmProfileSet::ShowControls(bool Editing) {
    // Only direct children are toggled, so the picture group box shows or hides as a whole with
    // its image and buttons. lblRetrieving is visible exactly when the editor is not in editing
    // mode.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setVisible(Editing ? w != lblRetrieving : w == lblRetrieving);
}

void TfrmProfileSet::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The window is centred on the primary screen only at its first show; later shows keep
    // wherever the user left it.
    if (FCentred)
        return;
    FCentred = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

void TfrmProfileSet::closeEvent(QCloseEvent* e) {
    // The main window owns the one editor and frees it later, never under its own close.
    if (TfrmKAV2Main* main = mainWindow(); main && main->FProfileEditor == this) {
        // Ignoring the event keeps the window open here, and FreeProfileEditor decides the rest.
        e->ignore();
        main->FreeProfileEditor();
        return;
    }
    QWidget::closeEvent(e);
}

void TfrmProfileSet::keyPressEvent(QKeyEvent* e) {
    // Only Ctrl, Shift and Alt are compared, so extra flags such as the keypad flag do not stop a
    // shortcut from matching.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (e->key() == Qt::Key_F5 && mods == Qt::NoModifier) {
        if (btnRefresh->isEnabled())
            btnRefreshClick();
        return;
    }
    // Ctrl+0 opens the picture loader only while the age field holds exactly the loader word.
    if (e->key() == Qt::Key_0 && mods == Qt::ControlModifier && txtAge->text() == LoaderWord) {
        LoadPictureFile();
        return;
    }
    // With Shift held, some layouts report the 2 key as '@', so both key codes are accepted. The
    // shortcut makes the gender box editable so free text can be typed in it.
    if ((e->key() == Qt::Key_2 || e->key() == Qt::Key_At) &&
        mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        cboGender->setEditable(true);
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfrmProfileSet::ProfileLoaded(bool Success, const std::string&, const std::string& PictureFile,
                                   const std::string& Rating, const std::string& ProfileText,
                                   const std::string&, const std::string&) {
    const TKAV2Settings* s = settings();
    if (Success) {
        // The engine names the picture; only a file lying in the client folder is read.
        const std::string folder = Folder();
        // The picture is drawn only if the named file lies in the client folder, can be read and
        // decodes as an image. Otherwise FPicturePresent stays false and a save sends no picture.
        if (auto base = AppFolderFile::BaseNameIn(PictureFile, folder))
            if (auto bytes = AppFolderFile::Read(folder, *base)) {
                QImage picture;
                if (picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), int(bytes->size()))) {
                    imgCapture->Clear();
                    imgCapture->StretchDraw(imgCapture->rect(), picture);
                    FPicturePresent = true;
                }
            }
        // Only the letter "a" checks the adult box; any other rating leaves it unchecked.
        chkAdult->setChecked(Rating == "a");
        FillFrom(ProfileText);
    } else {
        // A failed load means there is no profile to show, so a picture is taken unless video is
        // off, and three fields are seeded from the settings.
        if (!(s && s->NoVideo))
            btnRefreshClick();
        if (s) {
            txtNickName->setText(QString::fromStdString(s->NickName));
            txtLocation->setText(QString::fromStdString(s->Location));
            txtComment->setText(QString::fromStdString(s->Comment));
        }
    }
    ShowControls(true);
    txtNickName->setFocus();
}

// Only fields present in the text overwrite a control, and absent ones keep their current
// contents. A gender must match an item exactly, including case, to be selected. For example,
// "male" does not match "Male", so the box turns editable and shows "male".
void TfrmProfileSet::FillFrom(const std::string& Text) {
    const TkavioProfileText profile = TkavioProfileText::Read(Text);
    const std::pair<TProfileField, QLineEdit*> edits[] = {{TProfileField::NickName, txtNickName},
                                                          {TProfileField::Location, txtLocation},
                                                          {TProfileField::Comment, txtComment},
                                                          {TProfileField::Email, txtEmail},
                                                          {TProfileField::Age, txtAge}};
    for (const auto& [field, edit] : edits)
        if (const std::optional<std::string>& value = profile.Value(field))
            edit->setText(QString::fromStdString(*value));
    if (const std::optional<std::string>& notes = profile.Value(TProfileField::Notes))
        memNotes->setPlainText(QString::fromStdString(*notes).replace("\r\n", "\n").left(NotesLength));
    if (const std::optional<std::string>& gender = profile.Value(TProfileField::Gender)) {
        const QString value = QString::fromStdString(*gender);
        const int index = cboGender->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) {
            cboGender->setCurrentIndex(index);
        } else {
            cboGender->setEditable(true);
            cboGender->setEditText(value.left(FieldLength));
        }
    }
}

std::string TfrmProfileSet::ProfileText() const {
    // Every field is written, empty ones included, and the notes and gender are cut to the same
    // limits that loading applies.
    TkavioProfileText profile;
    profile.SetValue(TProfileField::NickName, txtNickName->text().toStdString());
    profile.SetValue(TProfileField::Location, txtLocation->text().toStdString());
    profile.SetValue(TProfileField::Comment, txtComment->text().toStdString());
    profile.SetValue(TProfileField::Email, txtEmail->text().toStdString());
    profile.SetValue(TProfileField::Age, txtAge->text().toStdString());
    profile.SetValue(TProfileField::Notes, memNotes->toPlainText().left(NotesLength).toStdString());
    profile.SetValue(TProfileField::Gender, cboGender->currentText().left(FieldLength).toStdString());
    return profile.Write();
}

std::string TfrmProfileSet::RatingLetter() const {
    // Any profile not marked adult is sent as "g".
    return chkAdult->isChecked() ? "a" : "g";
}

void TfrmProfileSet::btnRefreshClick() {
    TfrmKAV2Main* main = mainWindow();
    // If the main window's self view has a picture, that picture is copied at once and no
    // composition is started.
    if (main && main->SelfViewShown && main->FPreview && !main->FPreview->imgVideo->Picture().isNull()) {
        imgCapture->Clear();
        imgCapture->StretchDraw(imgCapture->rect(), main->FPreview->imgVideo->Picture());
        FPicturePresent = true;
        main->PlaySoundEvent("Capture");
        return;
    }
    if (!main || !main->ConMan)
        return;
    // Any earlier composition is stopped and deleted first, so at most one capture records at a
    // time.
    EndCapture();
    FCompID = main->ConMan->NewComposition(NoSpecialType, {}, {});
    int ui = -1;
    // The ui id is stored only when recording starts; otherwise EndCapture puts both ids back to
    // -1 so CaptureFrame ignores everything.
    if (FCompID != -1 && main->ConMan->RecordComposition(FCompID, true, false, false, OneFrame, ui))
        FCaptureUIId = ui;
    else
        EndCapture();
}

void TfrmProfileSet::CaptureFrame(int UIId, const void* Pixels, int Width, int Height, int BytesPerPixel) {
    // A frame from any other ui id, or any frame while nothing records (id -1), is ignored.
    if (UIId == -1 || UIId != FCaptureUIId)
        return;
    QImage frame;
    if (KAVIOWinMan::LoadFrameBitmap(frame, Pixels, Width, Height, BytesPerPixel)) {
        imgCapture->Clear();
        imgCapture->StretchDraw(imgCapture->rect(), frame);
        FPicturePresent = true;
    }
    // The capture ends even if the frame fails to load, and the earlier picture then stays.
    EndCapture();
}

// This can run when nothing records; it then only resets the two ids to -1.
void TfrmProfileSet::EndCapture() {
    TfrmKAV2Main* main = mainWindow();
    if (FCompID != -1 && main && main->ConMan) {
        main->ConMan->StopComposition(FCompID);
        main->ConMan->DeleteComposition(FCompID);
    }
    FCompID = -1;
    FCaptureUIId = -1;
}

void TfrmProfileSet::btnClearClick() {
    imgCapture->Clear();
    imgCapture->update();
    // With the flag cleared, Save writes no picture file and sends an empty path.
    FPicturePresent = false;
}

void TfrmProfileSet::LoadPictureFile() {
    vcl::FileDialogRequest request;
    request.kind = vcl::FileDialogKind::Open;
    request.filter = "JPEG Files (*.jpg)|*.jpg";
    const std::optional<std::string> chosen = vcl::dialogs().fileDialog(request);
    // Files that do not exist or are not regular files are refused before QImage tries to read
    // them.
    if (!chosen || !std::filesystem::is_regular_file(*chosen))
        return;
    QImage picture;
    if (!picture.load(QString::fromStdString(*chosen)))
        return;
    imgCapture->Clear();
    // The loaded picture is scaled into the fixed picture rectangle.
    imgCapture->StretchDraw(QRect(0, 0, PictureWidth, PictureHeight), picture);
    FPicturePresent = true;
    // Clearing the age removes the loader word, so it cannot be saved with the profile.
    txtAge->clear();
}

void TfrmProfileSet::DeleteSavedPicture() {
    if (!FSavedPicture.empty())
        AppFolderFile::Delete(Folder(), FSavedPicture);
    FSavedPicture.clear();
}

void TfrmProfileSet::btnOKClick() {
    // Save stays disabled until an outcome arrives: a local failure below or SaveResult.
    btnOk->setEnabled(false);
    if (txtAge->text() == LoaderWordSaved)
        txtAge->clear();
    TfrmKAV2Main* main = mainWindow();
    const std::string folder = Folder();
    // Without the own user id, no file is written and SetProfile is not called, so the save fails
    // at once.
    const std::optional<UserId> me = main && main->ConMan && main->ConMan->UserMan
                                         ? UserId::fromHex(main->ConMan->UserMan->GetMyUid())
                                         : std::nullopt;
    std::string path;
    int pictureError = 0;
    if (me) {
        // The file named after the own id and the file from the last save are both removed before
        // a new one is written.
        AppFolderFile::Delete(folder, me->hex() + ".jpg");
        DeleteSavedPicture();
        if (FPicturePresent) {
            if (const std::optional<std::string> name = WritePicture(folder, me->hex())) {
                FSavedPicture = *name;
                // The engine reads it through the client folder it holds itself.
                path = folder + FSavedPicture;
            } else {
                // errno is read right after WritePicture fails, before any other call can change
                // it.
                pictureError = errno;
            }
        }
    }
    // main is non-null here whenever me is set, because me is only filled when main and its user
    // manager exist. An empty result is a failure now; a returned id waits for SaveResult.
    FSaveId = me && pictureError == 0
                  ? main->ConMan->UserMan->SetProfile(me->hex(), RatingLetter(), path, {}, ProfileText())
                  : std::nullopt;
    if (!FSaveId) {
        DeleteSavedPicture();
        std::string text = SaveFailed;
        if (pictureError != 0)
            text += "\n\n" + WriteRefusal::Reason(pictureError);
        KAVIOglobal::SkinMessageBox("", text, vcl::mbOK, KAVIOglobal::mtError, this);
        btnOk->setEnabled(true);
    }
}

std::optional<std::string> TfrmProfileSet::WritePicture(const std::string& Folder,
                                                        const std::string& Base) const {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The picture is encoded in memory first, and an encoding failure is reported as EIO.
    if (!buffer.open(QIODevice::WriteOnly) || !imgCapture->Picture().save(&buffer, "JPEG", JpegQuality)) {
        errno = EIO;
        return std::nullopt;
    }
    // The own id names the picture; a name something else keeps gets an "x" more.
    const std::string_view bytes(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
    // If the name is taken, an "x" is added and the write is tried again. For example, base "ab12"
    // tries "ab12.jpg", then "ab12x.jpg", then "ab12xx.jpg". Any failure other than EEXIST stops
    // the loop, and errno stays as Create left it.
    for (std::string name = Base;; name += 'x') {
        if (AppFolderFile::Create(Folder, name + ".jpg", bytes))
            return name + ".jpg";
        if (errno != EEXIST)
            return std::nullopt;
    }
}

void TfrmProfileSet::SaveResult(bool Success, const std::string& Reason, int SaveId) {
    // An outcome carrying a different id belongs to another save and changes nothing here.
    if (FSaveId != SaveId)
        return;
    FSaveId.reset();
    DeleteSavedPicture();
    if (Success) {
        // On success the window closes through closeEvent, which lets the main window free the
        // editor.
        close();
        return;
    }
    btnOk->setEnabled(true);
    // The outcome comes from inside the engine's service step: the box waits until it is over.
    const std::string text = std::string(SaveFailed) + "\n\n" + Reason;
    // The QPointer yields null if the window is gone by the time the posted box runs, so the box
    // then shows without a parent.
    auto tell = [self = QPointer<TfrmProfileSet>(this), text] {
        KAVIOglobal::SkinMessageBox("", text, vcl::mbOK, KAVIOglobal::mtError, self.data());
    };
    if (ConMan)
        ConMan->Prompts.Post(tell);
    else
        tell();
}
