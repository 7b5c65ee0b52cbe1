// The options window's pages and controls, and the wiring of their handlers.
#include "OptionsForm.h"

#include "FormControls.h"
#include "VclTag.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The most characters any text field accepts, password fields included.
constexpr int TextFieldLength = 255;
constexpr int HighestPort = 65535;
// Top of the Kbps send and receive spin boxes, whose lowest value is 0.
constexpr int HighestRate = 10000;
// Top of spinMaxusers, which runs from 0 and starts at 5.
constexpr int MostSimultaneousUsers = 100;
// The voice activation track bar runs from 0 to this; lblActLevel starts at the matching "0".
constexpr int HighestActivationLevel = 200;
// The audio delay track bar runs from 0 to this many steps; the page labels them as seconds.
constexpr int LongestAudioDelay = 20;

// Sets the object name and hands back the same pointer, so a control can be made, named and stored
// in one expression.
template <typename T>
T* Named(T* control, const char* name) {
    control->setObjectName(name);
    return control;
}

QLineEdit* TextField(QWidget* parent, const char* name) {
    QLineEdit* edit = FormControls::Edit(parent, name);
    edit->setMaxLength(TextFieldLength);
    return edit;
}

// Password fields echo masked and so never copy their text out.
QLineEdit* PasswordField(QWidget* parent, const char* name) {
    QLineEdit* edit = TextField(parent, name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
    return Named(new QCheckBox(caption, parent), name);
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
    return Named(new QRadioButton(caption, parent), name);
}

QSpinBox* Spin(QWidget* parent, const char* name, int lowest, int highest) {
    auto* spin = Named(new QSpinBox(parent), name);
    // Both bounds are inclusive; setValue outside them clamps to the nearer bound.
    spin->setRange(lowest, highest);
    return spin;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption) {
    return Named(new QLabel(caption, parent), name);
}

// Ids run from 0 in list order, so checkedId gives the chosen radio's position (optCable in
// grpConnection is 2), or -1 while none is checked. The group makes its radios exclusive whatever
// widget each sits in. The group belongs to the QObject passed, here the dialog, not the page.
QButtonGroup* Group(QObject* parent, std::initializer_list<QRadioButton*> radios) {
    auto* group = new QButtonGroup(parent);
    int id = 0;
    for (QRadioButton* radio : radios)
        group->addButton(radio, id++);
    return group;
}

QSlider* TrackBar(QWidget* parent, const char* name, int highest) {
    auto* bar = Named(new QSlider(Qt::Horizontal, parent), name);
    // The range always starts at 0, so a slider's value is its count of steps from the left end.
    bar->setRange(0, highest);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

// A user information tab of an outside network: name, password and the start-up box.
QWidget* NetworkTab(QWidget* parent, const char* name, const char* nameCaption, QLineEdit*& nameEdit,
                    const char* nameEditName, const char* pwdCaption, QLineEdit*& pwdEdit,
                    const char* pwdEditName, QCheckBox*& use, const char* useName, const char* useCaption) {
    // The reference parameters receive the new controls, so the caller's fields point at them once
    // this returns; the tab is parented here and placed when the caller adds it.
    auto* tab = Named(new QWidget(parent), name);
    nameEdit = TextField(tab, nameEditName);
    pwdEdit = PasswordField(tab, pwdEditName);
    use = Check(tab, useName, useCaption);
    auto* box = new QVBoxLayout(tab);
    box->addLayout(FormControls::LabelledRows(tab, {{nameCaption, nameEdit}, {pwdCaption, pwdEdit}}));
    box->addWidget(use);
    box->addStretch();
    return tab;
}

// The window is as wide as its tabs: every one stays in sight, none behind scroll arrows.
void ShowAllTabs(QTabWidget* tabs) {
    tabs->tabBar()->setUsesScrollButtons(false);
    // No caption is shortened, so the bar's width is that of all captions in full.
    tabs->tabBar()->setElideMode(Qt::ElideNone);
}

} // namespace

TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName("frmOptions");
    setWindowTitle("Options and Setup");
    // CustomizeWindowHint with only WindowTitleHint gives a title bar without its default close,
    // minimise and maximise buttons. The fixed-size hint asks Windows for a thin dialog border.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);

    // Tabs go in this order, so the index currentChanged reports runs from 0 for User Info to 8
    // for Obscure, e.g. 6 for Video.
    pageOptions = Named(new QTabWidget(this), "pageOptions");
    pageOptions->addTab(CreateUserInfoPage(), "User Info");
    pageOptions->addTab(CreatePortsPage(), "Ports");
    pageOptions->addTab(CreateMiscPage(), "Misc");
    pageOptions->addTab(CreateScreeningPage(), "Call Screening");
    pageOptions->addTab(CreateModemPage(), "Modem");
    pageOptions->addTab(CreatePasswordPage(), "Password/Filters");
    pageOptions->addTab(CreateVideoPage(), "Video");
    pageOptions->addTab(CreateAudioPage(), "Audio");
    pageOptions->addTab(CreateObscurePage(), "Obscure");
    // Called once all nine tabs are in; the bar's settings hold for every tab either way.
    ShowAllTabs(pageOptions);

    btnOk = FormControls::Button(this, "btnOk", "OK");
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel");
    btnHelp = FormControls::Button(this, "btnHelp", "Help");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageOptions);
    layout->addLayout(buttons);

    // WireHandlers connects to controls the page builders assign, so it must come after them.
    // FormCreate runs last, with every control made and connected.
    WireHandlers();
    FormCreate();
}

