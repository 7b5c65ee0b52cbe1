// The options window's life: creation, loading on show, the first activation, OK and Cancel,
// and the small handlers of the ports, fonts, connection speed, screening and audio pages.
#include "OptionsForm.h"

#include "ChatFont.h"
#include "DialogService.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "KWFiles.h"
#include "KWFormUtils.h"
#include "VclTag.h"
#include "kavioConnectionRates.h"
#include "kavioPalMan.h"
#include "kavioUserMan.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>

namespace {

constexpr const char* HelpTopic = "HCI_OPTIONS";
constexpr const char* PortHelpPage = "https://www.kavio.com/help/ports.html";
constexpr const char* CamSettingsPage = "https://www.kavio.com/help/camsettings.html";
constexpr const char* CamProblemsPage = "https://www.kavio.com/help/camproblems.html";
constexpr int DefaultPrimaryPort = 2000;
constexpr int DefaultSecondaryPort = 2001;
constexpr int DefaultPalPort = 2002;

// Index of the user information page among the window's pages.
constexpr int UserInfoPage = 0;

using InterfaceList = std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)>;

bool isLoopback(const in_addr& address) {
    return (ntohl(address.s_addr) >> 24) == IN_LOOPBACKNET;
}

// The machine's first IPv4 address on an interface that is up and not loopback, without a name
// look-up that could block.
QString FirstAddress() {
    // A failing getifaddrs gives an empty string, as does a list with no matching interface.
    ifaddrs* head = nullptr;
    if (::getifaddrs(&head) != 0)
        return {};
    // The deleter frees the list on every return, including the early return from inside the loop.
    const InterfaceList interfaces(head, &::freeifaddrs);
    for (const ifaddrs* i = interfaces.get(); i; i = i->ifa_next) {
        // Entries without an address, non-IPv4 entries and interfaces that are down are skipped.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_UP) == 0)
            continue;
        const in_addr& address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
        if (isLoopback(address))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &address, text, sizeof text))
            return QString::fromLatin1(text);
    }
    return {};
}

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

void SetText(QLineEdit* edit, const std::string& text) {
    edit->setText(QString::fromStdString(text));
}

QString FontCaption(const TKAV2Font& font) {
    return QString::fromStdString(font.Name) + " " + QString::number(font.Size) + "pt";
}

} // namespace

// Any result other than mrOk, including closing by Escape or the title bar, is reported as
// mrCancel.
int TfrmOptions::ShowModal() {
    return exec() == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
}

// Resets the activation flag so the first FormActivate chooses the page. The port values come from
// the connection manager, not from the settings.
void TfrmOptions::FormCreate() {
    FFirstActivation = false;
    FLoading = true;
    lblCamSettingsLink->setText(QString("<a href=\"%1\">Common camera settings</a>").arg(CamSettingsPage));
    lblCamProblemsLink->setText(QString("<a href=\"%1\">Known camera problems</a>").arg(CamProblemsPage));
    memoPrivacy->setPlainText(QString::fromStdString(KAVIOglobal::GetPrivacyText()));
    vcl::setTag(lstVideoDevices, -1);
    FillVideoDevices();
    const bool hasPassword = Settings && Settings->HasStartingPW();
    lblPWOld->setEnabled(hasPassword);
    txtPWOld->setEnabled(hasPassword);

    if (ConMan) {
        int primary = 0, secondary = 0, pal = 0, nat = 0, routedPrimary = 0, routedSecondary = 0,
            routedPal = 0, advertise = 0;
        ConMan->GetNetData(primary, secondary, pal, nat, routedPrimary, routedSecondary, routedPal,
                           advertise);
        txtNormalPort1->setValue(primary);
        txtNormalPort2->setValue(secondary);
        txtNormalPort3->setValue(pal);
        txtNATPort1->setValue(routedPrimary);
        txtNATPort2->setValue(routedSecondary);
        txtNATPort3->setValue(routedPal);
        (advertise == 1 ? chkAdvertiseNAT : chkDirectConnection)->setChecked(true);
    } else {
        chkDirectConnection->setChecked(true);
    }
    // Sets the routed-port controls' enabled state for the loaded radio. It also marks the ports
    // changed, so the flag is cleared on the next line; ports then go back on OK only after the
    // user touches them.
    chkAdvertiseNATClick();
    FPortsChanged = false;
    // Appends the first up, non-loopback IPv4 address to the group title; with none found, the
    // brackets hold an empty address. Each call appends again, so this must run only once.
    grpNATPorts->setTitle(grpNATPorts->title() + " (IP Address: " + FirstAddress() + " )");
}

