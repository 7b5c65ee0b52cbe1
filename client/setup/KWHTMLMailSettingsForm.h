#pragma once
// The mail settings dialog: the SMTP server and the sender, the POP login and the firewall,
// each group enabled exactly while its box is checked. OK needs a mail server.
#include <QDialog>

#include "DialogService.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TKWHTMLMail;

class TfrmKWHTMLMailSettings : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKWHTMLMailSettings(QWidget* parent = nullptr);

    // Controls from the component's properties, and back.
    void Fill(const TKWHTMLMail& Mail);
    void TakeBack(TKWHTMLMail& Mail) const;
    // vcl::mrOk or vcl::mrCancel.
    int ShowModal();

    void btnOkClick();
    void btnCancelClick() { done(vcl::mrCancel); }
    void chkUsePopClick();
    void chkUseFirewallClick();
    void cboFirewallTypeChange();
    void reject() override { done(vcl::mrCancel); }

    // The ports the firewall types use by default.
    static constexpr int TunnelPort = 80;
    static constexpr int SocksPort = 1080;

    QLineEdit* txtMailServer = nullptr;
    QLineEdit* txtFrom = nullptr;
    QLineEdit* txtEmail = nullptr;
    QCheckBox* chkUsePop = nullptr;
    QGroupBox* gbPopSettings = nullptr;
    QLineEdit* txtPopServer = nullptr;
    QLineEdit* txtPopUserName = nullptr;
    QLineEdit* txtPopPassword = nullptr;
    QCheckBox* chkUseFirewall = nullptr;
    QGroupBox* gbFirewall = nullptr;
    QLineEdit* txtFirewallHost = nullptr;
    QLineEdit* txtFirewallUserName = nullptr;
    QLineEdit* txtFirewallPassword = nullptr;
    QSpinBox* spinFirewallPort = nullptr;
    QComboBox* cboFirewallType = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};