QWidget* TfrmOptions::CreateUserInfoPage() {
    // Made without a parent; addTab reparents it into pageOptions.
    auto* page = Named(new QWidget, "tsUserInfo");
    pageUserInfo = Named(new QTabWidget(page), "pageUserInfo");

    tsKAVIOUserInfo = Named(new QWidget(pageUserInfo), "tsKAVIOUserInfo");
    txtNickName = TextField(tsKAVIOUserInfo, "txtNickName");
    txtLocation = TextField(tsKAVIOUserInfo, "txtLocation");
    txtComment = TextField(tsKAVIOUserInfo, "txtComment");
    txtEmail = TextField(tsKAVIOUserInfo, "txtEmail");
    txtUserID = FormControls::Edit(tsKAVIOUserInfo, "txtUserID", true);
    auto* own = new QVBoxLayout(tsKAVIOUserInfo);
    own->addLayout(FormControls::LabelledRows(tsKAVIOUserInfo, {{"Nickname:", txtNickName},
                                                                {"Location:", txtLocation},
                                                                {"Comment:", txtComment},
                                                                {"E-mail:", txtEmail},
                                                                {"User ID:", txtUserID}}));
    own->addStretch();
    // The inner tabs go in at indexes 0 KAVIO, 1 ICQ, 2 AIM, 3 MSN and 4 Yahoo, which the
    // widget(1) to widget(4) lookups below rely on.
    pageUserInfo->addTab(tsKAVIOUserInfo, "KAVIO User Info");

    pageUserInfo->addTab(NetworkTab(pageUserInfo, "tsICQ", "ICQ UIN:", txtICQUIN, "txtICQUIN", "ICQ Password",
                                    txtICQPwd, "txtICQPwd", chkUseICQ, "chkUseICQ",
                                    "Connect to ICQ on Startup"),
                         "ICQ User Info");
    pageUserInfo->addTab(NetworkTab(pageUserInfo, "tsAim", "AIM Screen Name", txtAIMName, "txtAIMName",
                                    "AIM Password", txtAimPwd, "txtAimPwd", chkUseAim, "chkUseAim",
                                    "Connect to AIM on Startup"),
                         "AIM User Info");
    pageUserInfo->addTab(NetworkTab(pageUserInfo, "tsMSN", "MSN Screen Name", txtMsnName, "txtMsnName",
                                    "MSN Password", txtMSNpwd, "txtMSNpwd", chkUseMSN, "chkUseMSN",
                                    "Connect to MSN on Startup"),
                         "MSN User Info");
    // Called before the Yahoo tab goes in; the bar's settings hold for tabs added later as well.
    ShowAllTabs(pageUserInfo);
    pageUserInfo->addTab(NetworkTab(pageUserInfo, "tsYahoo", "Yahoo Screen Name", txtYahooName,
                                    "txtYahooName", "Yahoo Password", txtYahooPwd, "txtYahooPwd", chkUseYahoo,
                                    "chkUseYahoo", "Connect to Yahoo on Startup"),
                         "Yahoo User Info");
    // NetworkTab only returns the tab, so its field is filled by position, and a tab inserted
    // before these would shift every lookup.
    tsICQ = pageUserInfo->widget(1);
    tsAim = pageUserInfo->widget(2);
    tsMSN = pageUserInfo->widget(3);
    tsYahoo = pageUserInfo->widget(4);

    memoPrivacy = Named(new QPlainTextEdit(page), "memoPrivacy");
    // Read-only: the privacy text is shown, not edited.
    memoPrivacy->setReadOnly(true);
    auto* box = new QVBoxLayout(page);
    box->addWidget(pageUserInfo);
    box->addWidget(new QLabel("KAVIO Privacy:", page));
    box->addWidget(memoPrivacy);
    return page;
}