// Runs on every show, so edits from a cancelled visit are discarded. Without settings, the
// controls keep what they held.
void TfrmOptions::FormShow() {
    if (!Settings)
        return;
    FLoading = true;
    const TKAV2Settings& s = *Settings;
    if (ConMan && ConMan->UserMan)
        SetText(txtUserID, ConMan->UserMan->GetMyUid());
    SetText(txtNickName, s.NickName);
    SetText(txtLocation, s.Location);
    SetText(txtComment, s.Comment);
    SetText(txtEmail, s.Email);
    SetText(txtICQUIN, s.ICQName);
    SetText(txtICQPwd, s.ICQPassword);
    chkUseICQ->setChecked(s.UseICQ);
    SetText(txtAIMName, s.AIMName);
    SetText(txtAimPwd, s.AIMPassword);
    chkUseAim->setChecked(s.UseAIM);
    SetText(txtMsnName, s.MSNName);
    SetText(txtMSNpwd, s.MSNPassword);
    chkUseMSN->setChecked(s.UseMSN);
    SetText(txtYahooName, s.YahName);
    SetText(txtYahooPwd, s.YahPassword);
    chkUseYahoo->setChecked(s.UseYah);

    FRemoteFont = s.RemoteFont;
    FLocalFont = s.LocalFont;
    ShowFonts();
    chkDirectoryShowOnStart->setChecked(s.ShowDirectory);
    chkDirectoryReshow->setChecked(s.ReShowDirectory);
    chkReuseProfileWindows->setChecked(s.ReuseProfile);
    chkSaveSentMessages->setChecked(s.SaveSentMsgs);
    chkMSNPopup->setChecked(s.PopupIndicator);
    chkStartInvisible->setChecked(s.StartInvisible);
    chkRequirePalAuth->setChecked(s.RequiresPalAuth);
    // A stored type beyond the list's items leaves nothing selected, and btnOKClick then keeps the
    // stored type.
    cboPanicMode->setCurrentIndex(s.PanicType < cboPanicMode->count() ? s.PanicType : -1);

    chkAutoAccept->setChecked(s.AutoAccept);
    chkAcceptOtherRatings->setChecked(s.AcceptOther);
    chkScreeningPassword->setChecked(s.ScreeningPWon);
    // Called directly so the screening password controls match the loaded state even when
    // setChecked emits nothing.
    chkScreeningPasswordClick();
    SetText(txtScreeningPassword, s.ScreenPW);
    chkAutoAcceptQMs->setChecked(s.AutoAcceptQM);
    spinMaxusers->setValue(s.MaxSimUsers);

    // The saved rates are set before ConnectionTypeClick, which shows them for the custom type and
    // otherwise shows the type's fixed rates.
    FConnectionType = s.ConnectionType;
    FKbpsSend = s.KbpsSend;
    FKbpsRcv = s.KbpsRcv;
    // The radios' group ids are the connection types; a type with no radio leaves the radios as
    // they were.
    if (QAbstractButton* radio = grpConnection->button(FConnectionType))
        radio->setChecked(true);
    ConnectionTypeClick(FConnectionType);
    spinkbpsSend->setValue(FKbpsSend);
    spinkbpsRcv->setValue(FKbpsRcv);

    optRatedG->setChecked(!s.AdultRating);
    optRatedA->setChecked(s.AdultRating);
    (s.ReqPWForFilter ? optFilterPWYes : optFilterPWNo)->setChecked(true);
    ShowFilterChoice(s.ReqPWForFilter);

    (s.NoVideo ? optvideoNo : optVideoYes)->setChecked(true);
    SelectSavedDevice();
    ShowVideoChoice();

    chkAudioDisable->setChecked(s.AudioDisable);
    tbActivation->setValue(s.AudioLevel);
    // Called directly so the value labels show the loaded values even when setValue leaves the
    // slider unchanged and emits no signal.
    tbActivationChange();
    tbAudioDelay->setValue(s.AudioDelay);
    tbAudioDelayChange();

    chkVideoTooFast->setChecked(s.TooFast);
    chkShowAllFrames->setChecked(s.ShowAllFrames);
    chkUseOldPalUDPPorts->setChecked(s.UseOldPalUDPPorts);
    SetPalPortsVisible(s.UseOldPalUDPPorts);
    FLoading = false;
}

