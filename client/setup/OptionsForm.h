#pragma once
// The options window: every user setting on nine pages. It loads the settings each time it is
// shown and stores them, and saves kavio.ini, on OK. The video device and mode and the start-up
// password act at once instead: the device change waits for the capture to stop, which the
// main window reports through OnVideoCaptureShutDown.
//
// Its files by subject: OptionsForm.cpp (the pages and their controls), OptionsFormSettings.cpp
// (loading, first activation, OK, Cancel and the small handlers), OptionsFormPasswords.cpp (the
// content filter and the start-up password) and OptionsFormVideo.cpp (device and mode).
#include <QDialog>

#include "KAV2Font.h"

#include <cstdint>
#include <optional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QWidget;

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* parent = nullptr);

    // Centred on the screen; vcl::mrOk or vcl::mrCancel.
    int ShowModal();

    // Refills the device list from the connection manager's capture drivers.
    void FillVideoDevices();
    // The capture has stopped: finishes switching video off, or applies the chosen device.
    void OnVideoCaptureShutDown();

    // Requests the main window reads: the camera-adjust button waits for the capture to stop
    // (the main window clears it), and video is being switched off.
    bool CamAdjustPending = false;
    bool VideoOffPending = false;
    // A device is to be applied once the capture has stopped.
    bool ApplyDriverPending = false;

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void btnOKClick();
    void btnHelpClick();
    void pageOptionsChange();
    void chkAdvertiseNATClick();
    void txtNormalPort1Change();
    void btnNormalPortsResetClick();
    void btnMorePortInfoClick();
    void btnChangeRemoteFontClick();
    void btnChangeLocalFontClick();
    void chkScreeningPasswordClick();
    // The four connection radios; Type is the clicked radio's tag.
    void ConnectionTypeClick(int Type);
    void optFilterPWYesClick();
    void optFilterPWNoClick();
    void btnChangeFilterClick();
    void btnChangePasswordClick();
    void optvideoNoClick();
    void optVideoYesClick();
    void lstVideoDevicesListBoxClick();
    void btnCamAdjustClick();
    void btnCamPicSizeClick();
    void btnChangeToDx9Click();
    void tbActivationChange();
    void tbAudioDelayChange();
    void chkUseOldPalUDPPortsClick();
    void spSkinFormChangeSkinData();

    QTabWidget* pageOptions = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

    // User information and the four outside networks.
    QPlainTextEdit* memoPrivacy = nullptr;
    QTabWidget* pageUserInfo = nullptr;
    QWidget* tsKAVIOUserInfo = nullptr;
    QWidget* tsICQ = nullptr;
    QWidget* tsAim = nullptr;
    QWidget* tsMSN = nullptr;
    QWidget* tsYahoo = nullptr;
    QLineEdit* txtNickName = nullptr;
    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtComment = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtUserID = nullptr;
    QLineEdit* txtICQUIN = nullptr;
    QLineEdit* txtICQPwd = nullptr;
    QCheckBox* chkUseICQ = nullptr;
    QLineEdit* txtAIMName = nullptr;
    QLineEdit* txtAimPwd = nullptr;
    QCheckBox* chkUseAim = nullptr;
    QLineEdit* txtMsnName = nullptr;
    QLineEdit* txtMSNpwd = nullptr;
    QCheckBox* chkUseMSN = nullptr;
    QLineEdit* txtYahooName = nullptr;
    QLineEdit* txtYahooPwd = nullptr;
    QCheckBox* chkUseYahoo = nullptr;

    // Ports.
    QRadioButton* chkDirectConnection = nullptr;
    QRadioButton* chkAdvertiseNAT = nullptr;
    QButtonGroup* grpAdvertise = nullptr;
    QSpinBox* txtNormalPort1 = nullptr;
    QSpinBox* txtNormalPort2 = nullptr;
    QSpinBox* txtNormalPort3 = nullptr;
    QLabel* lblNormalPort3 = nullptr;
    QPushButton* btnNormalPortsReset = nullptr;
    QGroupBox* grpNATPorts = nullptr;
    QLabel* lblNATInfo = nullptr;
    QLabel* lblNatport1 = nullptr;
    QLabel* lblNatport2 = nullptr;
    QLabel* lblNatport3 = nullptr;
    QSpinBox* txtNATPort1 = nullptr;
    QSpinBox* txtNATPort2 = nullptr;
    QSpinBox* txtNATPort3 = nullptr;
    QPushButton* btnMorePortInfo = nullptr;

    // Misc.
    QWidget* tsMisc = nullptr;
    QLabel* lblRemoteFont = nullptr;
    QLabel* lblLocalUserFont = nullptr;
    QPushButton* btnChangeRemoteFont = nullptr;
    QPushButton* btnChangeLocalFont = nullptr;
    QCheckBox* chkDirectoryShowOnStart = nullptr;
    QCheckBox* chkDirectoryReshow = nullptr;
    QCheckBox* chkReuseProfileWindows = nullptr;
    QCheckBox* chkSaveSentMessages = nullptr;
    QCheckBox* chkMSNPopup = nullptr;
    QCheckBox* chkStartInvisible = nullptr;
    QCheckBox* chkRequirePalAuth = nullptr;
    QComboBox* cboPanicMode = nullptr;

    // Call screening.
    QCheckBox* chkAutoAccept = nullptr;
    QCheckBox* chkAcceptOtherRatings = nullptr;
    QCheckBox* chkScreeningPassword = nullptr;
    QLabel* lblScreeningPassword = nullptr;
    QLineEdit* txtScreeningPassword = nullptr;
    QCheckBox* chkAutoAcceptQMs = nullptr;
    QSpinBox* spinMaxusers = nullptr;

    // Connection speed.
    QRadioButton* optModem = nullptr;
    QRadioButton* optDSL = nullptr;
    QRadioButton* optCable = nullptr;
    QRadioButton* optCustom = nullptr;
    QButtonGroup* grpConnection = nullptr;
    QLabel* lblKbpsSend = nullptr;
    QLabel* lblKbpsRcv = nullptr;
    QSpinBox* spinkbpsSend = nullptr;
    QSpinBox* spinkbpsRcv = nullptr;

    // Content filter and start-up password.
    QRadioButton* optRatedG = nullptr;
    QRadioButton* optRatedA = nullptr;
    QButtonGroup* grpRating = nullptr;
    QRadioButton* optFilterPWYes = nullptr;
    QRadioButton* optFilterPWNo = nullptr;
    QButtonGroup* grpFilterPW = nullptr;
    QPushButton* btnChangeFilter = nullptr;
    QLabel* lblPWOld = nullptr;
    QLineEdit* txtPWOld = nullptr;
    QLineEdit* txtPWNew = nullptr;
    QLineEdit* txtPWConfirm = nullptr;
    QPushButton* btnChangePassword = nullptr;

    // Video.
    QRadioButton* optvideoNo = nullptr;
    QRadioButton* optVideoYes = nullptr;
    QButtonGroup* grpVideo = nullptr;
    QListWidget* lstVideoDevices = nullptr;
    QPushButton* btnCamAdjust = nullptr;
    QPushButton* btnCamPicSize = nullptr;
    QPushButton* btnChangeToDx9 = nullptr;
    QLabel* lblShuttingDown = nullptr;
    QLabel* lblCamSettingsLink = nullptr;
    QLabel* lblCamProblemsLink = nullptr;

    // Audio.
    QCheckBox* chkAudioDisable = nullptr;
    QSlider* tbActivation = nullptr;
    QLabel* lblActLevel = nullptr;
    QSlider* tbAudioDelay = nullptr;
    QLabel* lblAudioDelay = nullptr;

    // Rarely used switches.
    QCheckBox* chkVideoTooFast = nullptr;
    QCheckBox* chkShowAllFrames = nullptr;
    QCheckBox* chkUseOldPalUDPPorts = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void reject() override;

