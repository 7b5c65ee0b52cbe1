#pragma once
// The own-profile editor (frmProfileSet, "Your Profile"): the public profile other users
// fetch. It shows only "Retrieving Profile..." until the engine's answer arrives through the
// main window (ProfileLoaded); Save hands the profile text, the rating letter and a JPEG of the
// picture to the user manager, and the outcome comes back as SaveResult. The picture comes
// from the self view while it runs, else from a one-frame composition whose frame the main
// window routes here (CaptureFrame).
#include <QWidget>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TVideoImage;

class TfrmProfileSet : public QWidget {
    Q_OBJECT
public:
    // The designed lengths of the fields.
    static constexpr int FieldLength = 255;
    static constexpr int NotesLength = 1000;

    explicit TfrmProfileSet(QWidget* parent = nullptr);
    ~TfrmProfileSet() override;

    // The engine's own-profile answer. PictureFile names a file in the client folder.
    void ProfileLoaded(bool Success, const std::string& Reason, const std::string& PictureFile,
                       const std::string& Rating, const std::string& ProfileText, const std::string& Text3,
                       const std::string& UserID);
    // The outcome of a save: the picture file written for it is deleted either way. Only the
    // outcome of the save this editor started counts; others are not its own.
    void SaveResult(bool Success, const std::string& Reason, int SaveId);
    // A frame of the one-frame composition: drawn, then the composition is stopped and deleted.
    void CaptureFrame(int UIId, const void* Pixels, int Width, int Height, int BytesPerPixel);

    // The ui id of the one-frame composition while it records, else -1.
    int CaptureUIId() const { return FCaptureUIId; }
    // The profile text and rating letter the controls make.
    std::string ProfileText() const;
    std::string RatingLetter() const;

    QLabel* lblRetrieving;
    QLineEdit* txtNickName;
    QLineEdit* txtLocation;
    QLineEdit* txtComment;
    QLineEdit* txtEmail;
    QLineEdit* txtAge;
    QComboBox* cboGender;
    QPlainTextEdit* memNotes;
    QCheckBox* chkAdult;
    TVideoImage* imgCapture;
    QPushButton* btnRefresh;
    QPushButton* btnClear;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QToolButton* btnHelp;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void btnOKClick();
    void btnRefreshClick();
    void btnClearClick();
    void LoadPictureFile();
    void FillFrom(const std::string& Text);
    void ShowControls(bool Editing);
    void EndCapture();
    void DeleteSavedPicture();
    // Writes the picture as a new JPEG file in Folder, named after Base; the base name written,
    // or nothing with errno.
    std::optional<std::string> WritePicture(const std::string& Folder, const std::string& Base) const;
    // The folder the picture files live in.
    std::string Folder() const;

    int FCompID = -1;
    int FCaptureUIId = -1;
    bool FPicturePresent = false;
    bool FCentred = false;
    std::string FSavedPicture;  // the base name written for the last save; empty when none
    std::optional<int> FSaveId; // the save under way, as the user manager numbered it
};
