/*
 * Builds the mail settings dialog and moves values between its controls and a TKWHTMLMail. Fill
 * copies the component's fields into the controls. TakeBack copies every one of them back, whether
 * or not its group is enabled. ShowModal centres the dialog and runs it, reducing any result to OK
 * or Cancel. The POP and firewall groups are switched by chkUsePopClick and chkUseFirewallClick,
 * which the constructor and Fill call outright after setting the boxes.
 */
#include "KWHTMLMailSettingsForm.h"

#include "FormControls.h"
#include "KWFormUtils.h"
#include "KWHTMLMail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Indexes of cboFirewallType's items in the order the constructor adds them; TakeBack stores the
// index unchanged as FirewallType, so this order is also the stored value.
enum FirewallTypeIndex { ftTunnel = 0, ftSocks4 = 1, ftSocks5 = 2 };

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
// The edit's text as a UTF-8 std::string, the encoding qs reads back.
std::string ss(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// A hint line in italics, placed under the field it describes.
QLabel* example(QWidget* parent, const char* text) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    return label;
}

// A group and every control in it follow the box.
void follow(QGroupBox* group, bool enabled) {
    // findChildren searches recursively, so nested controls are included. Setting each child
    // explicitly also re-enables a child that had been disabled on its own, which enabling the
    // group alone would leave disabled.
    group->setEnabled(enabled);
    for (QWidget* child : group->findChildren<QWidget*>())
        child->setEnabled(enabled);
}

} // namespace