// Reached more than once per show: from the queued call in showEvent and from each WindowActivate.
// The flag lets only the first call after FormCreate act, so later activations keep the user's
// page.
void TfrmOptions::FormActivate() {
    if (FFirstActivation)
        return;
    FFirstActivation = true;
    pageOptions->setCurrentIndex(UserInfoPage);
    // OptionsNetworkPage picks the network tab to open, with its name field focused. It is reset
    // to 0 afterwards, so a later opening falls back to the main user information tab.
    switch (KAVIOglobal::OptionsNetworkPage) {
    case 1:
        ShowNetworkTab(1, txtICQUIN);
        break;
    case 2:
        ShowNetworkTab(2, txtAIMName);
        break;
    case 3:
        ShowNetworkTab(3, txtMsnName);
        break;
    case 4:
        ShowNetworkTab(4, txtYahooName);
        break;
    default:
        pageUserInfo->setCurrentWidget(tsKAVIOUserInfo);
        break;
    }
    KAVIOglobal::OptionsNetworkPage = 0;
}

// Network is used directly as the tab index, with tab 0 the main one, so 1 to 4 must match the tab
// order.
void TfrmOptions::ShowNetworkTab(int Network, QLineEdit* Field) {
    pageOptions->setCurrentIndex(UserInfoPage);
    pageUserInfo->setCurrentIndex(Network);
    Field->setFocus();
}

// Every account is checked before anything is stored, so a failed check stores nothing and leaves
// the window open.
void TfrmOptions::btnOKClick() {
    struct Account {
        QCheckBox* use;
        QLineEdit* password;
        const char* name;
    };
    const Account accounts[] = {{chkUseICQ, txtICQPwd, "ICQ"},
                                {chkUseAim, txtAimPwd, "AIM"},
                                {chkUseMSN, txtMSNpwd, "MSN"},
                                {chkUseYahoo, txtYahooPwd, "Yahoo"}};
    // Counts 1 to 4 in step with the accounts array, so ShowNetworkTab opens the matching tab;
    // e.g. an empty third-entry password opens tab 3 and focuses that password field.
    int network = 1;
    for (const Account& a : accounts) {
        // A password of only spaces counts as empty.
        if (a.use->isChecked() && a.password->text().trimmed().isEmpty()) {
            const std::string n = a.name;
            KAVIOglobal::SkinMessageBox("Empty Password",
                                        "You have selected to connect to " + n + " on startup but have" +
                                            " not entered a password for the " + n + " account.\n\n" +
                                            "Please enter a password or uncheck the option.",
                                        vcl::mbOK, KAVIOglobal::mtError, this);
            ShowNetworkTab(network, a.password);
            return;
        }
        ++network;
    }
    if (!Settings)
        return;

    // For a preset type, ConnectionTypeClick put that type's fixed rates in the spin boxes, so
    // those rates are what get stored.
    FKbpsSend = spinkbpsSend->value();
    FKbpsRcv = spinkbpsRcv->value();
    // The ports go back to the connection manager only when a port control was touched since
    // FormCreate; the fourth value is always passed as 0.
    if (FPortsChanged && ConMan)
        ConMan->SetNetData(txtNormalPort1->value(), txtNormalPort2->value(), txtNormalPort3->value(), 0,
                           txtNATPort1->value(), txtNATPort2->value(), txtNATPort3->value(),
                           chkAdvertiseNAT->isChecked() ? 1 : 0);

    TKAV2Settings& s = *Settings;
    s.NickName = Text(txtNickName);
    s.Location = Text(txtLocation);
    s.Comment = Text(txtComment);
    s.Email = Text(txtEmail);
    s.ICQName = Text(txtICQUIN);
    s.ICQPassword = Text(txtICQPwd);
    s.UseICQ = chkUseICQ->isChecked();
    s.AIMName = Text(txtAIMName);
    s.AIMPassword = Text(txtAimPwd);
    s.UseAIM = chkUseAim->isChecked();
    s.MSNName = Text(txtMsnName);
    s.MSNPassword = Text(txtMSNpwd);
    s.UseMSN = chkUseMSN->isChecked();
    s.YahName = Text(txtYahooName);
    s.YahPassword = Text(txtYahooPwd);
    s.UseYah = chkUseYahoo->isChecked();
    s.RemoteFont = FRemoteFont;
    s.LocalFont = FLocalFont;
    s.ShowDirectory = chkDirectoryShowOnStart->isChecked();
    s.ReShowDirectory = chkDirectoryReshow->isChecked();
    s.ReuseProfile = chkReuseProfileWindows->isChecked();
    s.SaveSentMsgs = chkSaveSentMessages->isChecked();
    s.PopupIndicator = chkMSNPopup->isChecked();
    s.StartInvisible = chkStartInvisible->isChecked();
    s.RequiresPalAuth = chkRequirePalAuth->isChecked();
    // With no item selected the old type stays: there is no "none selected" to store.
    if (cboPanicMode->currentIndex() >= 0)
        s.PanicType = static_cast<uint8_t>(cboPanicMode->currentIndex());
    s.AutoAccept = chkAutoAccept->isChecked();
    s.AcceptOther = chkAcceptOtherRatings->isChecked();
    s.ScreeningPWon = chkScreeningPassword->isChecked();
    s.ScreenPW = Text(txtScreeningPassword);
    s.AutoAcceptQM = chkAutoAcceptQMs->isChecked();
    s.MaxSimUsers = spinMaxusers->value();
    s.ConnectionType = FConnectionType;
    s.KbpsSend = FKbpsSend;
    s.KbpsRcv = FKbpsRcv;
    s.AdultRating = optRatedA->isChecked();
    s.ReqPWForFilter = optFilterPWYes->isChecked();
    s.AudioDisable = chkAudioDisable->isChecked();
    s.AudioLevel = tbActivation->value();
    s.AudioDelay = tbAudioDelay->value();
    s.TooFast = chkVideoTooFast->isChecked();
    s.ShowAllFrames = chkShowAllFrames->isChecked();
    s.UseOldPalUDPPorts = chkUseOldPalUDPPorts->isChecked();
    // The authorisation requirement is sent on only while logged in; otherwise only the saved
    // setting changes.
    if (ConMan && ConMan->PalMan && ConMan->PalMan->LoggedIn)
        ConMan->PalMan->SetRequirePalAuthorization(s.RequiresPalAuth);
    // All settings are written before the dialog closes with mrOk.
    s.Save();
    done(vcl::mrOk);
}