QWidget* TfrmOptions::CreatePortsPage() {
    auto* page = Named(new QWidget, "tsPorts");
    chkDirectConnection = Radio(page, "chkDirectConnection", "Direct Connection");
    chkAdvertiseNAT = Radio(page, "chkAdvertiseNAT", "Network");
    // Ids 0 for Direct Connection and 1 for Network; both radios end in the one handler
    // chkAdvertiseNATClick.
    grpAdvertise = Group(this, {chkDirectConnection, chkAdvertiseNAT});

    auto* normal = new QGroupBox(
        "Normal Ports - KAVIO listens for connections on THIS COMPUTER at the following ports", page);
    // Listening ports run from 1 to 65535, while the forwarded ports below may also be 0.
    txtNormalPort1 = Spin(normal, "txtNormalPort1", 1, HighestPort);
    txtNormalPort2 = Spin(normal, "txtNormalPort2", 1, HighestPort);
    txtNormalPort3 = Spin(normal, "txtNormalPort3", 1, HighestPort);
    // Only the third normal port label is kept in a field, while all three forwarded port labels
    // are.
    lblNormalPort3 = Label(normal, "lblNormalPort3", "Pal (UDP):");
    btnNormalPortsReset = FormControls::Button(normal, "btnNormalPortsReset", "Defaults");
    auto* normalGrid = new QGridLayout(normal);
    normalGrid->addWidget(new QLabel("Primary (TCP):", normal), 0, 0);
    normalGrid->addWidget(txtNormalPort1, 0, 1);
    normalGrid->addWidget(new QLabel("Secondary (TCP):", normal), 1, 0);
    normalGrid->addWidget(txtNormalPort2, 1, 1);
    normalGrid->addWidget(lblNormalPort3, 2, 0);
    normalGrid->addWidget(txtNormalPort3, 2, 1);
    // The Defaults button sits beside the primary port, in the third column.
    normalGrid->addWidget(btnNormalPortsReset, 0, 2);

    grpNATPorts = Named(new QGroupBox("Network / Router / Firewall Ports Routed to this computer", page),
                        "grpNATPorts");
    lblNATInfo = Label(grpNATPorts, "lblNATInfo",
                       "Ports your router or firewall forwards to this computer, as others reach it:");
    // Word wrap lets the long note break over lines within the group's width.
    lblNATInfo->setWordWrap(true);
    // An unrouted port is 0, as the engine gives it.
    txtNATPort1 = Spin(grpNATPorts, "txtNATPort1", 0, HighestPort);
    txtNATPort2 = Spin(grpNATPorts, "txtNATPort2", 0, HighestPort);
    txtNATPort3 = Spin(grpNATPorts, "txtNATPort3", 0, HighestPort);
    lblNatport1 = Label(grpNATPorts, "lblNatport1", "Primary (TCP):");
    lblNatport2 = Label(grpNATPorts, "lblNatport2", "Secondary (TCP):");
    lblNatport3 = Label(grpNATPorts, "lblNatport3", "Pal (UDP):");
    btnMorePortInfo = FormControls::Button(grpNATPorts, "btnMorePortInfo", "Help...");
    auto* natGrid = new QGridLayout(grpNATPorts);
    // The note spans all three columns of row 0, so the forwarded ports fill rows 1 to 3.
    natGrid->addWidget(lblNATInfo, 0, 0, 1, 3);
    natGrid->addWidget(lblNatport1, 1, 0);
    natGrid->addWidget(txtNATPort1, 1, 1);
    natGrid->addWidget(lblNatport2, 2, 0);
    natGrid->addWidget(txtNATPort2, 2, 1);
    natGrid->addWidget(lblNatport3, 3, 0);
    natGrid->addWidget(txtNATPort3, 3, 1);
    natGrid->addWidget(btnMorePortInfo, 1, 2);

    auto* radios = new QHBoxLayout;
    radios->addWidget(chkDirectConnection);
    radios->addWidget(chkAdvertiseNAT);
    radios->addStretch();
    // The radios on top, then the normal ports, then the forwarded ports; the stretch takes any
    // spare height.
    auto* box = new QVBoxLayout(page);
    box->addLayout(radios);
    box->addWidget(normal);
    box->addWidget(grpNATPorts);
    box->addStretch();
    return page;
}

