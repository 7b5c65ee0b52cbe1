/*
 * Runs the five-page first-run wizard: welcome, password and room rating, directory details,
 * connection speed and camera, held in one stacked widget and walked with Back and Next.
 * btnNextClick checks the page being left, advances step_ and shows the page at step_ - 1.
 * FormShow loads the settings on the first show and calls btnNextClick once to reach the first
 * page. Finishing stores the start-up password, writes the choices into Settings and ends the
 * dialog with mrOk. Execute runs the wizard modally over the main form, then applies the settings
 * to the connection manager, the self view and the directory.
 */
#include "FirstRunForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

#include "DialogService.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAV2StatusBar.h"
#include "KAVIOAboutForm.h"
#include "KAVIOConMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "KWFormUtils.h"
#include "VclApplication.h"
#include "VclTag.h"
#include "VideoImage.h"
#include "kavioConnectionRates.h"

namespace {

const char* const HelpTopic = "HCI_FIRSTRUN";
constexpr int PasswordLength = 255;
constexpr int FieldLength = 255;
// Upper bound for both Kbps spin boxes, whose range is 0 to 10000.
constexpr int MaxKbps = 10000;

// The connection types, as the radios' tags and the settings number them.
using kavioConnectionRates::ctCable;
using kavioConnectionRates::ctCustom;
using kavioConnectionRates::ctDSL;
using kavioConnectionRates::ctModem;

// ShowStep indexes this by step_ - 1, so the order must match the order in which the pages are
// added to pnlPages.
const std::array<const char*, 5> PageTitles = {"Welcome", "Passwords and Ratings", "User Information",
                                               "Network Connection", "Video Camera Selection"};

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QRadioButton* radio(QWidget* parent, const char* name, const QString& text) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(name);
    return r;
}

QLineEdit* field(QWidget* parent, const char* name, int length) {
    QLineEdit* edit = FormControls::Edit(parent, name);
    edit->setMaxLength(length);
    return edit;
}

QSpinBox* kbpsSpin(QWidget* parent, const char* name) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(0, MaxKbps);
    return spin;
}

} // namespace

TfrmFirstRun::TfrmFirstRun(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmFirstRun");
    setWindowTitle("First Run Wizard");

    pnlTitleHost = new QFrame(this);
    pnlTitleHost->setObjectName("pnlTitleHost");
    pnlTitleHost->setFrameShape(QFrame::StyledPanel);
    pnlTitleHost->setAutoFillBackground(true);
    imgKavio = new QLabel(pnlTitleHost);
    imgKavio->setObjectName("imgKavio");
    imgKavio->setPixmap(TfrmKAVIOAbout::Logo());
    lblTitle = new QLabel(PageTitles[0], pnlTitleHost);
    lblTitle->setObjectName("lblTitle");
    QFont big = lblTitle->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblTitle->setFont(big);
    auto* title = new QHBoxLayout(pnlTitleHost);
    title->addWidget(imgKavio);
    title->addWidget(lblTitle, 1);

    pnlPages = new QStackedWidget(this);
    pnlPages->setObjectName("pnlPages");
    pnlWelcome = buildWelcome();
    pnlFiltering = buildFiltering();
    pnlUserInfo = buildUserInfo();
    pnlModem = buildModem();
    pnlVideo = buildVideo();
    // ShowStep relies on this order for the pages' indexes in the stack.
    for (QWidget* page : {pnlWelcome, pnlFiltering, pnlUserInfo, pnlModem, pnlVideo})
        pnlPages->addWidget(page);

    btnBack = FormControls::Button(this, "btnBack", "< Back");
    btnNext = FormControls::Button(this, "btnNext", "Next >");
    // Enter walks the wizard on.
    btnNext->setDefault(true);
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel");
    // Cancel is built but hidden, so no button ends the wizard before Finish.
    btnCancel->hide();
    btnHelp = FormControls::HelpButton(this, "Open Help for this window", HelpTopic);
    connect(btnBack, &QPushButton::clicked, this, &TfrmFirstRun::btnBackClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmFirstRun::btnNextClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlTitleHost);
    layout->addWidget(pnlPages, 1);
    layout->addLayout(buttons);
    resize(520, 460);

    FormControls::FollowSkin(this, [this] { SkinChanged(); });
}