void TfrmOptions::reject() {
    done(vcl::mrCancel);
}

// Escape closes as Cancel here instead of going through QDialog's own handling; other keys pass
// on.
void TfrmOptions::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        done(vcl::mrCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Centres the window and reloads the values before the base class shows it, so it appears with the
// current settings.
void TfrmOptions::showEvent(QShowEvent* event) {
    KWFormUtils::CenterForm(this);
    FormShow();
    QDialog::showEvent(event);
    // The first activation, also where the window system gives none.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

bool TfrmOptions::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TfrmOptions::btnHelpClick() {
    FormControls::ShowHelpTopic(HelpTopic);
}

// The font labels are refreshed each time the misc page is shown.
void TfrmOptions::pageOptionsChange() {
    if (pageOptions->currentWidget() == tsMisc)
        ShowFonts();
}

// The routed ports, their labels, the info text and the help button are usable only while
// advertising through NAT. Every call also marks the ports changed.
void TfrmOptions::chkAdvertiseNATClick() {
    FPortsChanged = true;
    const bool nat = chkAdvertiseNAT->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{txtNATPort1, txtNATPort2, txtNATPort3, lblNatport1, lblNatport2,
                                         lblNatport3, lblNATInfo, grpNATPorts, btnMorePortInfo})
        w->setEnabled(nat);
}

void TfrmOptions::txtNormalPort1Change() {
    FPortsChanged = true;
}

// Puts back the default ports. The flag makes OK send them to the connection manager.
void TfrmOptions::btnNormalPortsResetClick() {
    txtNormalPort1->setValue(DefaultPrimaryPort);
    txtNormalPort2->setValue(DefaultSecondaryPort);
    txtNormalPort3->setValue(DefaultPalPort);
    FPortsChanged = true;
}

void TfrmOptions::btnMorePortInfoClick() {
    KWFiles::OpenDocument(PortHelpPage);
}

void TfrmOptions::chkUseOldPalUDPPortsClick() {
    SetPalPortsVisible(chkUseOldPalUDPPorts->isChecked());
}

// The third port of each pair is shown only with the old UDP ports option.
void TfrmOptions::SetPalPortsVisible(bool Visible) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblNormalPort3, txtNormalPort3, lblNatport3, txtNATPort3})
        w->setVisible(Visible);
}