QWidget* TfrmOptions::CreateMiscPage() {
    // The only top page also kept in a field, tsMisc.
    auto* page = tsMisc = Named(new QWidget, "tsMisc");
    auto* fonts = new QGroupBox(" Private Chat and Message Center Fonts ", page);
    // The font labels start with no text.
    lblRemoteFont = Label(fonts, "lblRemoteFont", "");
    lblLocalUserFont = Label(fonts, "lblLocalUserFont", "");
    btnChangeRemoteFont = FormControls::Button(fonts, "btnChangeRemoteFont", "Change...");
    btnChangeLocalFont = FormControls::Button(fonts, "btnChangeLocalFont", "Change...");
    auto* fontGrid = new QGridLayout(fonts);
    fontGrid->addWidget(lblRemoteFont, 0, 0);
    fontGrid->addWidget(btnChangeRemoteFont, 0, 1);
    fontGrid->addWidget(lblLocalUserFont, 1, 0);
    fontGrid->addWidget(btnChangeLocalFont, 1, 1);

    chkDirectoryShowOnStart = Check(page, "chkDirectoryShowOnStart", "Show Directory On Startup");
    chkDirectoryReshow =
        Check(page, "chkDirectoryReshow", "Show Directory after all private chats have ended");
    chkReuseProfileWindows = Check(page, "chkReuseProfileWindows",
                                   "Reuse User Details and Profile Windows (Don't allow multiple Windows)");
    chkSaveSentMessages = Check(page, "chkSaveSentMessages",
                                "Save Sent Messages (Keep a copy of Quick Messages that you send)");
    chkMSNPopup = Check(page, "chkMSNPopup", "Show System Tray popup for New Quick Messages");
    chkStartInvisible = Check(page, "chkStartInvisible", "Always log me on in INVISIBLE mode on Startup");
    chkRequirePalAuth =
        Check(page, "chkRequirePalAuth",
              "Require others to ask for authorization before they can put me on their Pal List");
    cboPanicMode = Named(new QComboBox(page), "cboPanicMode");
    // Four items: index 0 None, 1 Exit, 2 Minimize and 3 an empty caption.
    cboPanicMode->addItems({"None", "Exit Application Immediately", "Minimize Application Immediately", ""});

    auto* panic = new QHBoxLayout;
    panic->addWidget(new QLabel("Panic Mode Action:", page));
    panic->addWidget(cboPanicMode);
    panic->addStretch();
    auto* box = new QVBoxLayout(page);
    box->addWidget(fonts);
    // The boxes stack in this order, below the fonts group.
    for (QCheckBox* check : {chkDirectoryShowOnStart, chkDirectoryReshow, chkReuseProfileWindows,
                             chkSaveSentMessages, chkMSNPopup, chkStartInvisible, chkRequirePalAuth})
        box->addWidget(check);
    box->addLayout(panic);
    box->addStretch();
    return page;
}

QWidget* TfrmOptions::CreateScreeningPage() {
    auto* page = Named(new QWidget, "tsCallScreening");
    chkAutoAccept = Check(page, "chkAutoAccept", "Accept calls automatically");
    chkAcceptOtherRatings = Check(page, "chkAcceptOtherRatings", "Accept calls from other ratings");
    chkScreeningPassword = Check(page, "chkScreeningPassword", "Screen calls using password");
    lblScreeningPassword = Label(page, "lblScreeningPassword", "Password:");
    txtScreeningPassword = PasswordField(page, "txtScreeningPassword");
    chkAutoAcceptQMs = Check(page, "chkAutoAcceptQMs", "Auto-accept Quick Messages");
    spinMaxusers = Spin(page, "spinMaxusers", 0, MostSimultaneousUsers);
    // Starts at 5 within the 0 to 100 range.
    spinMaxusers->setValue(5);

    auto* password = new QHBoxLayout;
    password->addWidget(lblScreeningPassword);
    password->addWidget(txtScreeningPassword);
    auto* users = new QHBoxLayout;
    users->addWidget(new QLabel("Maximum simultaneous users:", page));
    users->addWidget(spinMaxusers);
    users->addStretch();
    // The password row sits right under its check box.
    auto* box = new QVBoxLayout(page);
    box->addWidget(chkAutoAccept);
    box->addWidget(chkAcceptOtherRatings);
    box->addWidget(chkScreeningPassword);
    box->addLayout(password);
    box->addWidget(chkAutoAcceptQMs);
    box->addLayout(users);
    box->addStretch();
    return page;
}