QWidget* TfrmFirstRun::buildWelcome() {
    auto* page = new QWidget(this);
    page->setObjectName("pnlWelcome");
    QString thanks = "Thank you for trying ";
    // Without Settings the greeting has no product name and reads "Thank you for trying !".
    if (Settings)
        thanks += QString::fromStdString(Settings->ProductName + " " + Settings->Version);
    lblThankyou = wrapped(thanks + "!", page);
    lblThankyou->setObjectName("lblThankyou");
    QFont big = lblThankyou->font();
    big.setBold(true);
    lblThankyou->setFont(big);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lblThankyou);
    layout->addWidget(wrapped("This wizard will help you through the basic setup to use this program.\n\n"
                              "It will ask for a password and the kind of rooms you want, the details shown "
                              "about you in the directory, your network connection and your camera.\n\n"
                              "Click Next to begin.",
                              page));
    layout->addStretch(1);
    return page;
}

QWidget* TfrmFirstRun::buildFiltering() {
    auto* page = new QWidget(this);
    page->setObjectName("pnlFiltering");
    txtPWNew = field(page, "txtPWNew", PasswordLength);
    txtConfirm = field(page, "txtConfirm", PasswordLength);
    // Masked edits copy nothing to the clipboard.
    txtPWNew->setEchoMode(QLineEdit::Password);
    txtConfirm->setEchoMode(QLineEdit::Password);
    optRatedG = radio(page, "optRatedG", "No Sex Clean Chat (Family)");
    optRatedA = radio(page, "optRatedA", "Adult");
    optRatedNone = radio(page, "optRatedNone", "Not selected");
    // This radio is hidden but belongs to the ratings group. FilteringAccepted refuses the page
    // whenever neither Family nor Adult is checked.
    optRatedNone->hide();
    optFilterPWNo = radio(page, "optFilterPWNo", "No");
    optFilterPWYes = radio(page, "optFilterPWYes", "Yes");
    auto* ratings = new QButtonGroup(page);
    for (QRadioButton* r : {optRatedG, optRatedA, optRatedNone})
        ratings->addButton(r);
    auto* filter = new QButtonGroup(page);
    filter->addButton(optFilterPWNo);
    filter->addButton(optFilterPWYes);
    optRatedG->setChecked(true);
    optFilterPWNo->setChecked(true);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapped("WARNING: Some of the material in the directories may be objectionable. "
                              "You can choose to see only family rooms, and a password can be required "
                              "to start the program and to change this choice.",
                              page));
    layout->addWidget(new QLabel("Password that will be required to start program:", page));
    layout->addLayout(FormControls::LabelledRows(page, {{"Password:", txtPWNew}, {"Confirm:", txtConfirm}}));
    layout->addWidget(
        new QLabel("(Use a blank password to allow starting the program without a password)", page));
    auto* rooms = new QHBoxLayout;
    for (QRadioButton* r : {optRatedG, optRatedA, optRatedNone})
        rooms->addWidget(r);
    rooms->addStretch(1);
    layout->addLayout(rooms);
    auto* requirePW = new QHBoxLayout;
    requirePW->addWidget(new QLabel("Require password to change content filter?", page));
    requirePW->addWidget(optFilterPWNo);
    requirePW->addWidget(optFilterPWYes);
    requirePW->addStretch(1);
    layout->addLayout(requirePW);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmFirstRun::buildUserInfo() {
    auto* page = new QWidget(this);
    page->setObjectName("pnlUserInfo");
    txtNickName = field(page, "txtNickName", FieldLength);
    txtLocation = field(page, "txtLocation", FieldLength);
    txtComment = field(page, "txtComment", FieldLength);
    txtEmail = field(page, "txtEmail", FieldLength);
    memoPrivacy = new QPlainTextEdit(page);
    memoPrivacy->setObjectName("memoPrivacy");
    memoPrivacy->setReadOnly(true);
    memoPrivacy->setPlainText(QString::fromStdString(KAVIOglobal::GetPrivacyText()));
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(FormControls::LabelledRows(page, {{"Nick Name:", txtNickName},
                                                        {"Location:", txtLocation},
                                                        {"Comment:", txtComment},
                                                        {"E-mail:", txtEmail},
                                                        {"KAVIO Privacy:", memoPrivacy}}));
    layout->addWidget(wrapped("Your accounts on other instant-messaging networks (ICQ, AIM, MSN, Yahoo) "
                              "are set in the Options dialog.",
                              page));
    return page;
}

