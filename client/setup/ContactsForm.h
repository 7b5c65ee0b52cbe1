#pragma once
// The e-mail address book (frmContacts, "Contacts"): contacts kept in the current user's
// registry under Key + "contacts", one value named "name,address" each. The user adds and
// deletes contacts and picks them into the To and CC lists; OK makes the two recipient texts.
#include <QDialog>

#include <string>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;
namespace vcl {
class ListView;
}

class TfrmContacts : public QDialog {
    Q_OBJECT
public:
    // Key ends with "\": "Software\KAVIO\email\".
    explicit TfrmContacts(const std::string& Key, QWidget* parent = nullptr);

    // vcl::mrOk or vcl::mrCancel.
    int ShowModal();
    // The recipient texts OK made: "name" <address> entries joined by ",".
    const std::string& ToText() const { return FToText; }
    const std::string& CCText() const { return FCCText; }

    // What a name may hold: no ",", which separates it from the address in the registry, and
    // no '"', '<' or '>', which would break the recipient text.
    static std::string CleanName(const std::string& Name);
    // The contacts as stored, read afresh.
    void LoadContacts();

    void btnAddUpdateClick();
    void btnDeleteContactClick();
    void btnToClick();
    void btnCCClick();
    void btnOKClick();
    void lvContactsDblClick();

    vcl::ListView* lvContacts = nullptr;
    QPushButton* btnDeleteContact = nullptr;
    QGroupBox* grpContact = nullptr;
    QLineEdit* editName = nullptr;
    QLineEdit* editAddress = nullptr;
    QPushButton* btnAddUpdate = nullptr;
    QPushButton* btnTo = nullptr;
    QPushButton* btnCC = nullptr;
    vcl::ListView* lvTo = nullptr;
    vcl::ListView* lvCC = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void editChange();
    void lvContactsSelectionChanged();
    void CopySelectedTo(vcl::ListView* List);
    static std::string RecipientText(const vcl::ListView* List);
    std::string ContactsKey() const;

    std::string FKey;
    std::string FToText;
    std::string FCCText;
};