QWidget* TfrmOptions::CreateModemPage() {
    auto* page = Named(new QWidget, "tsModem");
    optModem = Radio(page, "optModem", "Regular Modem");
    optDSL = Radio(page, "optDSL", "DSL or ISDN");
    optCable = Radio(page, "optCable", "Cable Modem");
    optCustom = Radio(page, "optCustom", "Custom");
    // Ids 0 Regular Modem, 1 DSL or ISDN, 2 Cable Modem and 3 Custom.
    grpConnection = Group(this, {optModem, optDSL, optCable, optCustom});
    // Tags 0 to 3 follow the same order as the group ids. WireHandlers' lambdas read the tag back,
    // so clicking optCable calls ConnectionTypeClick(2).
    int tag = 0;
    for (QRadioButton* radio : {optModem, optDSL, optCable, optCustom})
        vcl::setTag(radio, tag++);
    // Rates from 0 to 10000 Kbps each way.
    spinkbpsSend = Spin(page, "spinkbpsSend", 0, HighestRate);
    spinkbpsRcv = Spin(page, "spinkbpsRcv", 0, HighestRate);
    lblKbpsSend = Label(page, "lblKbpsSend", "Kbps Send");
    lblKbpsRcv = Label(page, "lblKbpsRcv", "Kbps Receive");

    auto* rates = new QGridLayout;
    rates->addWidget(spinkbpsSend, 0, 0);
    rates->addWidget(lblKbpsSend, 0, 1);
    rates->addWidget(spinkbpsRcv, 1, 0);
    rates->addWidget(lblKbpsRcv, 1, 1);
    auto* box = new QVBoxLayout(page);
    for (QRadioButton* radio : {optModem, optDSL, optCable, optCustom})
        box->addWidget(radio);
    box->addLayout(rates);
    box->addStretch();
    return page;
}

QWidget* TfrmOptions::CreatePasswordPage() {
    auto* page = Named(new QWidget, "tsPasswords");
    auto* rating = new QGroupBox("Content Filter", page);
    optRatedG = Radio(rating, "optRatedG", "No Sex Clean Chat (Family)");
    optRatedA = Radio(rating, "optRatedA", "Adult");
    // Ids 0 for the family filter and 1 for Adult.
    grpRating = Group(this, {optRatedG, optRatedA});
    auto* ratingBox = new QVBoxLayout(rating);
    ratingBox->addWidget(optRatedG);
    ratingBox->addWidget(optRatedA);

    auto* filter = new QGroupBox("Require password to change content filter?", page);
    optFilterPWYes = Radio(filter, "optFilterPWYes", "Yes");
    optFilterPWNo = Radio(filter, "optFilterPWNo", "No");
    // Ids 0 Yes and 1 No; the two radios still have separate handlers.
    grpFilterPW = Group(this, {optFilterPWYes, optFilterPWNo});
    btnChangeFilter = FormControls::Button(filter, "btnChangeFilter", "Change Filter ->");
    auto* filterBox = new QHBoxLayout(filter);
    filterBox->addWidget(optFilterPWYes);
    filterBox->addWidget(optFilterPWNo);
    filterBox->addWidget(btnChangeFilter);

    auto* startup = new QGroupBox("Password to start KAVIO and Change Filter", page);
    lblPWOld = Label(startup, "lblPWOld", "Old Password:");
    // The old, new and confirmation passwords are all masked.
    txtPWOld = PasswordField(startup, "txtPWOld");
    txtPWNew = PasswordField(startup, "txtPWNew");
    txtPWConfirm = PasswordField(startup, "txtPWConfirm");
    btnChangePassword = FormControls::Button(startup, "btnChangePassword", "Change Password");
    auto* grid = new QGridLayout(startup);
    grid->addWidget(lblPWOld, 0, 0);
    grid->addWidget(txtPWOld, 0, 1);
    grid->addWidget(new QLabel("New Password:", startup), 1, 0);
    grid->addWidget(txtPWNew, 1, 1);
    grid->addWidget(new QLabel("Confirm Password:", startup), 2, 0);
    grid->addWidget(txtPWConfirm, 2, 1);
    grid->addWidget(btnChangePassword, 3, 1);

    // The filter question is laid out above the rating choice, though it is built after it.
    auto* box = new QVBoxLayout(page);
    box->addWidget(filter);
    box->addWidget(rating);
    box->addWidget(startup);
    box->addStretch();
    return page;
}

