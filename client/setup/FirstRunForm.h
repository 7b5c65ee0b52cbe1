#pragma once
// The first-run wizard: five pages (welcome, start-up password and rating, user details,
// connection speed, camera) walked with Back and Next. Finish stores what was entered in the
// settings and saves them; nothing else ends the wizard. The camera page switches the engine's
// capture at once, so its preview shows the chosen camera.
//
// Its files: FirstRunForm.cpp (pages, steps, saving, Execute) and FirstRunFormCamera.cpp
// (the camera page and the capture stop the main window hands on).
#include <QDialog>

#include <string>

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QWidget;
class TVideoImage;

class TfrmFirstRun : public QDialog {
    Q_OBJECT
public:
    // The pages in step order; the step number of a page is its position + 1.
    static constexpr int WelcomeStep = 1;
    static constexpr int FilteringStep = 2;
    static constexpr int UserInfoStep = 3;
    static constexpr int ModemStep = 4;
    static constexpr int VideoStep = 5;

    explicit TfrmFirstRun(QWidget* parent = nullptr);

    // Runs the wizard owned by the main window, then saves and pushes the settings and opens
    // the self view and the directory as the settings ask.
    static void Execute();

    // The capture has stopped (the main window passes the engine's notice on while the
    // wizard exists): finishes a mode swap, a switch to no video, or a camera change.
    void OnVideoCaptureShutDown();

    int Step() const { return step_; }

    void btnNextClick();
    void btnBackClick();
    // A connection radio was chosen: its tag (the connection type) is kept and its rates shown.
    void optConnectionClick(int Type);
    void optDontSentVideoClick();
    void optUseVideoDeviceClick();
    void lstCamerasListBoxClick();
    void btnChangeToDx9Click();

    // Escape does not end the wizard: only Finish does.
    void reject() override {}

    QFrame* pnlTitleHost = nullptr;
    QLabel* imgKavio = nullptr;
    QLabel* lblTitle = nullptr;
    QStackedWidget* pnlPages = nullptr;
    QWidget* pnlWelcome = nullptr;
    QWidget* pnlFiltering = nullptr;
    QWidget* pnlUserInfo = nullptr;
    QWidget* pnlModem = nullptr;
    QWidget* pnlVideo = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnHelp = nullptr;

    QLabel* lblThankyou = nullptr;

    QLineEdit* txtPWNew = nullptr;
    QLineEdit* txtConfirm = nullptr;
    QRadioButton* optRatedG = nullptr;
    QRadioButton* optRatedA = nullptr;
    QRadioButton* optRatedNone = nullptr;
    QRadioButton* optFilterPWNo = nullptr;
    QRadioButton* optFilterPWYes = nullptr;

    QLineEdit* txtNickName = nullptr;
    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtComment = nullptr;
    QLineEdit* txtEmail = nullptr;
    QPlainTextEdit* memoPrivacy = nullptr;

    QRadioButton* optModem = nullptr;
    QRadioButton* optDSL = nullptr;
    QRadioButton* optCable = nullptr;
    QRadioButton* optCustom = nullptr;
    QLabel* lblkbpsSend = nullptr;
    QLabel* lblkbpsRcv = nullptr;
    QSpinBox* spinkbpsSend = nullptr;
    QSpinBox* spinkbpsRcv = nullptr;

    QRadioButton* optDontSentVideo = nullptr;
    QRadioButton* optUseVideoDevice = nullptr;
    QLabel* lblSelectCamera = nullptr;
    QListWidget* lstCameras = nullptr;
    QLabel* lblPreview = nullptr;
    QFrame* pnlPreviewHost = nullptr;
    TVideoImage* imgVideo = nullptr;
    QLabel* lblShuttingDown = nullptr;
    QPushButton* btnChangeToDx9 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildWelcome();
    QWidget* buildFiltering();
    QWidget* buildUserInfo();
    QWidget* buildModem();
    QWidget* buildVideo();

    void FormShow();
    void ShowStep();
    // Page 2's checks and the use agreement; false keeps the page.
    bool FilteringAccepted();
    void Save();
    // False (the wizard stays open) when the start-up password could not be stored.
    bool SaveStartingPW();
    void SkinChanged();

    // The camera page (FirstRunFormCamera.cpp).
    void FillCameras();
    // The list shows the manager's drivers, in its order.
    void ListCameras();
    // Selects the remembered position when it is in the list; Next needs a selection.
    void ReselectRemembered();
    // The selected camera's position, -1 with none.
    int SelectedCamera() const;
    // Selects a position without raising the list's click.
    void SelectCamera(int Position);
    // The position of the saved driver: found by its driver number, else the number taken
    // as a position (as older files stored it); -1 when neither is in the list.
    int SavedCameraPosition() const;
    // The settings take the manager's driver at Position as the capture driver.
    void ChooseCamera(int Position);
    // Applies the page's choice to the settings and stops the preview; the capture-stopped
    // step follows.
    void ApplyVideo(bool Apply);
    void StopPreview();
    void SetVideoControlsEnabled(bool Enabled);
    void SwapVideoMode();
    void CaptionModeButton();
    void Log(const std::string& Text);

    int step_ = 0;
    bool loading_ = true;
    bool finishing_ = false;
    int keptType_ = 0;
    int keptSend_ = 0;
    int keptRcv_ = 0;
    bool videoOffPending_ = false;
    bool applyPending_ = false;
    bool swapPending_ = false;
    QButtonGroup* connectionGroup_ = nullptr;
};