// Every click stores the type, and only the custom type lets the rates be edited. When RatesOf
// gives rates for the type, those are shown; otherwise the held custom rates are.
void TfrmOptions::ConnectionTypeClick(int Type) {
    FConnectionType = Type;
    const bool custom = Type == kavioConnectionRates::ctCustom;
    for (QWidget* w : std::initializer_list<QWidget*>{lblKbpsSend, lblKbpsRcv, spinkbpsSend, spinkbpsRcv})
        w->setEnabled(custom);
    spinkbpsSend->setReadOnly(!custom);
    spinkbpsRcv->setReadOnly(!custom);
    const auto rates = kavioConnectionRates::RatesOf(Type);
    spinkbpsSend->setValue(rates ? rates->Send : FKbpsSend);
    spinkbpsRcv->setValue(rates ? rates->Rcv : FKbpsRcv);
}

void TfrmOptions::chkScreeningPasswordClick() {
    const bool on = chkScreeningPassword->isChecked();
    lblScreeningPassword->setEnabled(on);
    txtScreeningPassword->setEnabled(on);
}

void TfrmOptions::btnChangeRemoteFontClick() {
    ChangeFont(lblRemoteFont, FRemoteFont);
}

void TfrmOptions::btnChangeLocalFontClick() {
    ChangeFont(lblLocalUserFont, FLocalFont);
}

// Edits the window's own copy of the font, which reaches the settings only on OK.
void TfrmOptions::ChangeFont(QLabel* Label, TKAV2Font& Font) {
    // The settings keep colours as 0x00BBGGRR; a system colour starts from the label's own.
    const QColor shown = Label->palette().color(Label->foregroundRole());
    // The dialog takes 0xRRGGBB, so the red and blue bytes are swapped; e.g. a stored 0x000000FF
    // becomes 0xFF0000. A system colour has no such value, so the label's current colour stands
    // in.
    const unsigned rgb = Font.Color.IsSystemColor()
                             ? (shown.rgb() & 0xFFFFFFu)
                             : ((Font.Color.Value & 0xFF) << 16) | (Font.Color.Value & 0xFF00) |
                                   ((Font.Color.Value >> 16) & 0xFF);
    vcl::FontDialogRequest request;
    request.caption = "Font";
    request.font = {Font.Name, Font.Size, Font.Bold, Font.Italic, rgb};
    const auto chosen = vcl::dialogs().fontDialog(request);
    if (!chosen)
        return;
    Font.Name = chosen->face;
    Font.Size = chosen->size;
    Font.Bold = chosen->bold;
    Font.Italic = chosen->italic;
    // A system colour is kept unless the user picked a different colour. Any other pick is swapped
    // back to 0x00BBGGRR and replaces the stored value.
    if (!(Font.Color.IsSystemColor() && chosen->color == rgb))
        Font.Color.Value = static_cast<int32_t>(((chosen->color & 0xFF) << 16) | (chosen->color & 0xFF00) |
                                                ((chosen->color >> 16) & 0xFF));
    ShowFonts();
}

// Each label is drawn in its own font and captioned with the font's name and point size.
void TfrmOptions::ShowFonts() {
    ApplyChatFont(lblRemoteFont, FRemoteFont);
    ApplyChatFont(lblLocalUserFont, FLocalFont);
    lblRemoteFont->setText(FontCaption(FRemoteFont));
    lblLocalUserFont->setText(FontCaption(FLocalFont));
}

void TfrmOptions::tbActivationChange() {
    lblActLevel->setNum(tbActivation->value());
}

void TfrmOptions::tbAudioDelayChange() {
    lblAudioDelay->setNum(tbAudioDelay->value());
}

void TfrmOptions::spSkinFormChangeSkinData() {
    FormControls::FitBeyond(this, btnHelp);
}

// Logs only while a main window exists; otherwise the text is dropped.
void TfrmOptions::DebugLog(const std::string& Text) {
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->DebugLog(Text);
}