QWidget* TfrmOptions::CreateVideoPage() {
    auto* page = Named(new QWidget, "tsVideo");
    optvideoNo = Radio(page, "optvideoNo", "Don't Send Video");
    optVideoYes = Radio(page, "optVideoYes", "Send Video from this device:");
    // Ids 0 for no video and 1 for sending video.
    grpVideo = Group(this, {optvideoNo, optVideoYes});
    // The device list sits under the send choice; clicks on its items go to
    // lstVideoDevicesListBoxClick.
    lstVideoDevices = Named(new QListWidget(page), "lstVideoDevices");
    btnCamAdjust = FormControls::Button(page, "btnCamAdjust", "Cam Adjustments (Brightness, etc.)");
    btnCamPicSize = FormControls::Button(page, "btnCamPicSize", "Picture size and capture data format");
    btnChangeToDx9 = FormControls::Button(page, "btnChangeToDx9", "Change to DirectX Mode");
    lblShuttingDown = Label(page, "lblShuttingDown", "Waiting For Capture to Stop...");
    // Starts hidden.
    lblShuttingDown->hide();
    lblCamSettingsLink = Label(page, "lblCamSettingsLink", "");
    lblCamProblemsLink = Label(page, "lblCamProblemsLink", "");
    for (QLabel* link : {lblCamSettingsLink, lblCamProblemsLink}) {
        // Rich text lets the labels carry links. openExternalLinks hands a clicked link to the
        // system's default handler instead of emitting linkActivated. Both labels start empty.
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCamAdjust);
    buttons->addWidget(btnCamPicSize);
    auto* box = new QVBoxLayout(page);
    box->addWidget(optvideoNo);
    box->addWidget(optVideoYes);
    box->addWidget(lstVideoDevices);
    box->addLayout(buttons);
    box->addWidget(btnChangeToDx9);
    box->addWidget(lblShuttingDown);
    box->addWidget(lblCamSettingsLink);
    box->addWidget(lblCamProblemsLink);
    return page;
}

QWidget* TfrmOptions::CreateAudioPage() {
    auto* page = Named(new QWidget, "tsAudio");
    chkAudioDisable = Check(page, "chkAudioDisable", "Disable audio in real-time contacts");
    // 0 to 200; the label beside it starts at "0", the slider's starting value.
    tbActivation = TrackBar(page, "tbActivation", HighestActivationLevel);
    lblActLevel = Label(page, "lblActLevel", "0");
    // 0 to 20 steps, with its label also starting at "0".
    tbAudioDelay = TrackBar(page, "tbAudioDelay", LongestAudioDelay);
    lblAudioDelay = Label(page, "lblAudioDelay", "0");
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Voice Activation Level", page), 0, 0);
    grid->addWidget(tbActivation, 0, 1);
    grid->addWidget(lblActLevel, 0, 2);
    grid->addWidget(new QLabel("Audio Delay (seconds)", page), 1, 0);
    grid->addWidget(tbAudioDelay, 1, 1);
    grid->addWidget(lblAudioDelay, 1, 2);
    auto* box = new QVBoxLayout(page);
    box->addWidget(chkAudioDisable);
    box->addLayout(grid);
    box->addStretch();
    return page;
}

QWidget* TfrmOptions::CreateObscurePage() {
    auto* page = Named(new QWidget, "tsObscure");
    chkVideoTooFast = Check(page, "chkVideoTooFast", "My video QM's move too fast or not at all");
    chkShowAllFrames =
        Check(page, "chkShowAllFrames", "Show all frames captured instead of just frames sent");
    // The caption warns that a change needs a restart.
    chkUseOldPalUDPPorts = Check(page, "chkUseOldPalUDPPorts",
                                 "Use Specified UDP Ports for Pal List (Ports Tab) - Requires Restart");
    auto* box = new QVBoxLayout(page);
    box->addWidget(chkVideoTooFast);
    box->addWidget(chkShowAllFrames);
    box->addWidget(chkUseOldPalUDPPorts);
    box->addStretch();
    return page;
}