private:
    QWidget* CreateUserInfoPage();
    QWidget* CreatePortsPage();
    QWidget* CreateMiscPage();
    QWidget* CreateScreeningPage();
    QWidget* CreateModemPage();
    QWidget* CreatePasswordPage();
    QWidget* CreateVideoPage();
    QWidget* CreateAudioPage();
    QWidget* CreateObscurePage();
    void WireHandlers();

    // The network (1 ICQ to 4 Yahoo) whose user information tab is shown, its field focused.
    void ShowNetworkTab(int Network, QLineEdit* Field);
    // Asks for the filter password; nothing on Cancel, else whether it was right.
    std::optional<bool> AskFilterPassword();
    // Yes: the ratings locked and the filter button open; No: the reverse.
    void ShowFilterChoice(bool PasswordRequired);
    // The enabled state of the video controls for the chosen radio, without acting on capture.
    void ShowVideoChoice();
    void ChangeFont(QLabel* Label, TKAV2Font& Font);
    void ShowFonts();
    void SetPalPortsVisible(bool Visible);
    void SelectSavedDevice();
    void SetVideoDriverSettings(bool Apply);
    void DebugLog(const std::string& Text);
    void LogUserClicked(const std::string& What);

    bool FFirstActivation = false;
    bool FLoading = true;
    bool FPortsChanged = false;
    int32_t FConnectionType = 0;
    int32_t FKbpsSend = 20;
    int32_t FKbpsRcv = 30;
    TKAV2Font FRemoteFont;
    TKAV2Font FLocalFont;
};