TfrmKWHTMLMailSettings::TfrmKWHTMLMailSettings(QWidget* parent) : QDialog(parent) {
    setObjectName("frmKWHTMLMailSettings");
    setWindowTitle("Settings");

    txtMailServer = FormControls::Edit(this, "txtMailServer");
    txtFrom = FormControls::Edit(this, "txtFrom");
    txtEmail = FormControls::Edit(this, "txtEmail");
    auto* note =
        new QLabel("These settings are the ones your Internet provider gave you for sending e-mail.", this);
    note->setWordWrap(true);

    chkUsePop = new QCheckBox(
        "Check POP mail first (If you receive a Relay error, you may need to enable this)", this);
    chkUsePop->setObjectName("chkUsePop");
    gbPopSettings = new QGroupBox(" POP Settings ", this);
    gbPopSettings->setObjectName("gbPopSettings");
    txtPopServer = FormControls::Edit(gbPopSettings, "txtPopServer");
    txtPopUserName = FormControls::Edit(gbPopSettings, "txtPopUserName");
    txtPopPassword = FormControls::Edit(gbPopSettings, "txtPopPassword");
    txtPopPassword->setEchoMode(QLineEdit::Password);
    auto* popRows = FormControls::LabelledRows(gbPopSettings, {{"Mail Server (POP):", txtPopServer},
                                                               {"Login/User Name:", txtPopUserName},
                                                               {"Password:", txtPopPassword}});
    // Rows 0 to 2 hold the labelled edits, so row 3, column 1 puts the example under the last
    // edit, in the edits' column.
    popRows->addWidget(example(gbPopSettings, "e.g. pop.example.com"), 3, 1);
    gbPopSettings->setLayout(popRows);

    chkUseFirewall =
        new QCheckBox("Use Firewall Settings (You will generally know if you need to use this)", this);
    chkUseFirewall->setObjectName("chkUseFirewall");
    gbFirewall = new QGroupBox(" Firewall Settings ", this);
    gbFirewall->setObjectName("gbFirewall");
    txtFirewallHost = FormControls::Edit(gbFirewall, "txtFirewallHost");
    txtFirewallUserName = FormControls::Edit(gbFirewall, "txtFirewallUserName");
    txtFirewallPassword = FormControls::Edit(gbFirewall, "txtFirewallPassword");
    txtFirewallPassword->setEchoMode(QLineEdit::Password);
    spinFirewallPort = new QSpinBox(gbFirewall);
    spinFirewallPort->setObjectName("spinFirewallPort");
    // Ports 1 to 65535; the start value matches Tunnel, index 0, the item the combo box shows
    // first.
    spinFirewallPort->setRange(1, 65535);
    spinFirewallPort->setValue(TunnelPort);
    cboFirewallType = new QComboBox(gbFirewall);
    cboFirewallType->setObjectName("cboFirewallType");
    // The order must stay that of FirewallTypeIndex, since Fill and cboFirewallTypeChange compare
    // indexes against it.
    cboFirewallType->addItems({"Tunnel", "Socks 4", "Socks 5"});
    gbFirewall->setLayout(FormControls::LabelledRows(gbFirewall, {{"Host:", txtFirewallHost},
                                                                  {"Login/User Name:", txtFirewallUserName},
                                                                  {"Password:", txtFirewallPassword},
                                                                  {"Port:", spinFirewallPort},
                                                                  {"Type:", cboFirewallType}}));

    btnOk = FormControls::Button(this, "btnOk", "OK");
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel");
    btnOk->setFlat(true);
    btnCancel->setFlat(true);

    // toggled fires for clicks and also for setChecked calls that change the state, so Fill's
    // assignments reach these handlers too.
    connect(chkUsePop, &QCheckBox::toggled, this, &TfrmKWHTMLMailSettings::chkUsePopClick);
    connect(chkUseFirewall, &QCheckBox::toggled, this, &TfrmKWHTMLMailSettings::chkUseFirewallClick);
    // activated fires only when the user picks an item, not on setCurrentIndex, so Fill showing
    // the stored type leaves the stored port alone.
    connect(cboFirewallType, &QComboBox::activated, this, &TfrmKWHTMLMailSettings::cboFirewallTypeChange);
    connect(btnOk, &QPushButton::clicked, this, &TfrmKWHTMLMailSettings::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmKWHTMLMailSettings::btnCancelClick);

    auto* server = new QGridLayout;
    server->addWidget(new QLabel("Mail Server (SMTP):", this), 0, 0);
    server->addWidget(txtMailServer, 0, 1);
    server->addWidget(example(this, "e.g. smtp.example.com"), 1, 1);
    server->addWidget(new QLabel("Your Name:", this), 2, 0);
    server->addWidget(txtFrom, 2, 1);
    server->addWidget(new QLabel("Your E-mail Address:", this), 3, 0);
    server->addWidget(txtEmail, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(server);
    layout->addWidget(note);
    layout->addWidget(chkUsePop);
    layout->addWidget(gbPopSettings);
    layout->addWidget(chkUseFirewall);
    layout->addWidget(gbFirewall);
    layout->addLayout(buttons);

    // Both boxes start unchecked, so both groups start disabled.
    chkUsePopClick();
    chkUseFirewallClick();
}

void TfrmKWHTMLMailSettings::Fill(const TKWHTMLMail& Mail) {
    txtMailServer->setText(qs(Mail.MailServer));
    txtFrom->setText(qs(Mail.From));
    txtEmail->setText(qs(Mail.ReplyTo));
    chkUsePop->setChecked(Mail.CheckPopFirst);
    txtPopServer->setText(qs(Mail.PopMailServer));
    txtPopUserName->setText(qs(Mail.PopUserName));
    txtPopPassword->setText(qs(Mail.PopPassword));
    txtFirewallHost->setText(qs(Mail.FirewallHost));
    txtFirewallUserName->setText(qs(Mail.FirewallUser));
    txtFirewallPassword->setText(qs(Mail.FirewallPW));
    // A stored type outside 0 to 2, such as 5 or -1, is shown as Tunnel, and TakeBack then writes
    // 0.
    cboFirewallType->setCurrentIndex(
        Mail.FirewallType >= ftTunnel && Mail.FirewallType <= ftSocks5 ? Mail.FirewallType : ftTunnel);
    // The spin box clamps to 1 to 65535: a stored 0 is shown, and later taken back, as 1.
    spinFirewallPort->setValue(Mail.FirewallPort);
    chkUseFirewall->setChecked(Mail.UseFirewall);
    // setChecked emits toggled only when the state changes, so the groups are brought in line here
    // even when a box kept its state.
    chkUsePopClick();
    chkUseFirewallClick();
}

// Copies every field, including the POP and firewall values while their boxes are unchecked, so
// those values survive until a box is checked again.
void TfrmKWHTMLMailSettings::TakeBack(TKWHTMLMail& Mail) const {
    Mail.MailServer = ss(txtMailServer);
    Mail.From = ss(txtFrom);
    Mail.ReplyTo = ss(txtEmail);
    Mail.CheckPopFirst = chkUsePop->isChecked();
    Mail.PopMailServer = ss(txtPopServer);
    Mail.PopUserName = ss(txtPopUserName);
    Mail.PopPassword = ss(txtPopPassword);
    Mail.UseFirewall = chkUseFirewall->isChecked();
    Mail.FirewallHost = ss(txtFirewallHost);
    Mail.FirewallUser = ss(txtFirewallUserName);
    Mail.FirewallPW = ss(txtFirewallPassword);
    Mail.FirewallPort = spinFirewallPort->value();
    // Always 0 to 2, the combo box having three items.
    Mail.FirewallType = cboFirewallType->currentIndex();
}

int TfrmKWHTMLMailSettings::ShowModal() {
    KWFormUtils::CenterForm(this);
    // Any result other than vcl::mrOk becomes vcl::mrCancel, so callers need test only for OK.
    return exec() == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
}

void TfrmKWHTMLMailSettings::chkUsePopClick() {
    follow(gbPopSettings, chkUsePop->isChecked());
}

void TfrmKWHTMLMailSettings::chkUseFirewallClick() {
    follow(gbFirewall, chkUseFirewall->isChecked());
}

void TfrmKWHTMLMailSettings::cboFirewallTypeChange() {
    // Picking a type overwrites the port with that type's default: Tunnel gives 80, Socks 4 or
    // Socks 5 give 1080, replacing any port typed before.
    spinFirewallPort->setValue(cboFirewallType->currentIndex() == ftTunnel ? TunnelPort : SocksPort);
}

void TfrmKWHTMLMailSettings::btnOkClick() {
    // Trimmed, so a server of only spaces counts as blank; no other field is checked. On a blank
    // server the dialog stays open, with the focus on the server edit.
    if (txtMailServer->text().trimmed().isEmpty()) {
        vcl::messageBox("Error",
                        "Mail Server cannot be blank! \n\nPlease enter the name of your mail server, such as "
                        "smtp.example.com.",
                        vcl::MsgIcon::Error, vcl::mbOK, this);
        txtMailServer->setFocus();
        return;
    }
    // Ends exec with vcl::mrOk, which ShowModal passes on.
    done(vcl::mrOk);
}