QWidget* TfrmFirstRun::buildModem() {
    auto* page = new QWidget(this);
    page->setObjectName("pnlModem");
    optModem = radio(page, "optModem", "Regular Modem");
    optDSL = radio(page, "optDSL", "DSL or ISDN");
    optCable = radio(page, "optCable", "Cable Modem");
    optCustom = radio(page, "optCustom", "Custom");
    connectionGroup_ = new QButtonGroup(page);
    // Each radio's tag and its button id are both its connection type. idClicked therefore hands
    // the type straight to optConnectionClick, and button(keptType_) finds the radio for a stored
    // type.
    for (auto [r, type] :
         {std::pair{optModem, ctModem}, {optDSL, ctDSL}, {optCable, ctCable}, {optCustom, ctCustom}}) {
        vcl::setTag(r, type);
        connectionGroup_->addButton(r, type);
    }
    optModem->setChecked(true);
    connect(connectionGroup_, &QButtonGroup::idClicked, this, &TfrmFirstRun::optConnectionClick);
    spinkbpsSend = kbpsSpin(page, "spinkbpsSend");
    spinkbpsRcv = kbpsSpin(page, "spinkbpsRcv");
    lblkbpsSend = new QLabel("Kbps Send", page);
    lblkbpsSend->setObjectName("lblkbpsSend");
    lblkbpsRcv = new QLabel("Kbps Receive", page);
    lblkbpsRcv->setObjectName("lblkbpsRcv");

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapped("How do you connect to the Internet?", page));
    for (QRadioButton* r : {optModem, optDSL, optCable, optCustom})
        layout->addWidget(r);
    auto* rates = new QGridLayout;
    rates->addWidget(lblkbpsSend, 0, 0);
    rates->addWidget(spinkbpsSend, 0, 1);
    rates->addWidget(lblkbpsRcv, 1, 0);
    rates->addWidget(spinkbpsRcv, 1, 1);
    rates->setColumnStretch(2, 1);
    layout->addLayout(rates);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmFirstRun::buildVideo() {
    auto* page = new QWidget(this);
    page->setObjectName("pnlVideo");
    optDontSentVideo = radio(page, "optDontSentVideo", "Don't Send Video");
    optUseVideoDevice = radio(page, "optUseVideoDevice", "Send Video from this device:");
    auto* video = new QButtonGroup(page);
    video->addButton(optDontSentVideo);
    video->addButton(optUseVideoDevice);
    lblSelectCamera = new QLabel("Select a camera to use:", page);
    lblSelectCamera->setObjectName("lblSelectCamera");
    lstCameras = new QListWidget(page);
    lstCameras->setObjectName("lstCameras");
    lstCameras->setSelectionMode(QAbstractItemView::SingleSelection);
    lblPreview = new QLabel("Preview: (not actual size)", page);
    lblPreview->setObjectName("lblPreview");
    pnlPreviewHost = new QFrame(page);
    pnlPreviewHost->setObjectName("pnlPreviewHost");
    pnlPreviewHost->setFrameShape(QFrame::StyledPanel);
    // 164 x 124 is the 160 x 120 preview plus a 2-pixel margin on every side, matching the image
    // placed at 2,2.
    pnlPreviewHost->setFixedSize(164, 124);
    imgVideo = new TVideoImage(pnlPreviewHost);
    imgVideo->setObjectName("imgVideo");
    imgVideo->setGeometry(2, 2, 160, 120);
    lblShuttingDown = new QLabel("Waiting For Capture to Stop...", page);
    lblShuttingDown->setObjectName("lblShuttingDown");
    lblShuttingDown->hide();
    btnChangeToDx9 = FormControls::Button(page, "btnChangeToDx9", "Change to DirectX Mode");
    btnChangeToDx9->hide();

    // toggled also fires for the radio losing the check; acting only on true runs each handler
    // once per change.
    connect(optDontSentVideo, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optDontSentVideoClick();
    });
    connect(optUseVideoDevice, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optUseVideoDeviceClick();
    });
    connect(lstCameras, &QListWidget::itemSelectionChanged, this, &TfrmFirstRun::lstCamerasListBoxClick);
    connect(btnChangeToDx9, &QPushButton::clicked, this, &TfrmFirstRun::btnChangeToDx9Click);

    auto* left = new QVBoxLayout;
    left->addWidget(optDontSentVideo);
    left->addWidget(optUseVideoDevice);
    left->addWidget(lblSelectCamera);
    left->addWidget(lstCameras, 1);
    left->addWidget(
        wrapped("Pick the camera you want others to see. The preview shows what it sends.", page));
    auto* right = new QVBoxLayout;
    right->addWidget(lblPreview);
    right->addWidget(pnlPreviewHost);
    right->addWidget(lblShuttingDown);
    right->addWidget(wrapped("Without a camera you can still see others and talk with them.", page));
    right->addWidget(btnChangeToDx9);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    return page;
}