void TfrmOptions::WireHandlers() {
    // Cancel goes straight to reject, while OK and Help go to their own handlers.
    connect(btnOk, &QPushButton::clicked, this, &TfrmOptions::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOptions::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmOptions::btnHelpClick);
    // currentChanged carries the new tab's index, in the order the constructor added the tabs.
    connect(pageOptions, &QTabWidget::currentChanged, this, &TfrmOptions::pageOptionsChange);
    // clicked is emitted on a click, by mouse, keyboard or click(), not when setChecked changes
    // the state. Setting a radio from code therefore calls no handler. Both radios share one
    // handler.
    connect(chkDirectConnection, &QRadioButton::clicked, this, &TfrmOptions::chkAdvertiseNATClick);
    connect(chkAdvertiseNAT, &QRadioButton::clicked, this, &TfrmOptions::chkAdvertiseNATClick);
    // All six port boxes, the forwarded ones too, share txtNormalPort1Change. valueChanged fires
    // for setValue as well as for typing, so filling or resetting the boxes from code also reaches
    // the handler, once per changed box.
    for (QSpinBox* port :
         {txtNormalPort1, txtNormalPort2, txtNormalPort3, txtNATPort1, txtNATPort2, txtNATPort3})
        connect(port, &QSpinBox::valueChanged, this, &TfrmOptions::txtNormalPort1Change);
    connect(btnNormalPortsReset, &QPushButton::clicked, this, &TfrmOptions::btnNormalPortsResetClick);
    connect(btnMorePortInfo, &QPushButton::clicked, this, &TfrmOptions::btnMorePortInfoClick);
    connect(btnChangeRemoteFont, &QPushButton::clicked, this, &TfrmOptions::btnChangeRemoteFontClick);
    connect(btnChangeLocalFont, &QPushButton::clicked, this, &TfrmOptions::btnChangeLocalFontClick);
    connect(chkScreeningPassword, &QCheckBox::clicked, this, &TfrmOptions::chkScreeningPasswordClick);
    // Each lambda captures its own radio and passes that radio's tag, 0 to 3, as set in
    // CreateModemPage.
    for (QRadioButton* radio : {optModem, optDSL, optCable, optCustom})
        connect(radio, &QRadioButton::clicked, this, [this, radio] { ConnectionTypeClick(vcl::tag(radio)); });
    connect(optFilterPWYes, &QRadioButton::clicked, this, &TfrmOptions::optFilterPWYesClick);
    connect(optFilterPWNo, &QRadioButton::clicked, this, &TfrmOptions::optFilterPWNoClick);
    connect(btnChangeFilter, &QPushButton::clicked, this, &TfrmOptions::btnChangeFilterClick);
    connect(btnChangePassword, &QPushButton::clicked, this, &TfrmOptions::btnChangePasswordClick);
    connect(optvideoNo, &QRadioButton::clicked, this, &TfrmOptions::optvideoNoClick);
    connect(optVideoYes, &QRadioButton::clicked, this, &TfrmOptions::optVideoYesClick);
    // itemClicked carries the clicked item and fires only for mouse clicks, not for selection
    // changes made with the keyboard.
    connect(lstVideoDevices, &QListWidget::itemClicked, this, &TfrmOptions::lstVideoDevicesListBoxClick);
    connect(btnCamAdjust, &QPushButton::clicked, this, &TfrmOptions::btnCamAdjustClick);
    connect(btnCamPicSize, &QPushButton::clicked, this, &TfrmOptions::btnCamPicSizeClick);
    connect(btnChangeToDx9, &QPushButton::clicked, this, &TfrmOptions::btnChangeToDx9Click);
    // With tracking on by default, valueChanged fires on every step while a slider is dragged, and
    // also on setValue.
    connect(tbActivation, &QSlider::valueChanged, this, &TfrmOptions::tbActivationChange);
    connect(tbAudioDelay, &QSlider::valueChanged, this, &TfrmOptions::tbAudioDelayChange);
    // clicked, not toggled, so only clicks reach this handler, not setChecked.
    connect(chkUseOldPalUDPPorts, &QCheckBox::clicked, this, &TfrmOptions::chkUseOldPalUDPPortsClick);
    // Passes FollowSkin a callback that calls spSkinFormChangeSkinData on this dialog.
    FormControls::FollowSkin(this, [this] { spSkinFormChangeSkinData(); });
}