void TfrmFirstRun::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow clears loading_, so the settings load on the first show and a later show keeps what
    // the user typed.
    if (loading_)
        FormShow();
}

void TfrmFirstRun::FormShow() {
    if (Settings) {
        txtNickName->setText(QString::fromStdString(Settings->NickName));
        txtLocation->setText(QString::fromStdString(Settings->Location));
        txtComment->setText(QString::fromStdString(Settings->Comment));
        txtEmail->setText(QString::fromStdString(Settings->Email));
        // The stored rates are kept apart from the spin boxes so Custom can show them again after
        // a fixed type has overwritten the spins.
        keptType_ = Settings->ConnectionType;
        keptSend_ = Settings->KbpsSend;
        keptRcv_ = Settings->KbpsRcv;
    }
    // button() returns null for a type that has no radio; then no radio changes and the Modem
    // default stays checked.
    if (QAbstractButton* r = connectionGroup_->button(keptType_))
        r->setChecked(true);
    optConnectionClick(keptType_);
    FillCameras();
    // With step_ still 0, this call takes the switch's case 0, which disables Back and moves onto
    // the welcome page.
    btnNextClick();
    loading_ = false;
    KWFormUtils::CenterForm(this);
}

// finishing_ is set only by the Finish step, so until then every close request is ignored.
void TfrmFirstRun::closeEvent(QCloseEvent* event) {
    // The window manager's close does not end the wizard either.
    if (finishing_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TfrmFirstRun::optConnectionClick(int Type) {
    // For example, picking Cable sets keptType_ to ctCable and, when RatesOf has rates for it,
    // fills both spins with them and disables them. Custom puts keptSend_ and keptRcv_ back and
    // enables the spins.
    keptType_ = Type;
    // A fixed type shows its rates; Custom shows the ones kept.
    const std::optional<kavioConnectionRates::TRates> rates = kavioConnectionRates::RatesOf(keptType_);
    spinkbpsSend->setValue(rates ? rates->Send : keptSend_);
    spinkbpsRcv->setValue(rates ? rates->Rcv : keptRcv_);
    const bool custom = keptType_ == ctCustom;
    for (QWidget* w : std::initializer_list<QWidget*>{lblkbpsSend, lblkbpsRcv, spinkbpsSend, spinkbpsRcv})
        w->setEnabled(custom);
}

// Works on the step being left: it checks that page, sets up the buttons for the next one, then
// advances step_ and shows it. A refused check returns before the advance, so the user stays on
// the same page.
void TfrmFirstRun::btnNextClick() {
    // The label is reset on every step but the last, where it reads Finish and stays so if the
    // finish is refused.
    if (step_ != VideoStep)
        btnNext->setText("Next >");
    switch (step_) {
    case 0:
        btnBack->setEnabled(false);
        btnNext->setEnabled(true);
        break;
    case WelcomeStep:
        btnBack->setEnabled(true);
        btnNext->setEnabled(true);
        break;
    case FilteringStep:
        if (!FilteringAccepted())
            return;
        btnBack->setEnabled(true);
        btnNext->setEnabled(true);
        break;
    case UserInfoStep:
        btnBack->setEnabled(true);
        btnNext->setEnabled(true);
        break;
    case ModemStep:
        btnBack->setEnabled(true);
        btnNext->setEnabled(true);
        // When video is to be sent, the camera saved before is selected again and Finish stays
        // disabled until a camera is selected; the list's tag records that index.
        if (!optDontSentVideo->isChecked()) {
            SelectCamera(SavedCameraPosition());
            btnNext->setEnabled(SelectedCamera() >= 0);
            vcl::setTag(lstCameras, SelectedCamera());
        }
        btnNext->setText("Finish");
        break;
    case VideoStep:
        // A failed password store returns here, leaving the wizard open on the camera page with
        // nothing saved.
        if (!SaveStartingPW())
            return;
        Save();
        // This is set before done() so that closeEvent lets the dialog close.
        finishing_ = true;
        done(vcl::mrOk);
        return;
    default:
        return;
    }
    ++step_;
    ShowStep();
    // Entering the camera page with a camera already selected runs the list's selection handler,
    // as a click on that camera would.
    if (step_ == VideoStep && optUseVideoDevice->isChecked() && SelectedCamera() >= 0)
        lstCamerasListBoxClick();
}

void TfrmFirstRun::btnBackClick() {
    // Back stops at the welcome page; below it lies only step 0.
    if (step_ <= WelcomeStep)
        return;
    --step_;
    ShowStep();
    btnNext->setText("Next >");
    btnNext->setEnabled(true);
    // Back is disabled once the welcome page is reached again.
    btnBack->setEnabled(step_ > WelcomeStep);
}

void TfrmFirstRun::ShowStep() {
    // For example, step_ 3 shows the page at index 2, titled "User Information".
    pnlPages->setCurrentIndex(step_ - 1);
    lblTitle->setText(PageTitles[static_cast<size_t>(step_ - 1)]);
}

bool TfrmFirstRun::FilteringAccepted() {
    // The two texts are compared as typed, so two empty fields count as a match.
    if (txtPWNew->text() != txtConfirm->text()) {
        vcl::messageBox("Error",
                        "The Password entered in the Confirm text box does not match the password.\n\n"
                        "Please re - type the passwords and try again.",
                        vcl::MsgIcon::Information, vcl::mbOK, this);
        return false;
    }
    // Otherwise only the hidden "Not selected" radio can be checked, and this test catches it.
    if (!optRatedG->isChecked() && !optRatedA->isChecked()) {
        vcl::messageBox("Select Rooms", "Please select what kind of rooms you would like to participate in.",
                        vcl::MsgIcon::Information, vcl::mbOK, this);
        return false;
    }
    std::string agreement;
    if (optRatedG->isChecked()) {
        agreement = "By selecting the Family option, you agree that you will not use profanity\n"
                    "or sexually oriented content in your public directory listing.";
    } else {
        const std::string product = Settings ? Settings->AppTitle : std::string();
        agreement = "By selecting the Adult option you agree that you are at least 18 years old, \n"
                    "and that you may receive objectionable material while using " +
                    product + ".";
    }
    // Answering No keeps the user on this page, just as a failed check does.
    return vcl::messageBox("Use Agreement", agreement + "\n\nDo you agree to this?", vcl::MsgIcon::Question,
                           vcl::mbYes | vcl::mbNo, this) == vcl::mrYes;
}

bool TfrmFirstRun::SaveStartingPW() {
    // Without Settings there is nowhere to store the password and the wizard goes on; otherwise
    // SetStartingPW's result decides.
    if (!Settings || Settings->SetStartingPW(txtPWNew->text().toStdString()))
        return true;
    vcl::messageBox("Error",
                    "The start-up password could not be stored.\n\n"
                    "Please try again, or go Back and leave the password blank.",
                    vcl::MsgIcon::Error, vcl::mbOK, this);
    return false;
}

void TfrmFirstRun::Save() {
    if (!Settings)
        return;
    TKAV2Settings& s = *Settings;
    s.FirstRun = false;
    s.NickName = txtNickName->text().toStdString();
    s.Location = txtLocation->text().toStdString();
    s.Comment = txtComment->text().toStdString();
    s.Email = txtEmail->text().toStdString();
    s.ConnectionType = keptType_;
    s.KbpsSend = spinkbpsSend->value();
    s.KbpsRcv = spinkbpsRcv->value();
    s.AdultRating = optRatedA->isChecked();
    s.ReqPWForFilter = optFilterPWYes->isChecked();
    // NoVideo is set when the user chose no video or when no camera is selected; only a selected
    // camera goes to ChooseCamera.
    if (optDontSentVideo->isChecked()) {
        s.NoVideo = true;
    } else if (const int camera = SelectedCamera(); camera >= 0) {
        ChooseCamera(camera);
    } else {
        s.NoVideo = true;
    }
    // Writes the collected settings; Execute saves again after the dialog ends.
    s.Save();
}

void TfrmFirstRun::SkinChanged() {
    FormControls::FitBeyond(this, btnHelp);
}

void TfrmFirstRun::Execute() {
    // Both pointers are guarded because the main form, and the wizard as its child, may be
    // destroyed while exec() runs. A QPointer then reads null instead of dangling.
    QPointer<TfrmKAV2Main> main = qobject_cast<TfrmKAV2Main*>(vcl::Application::instance().mainForm());
    if (!main || !Settings)
        return;
    // As a child of the main form, the wizard is destroyed along with it.
    QPointer<TfrmFirstRun> wizard = new TfrmFirstRun(main);
    main->FFirstRun = wizard;
    Settings->FirstRun = false;
    main->FirstRunActive = true;
    wizard->exec();
    // Deleting a null pointer does nothing, so this line has no effect when the wizard is already
    // gone.
    delete wizard.data();
    if (main)
        main->FirstRunActive = false;
    // The program may have been closed while the wizard ran.
    if (!main || main->IsClosing() || !Settings)
        return;
    // This runs whichever way the dialog ended, so the FirstRun value set to false before exec()
    // is written too.
    Settings->Save();
    // The chosen rating and settings are pushed to the connection manager when it exists.
    if (main->ConMan) {
        main->ConMan->SetAdultRating(Settings->AdultRating);
        main->ConMan->ChangeSettings(true);
    }
    if (!Settings->NoVideo) {
        try {
            main->ShowSelfView(true);
        } catch (...) {
            // The client runs on without a self view.
        }
    } else {
        // Without video the self-view button is disabled and the status bar's CAMERA item is set
        // to false.
        main->btnSelfView->setEnabled(false);
        main->sbMain->SetItemState("CAMERA", false);
    }
    // Pending events run here and may close the program, so the main form and Settings are checked
    // again before the directory opens.
    QApplication::processEvents();
    if (main && !main->IsClosing() && Settings && Settings->ShowDirectory)
        main->ShowDirectory(true);
}
