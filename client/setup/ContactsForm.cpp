/*
 * A dialog that picks To and CC recipients from an address book under the current user's registry
 * key FKey plus "contacts". Each contact is a value named "name,address" that holds a single
 * space. ShowModal loads the book into lvContacts. Add writes a value and a row, and Delete
 * removes both. To and CC copy the selected contacts into their lists, skipping addresses already
 * there. OK turns both lists into recipient texts in FToText and FCCText. An event filter maps the
 * Delete key on each list to deletion.
 */
#include "ContactsForm.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "DialogService.h"
#include "FormControls.h"
#include "KWFormUtils.h"
#include "ListView.h"
#include "RegistryKey.h"

namespace {

// Appended to FKey with no separator, so FKey has to end with its own separator. For example
// "Software\App\" gives "Software\App\contacts".
const char* const ContactsSubKey = "contacts";
// Each contact's value holds a single space: the name carries everything.
const char* const ContactData = " ";

enum Column { NameColumn = 0, AddressColumn = 1 };

// Trims spaces only, not tabs. Text made only of spaces gives the empty text. For example "  a b "
// gives "a b".
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string text(const QTreeWidgetItem* item, int column) {
    return item->text(column).toStdString();
}

// Addresses are compared exactly and case-sensitively. With byAddressOnly the name is not checked.
bool hasRow(const vcl::ListView* list, const std::string& name, const std::string& address,
            bool byAddressOnly) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        if (text(row, AddressColumn) == address && (byAddressOnly || text(row, NameColumn) == name))
            return true;
    }
    return false;
}

vcl::ListView* makeList(QWidget* parent, const char* name) {
    auto* list = new vcl::ListView(parent);
    list->setObjectName(name);
    list->AddColumn("Name", 120);
    list->AddColumn("E-Mail Address", 160);
    list->SetMultiSelect(true);
    return list;
}

// The selected rows in list order (the list's selection model is the one that knows).
std::vector<QTreeWidgetItem*> selectedRows(const vcl::ListView* list) {
    std::vector<QTreeWidgetItem*> rows;
    // selectedItems is sorted by each row's position. Every comparison searches the list, which is
    // fine for address-book sizes.
    for (QTreeWidgetItem* row : list->selectedItems())
        rows.push_back(row);
    std::sort(rows.begin(), rows.end(), [list](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return list->indexOfTopLevelItem(a) < list->indexOfTopLevelItem(b);
    });
    return rows;
}

// Last first, so that deleting them in this order keeps the others' places.
std::vector<QTreeWidgetItem*> selectedLastFirst(const vcl::ListView* list) {
    std::vector<QTreeWidgetItem*> rows = selectedRows(list);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

} // namespace

TfrmContacts::TfrmContacts(const std::string& Key, QWidget* parent) : QDialog(parent), FKey(Key) {
    setObjectName("frmContacts");
    setWindowTitle("Contacts");

    auto* contacts = new QGroupBox("Contacts", this);
    contacts->setObjectName("grpContacts");
    lvContacts = makeList(contacts, "lvContacts");
    btnDeleteContact = FormControls::Button(contacts, "btnDeleteContact", "Delete Selected Contact(s)");
    btnDeleteContact->setEnabled(false);
    grpContact = new QGroupBox("Add Contact", contacts);
    grpContact->setObjectName("grpContact");
    editName = FormControls::Edit(grpContact, "editName");
    editAddress = FormControls::Edit(grpContact, "editAddress");
    btnAddUpdate = FormControls::Button(grpContact, "btnAddUpdate", "Add");
    btnAddUpdate->setEnabled(false);
    QGridLayout* fields =
        FormControls::LabelledRows(grpContact, {{"Name:", editName}, {"E-Mail Address:", editAddress}});
    auto* contactLayout = new QVBoxLayout(grpContact);
    contactLayout->addLayout(fields);
    contactLayout->addWidget(btnAddUpdate, 0, Qt::AlignRight);
    auto* contactsLayout = new QVBoxLayout(contacts);
    contactsLayout->addWidget(lvContacts, 1);
    contactsLayout->addWidget(btnDeleteContact);
    contactsLayout->addWidget(grpContact);

    btnTo = FormControls::Button(this, "btnTo", "To - >");
    btnCC = FormControls::Button(this, "btnCC", "CC - >");
    btnTo->setEnabled(false);
    btnCC->setEnabled(false);
    auto* toGroup = new QGroupBox("To:", this);
    toGroup->setObjectName("grpTo");
    lvTo = makeList(toGroup, "lvTo");
    (new QVBoxLayout(toGroup))->addWidget(lvTo);
    auto* ccGroup = new QGroupBox("CC:", this);
    ccGroup->setObjectName("grpCC");
    lvCC = makeList(ccGroup, "lvCC");
    (new QVBoxLayout(ccGroup))->addWidget(lvCC);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName("spSkinSplitter1");
    splitter->addWidget(toGroup);
    splitter->addWidget(ccGroup);
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->addStretch(1);
    buttonColumn->addWidget(btnTo);
    buttonColumn->addStretch(2);
    buttonColumn->addWidget(btnCC);
    buttonColumn->addStretch(1);

    btnOk = FormControls::Button(this, "btnOk", "OK");
    btnCancel = FormControls::Button(this, "btnCancel", "Cancel");
    auto* lists = new QHBoxLayout;
    // The contacts take half of the width beside the button column.
    lists->addWidget(contacts, 1);
    lists->addLayout(buttonColumn);
    lists->addWidget(splitter, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(editName, &QLineEdit::textChanged, this, &TfrmContacts::editChange);
    connect(editAddress, &QLineEdit::textChanged, this, &TfrmContacts::editChange);
    connect(btnAddUpdate, &QPushButton::clicked, this, &TfrmContacts::btnAddUpdateClick);
    connect(btnDeleteContact, &QPushButton::clicked, this, &TfrmContacts::btnDeleteContactClick);
    connect(btnTo, &QPushButton::clicked, this, &TfrmContacts::btnToClick);
    connect(btnCC, &QPushButton::clicked, this, &TfrmContacts::btnCCClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmContacts::btnOKClick);
    // Cancel ends the dialog with mrCancel.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(vcl::mrCancel); });
    lvContacts->OnSelectItem = [this](QTreeWidgetItem*, bool) { lvContactsSelectionChanged(); };
    connect(lvContacts, &QTreeWidget::itemDoubleClicked, this, &TfrmContacts::lvContactsDblClick);
    // The three lists send their key presses through eventFilter so Delete can be handled.
    for (vcl::ListView* list : {lvContacts, lvTo, lvCC})
        list->installEventFilter(this);
}

// Reloads the book from the registry on every show. Any result other than mrOk, such as closing
// the window, is returned as mrCancel.
int TfrmContacts::ShowModal() {
    LoadContacts();
    KWFormUtils::CenterForm(this);
    return exec() == vcl::mrOk ? vcl::mrOk : vcl::mrCancel;
}

std::string TfrmContacts::ContactsKey() const {
    return FKey + ContactsSubKey;
}

// Strips the characters the storage and recipient formats use as delimiters: the comma joins name
// and address in value names, while quotes and angle brackets frame recipient text. For example
// Doe, "J" <x> becomes Doe J x.
std::string TfrmContacts::CleanName(const std::string& Name) {
    std::string clean;
    for (char c : Name)
        if (c != ',' && c != '"' && c != '<' && c != '>')
            clean += c;
    return clean;
}

// Each value name and its data are joined with "=", every "=" is then removed, the text is
// trimmed, and it is split at the first comma. For example value "Ann,ann@x" with data " " gives
// "Ann,ann@x= ", then "Ann,ann@x", which becomes Ann and ann@x. A name without a comma gets an
// empty address. A missing key leaves the list empty.
void TfrmContacts::LoadContacts() {
    lvContacts->clear();
    const std::optional<registry::RegistryKey> key =
        registry::RegistryKey::open(registry::Root::CurrentUser, ContactsKey());
    if (!key)
        return;
    for (const std::string& name : key->valueNames()) {
        std::string line = name + "=" + key->readString(name).value_or("");
        std::erase(line, '=');
        line = trim(line);
        const auto comma = line.find(',');
        const std::string contact = line.substr(0, comma);
        const std::string address = comma == std::string::npos ? std::string() : line.substr(comma + 1);
        lvContacts->AddItem({QString::fromStdString(contact), QString::fromStdString(address)});
    }
}

// Add is enabled only when both fields have text.
void TfrmContacts::editChange() {
    btnAddUpdate->setEnabled(!editName->text().isEmpty() && !editAddress->text().isEmpty());
}

// With zero or one row selected, the editor stays enabled; one row fills the fields, and none
// leaves them as they are. Several rows clear and disable the editor.
void TfrmContacts::lvContactsSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = lvContacts->selectedItems();
    const bool single = selected.size() <= 1;
    grpContact->setEnabled(single);
    if (!single) {
        editName->clear();
        editAddress->clear();
    } else if (selected.size() == 1) {
        editName->setText(selected.front()->text(NameColumn));
        editAddress->setText(selected.front()->text(AddressColumn));
    }
    const bool any = !selected.isEmpty();
    btnDeleteContact->setEnabled(any);
    btnTo->setEnabled(any);
    btnCC->setEnabled(any);
}

// The cleaned name is written back into the field and used for storage. The row is added unless
// the same name and address already exist. A new address under an old name makes a second value
// and row; the old one stays. A failed registry create still adds the row to the view.
void TfrmContacts::btnAddUpdateClick() {
    const std::string name = CleanName(editName->text().toStdString());
    editName->setText(QString::fromStdString(name));
    const std::string address = editAddress->text().toStdString();
    if (name.empty() || address.empty())
        return;
    if (std::optional<registry::RegistryKey> key =
            registry::RegistryKey::create(registry::Root::CurrentUser, ContactsKey()))
        key->writeString(name + "," + address, ContactData);
    if (!hasRow(lvContacts, name, address, false))
        lvContacts->AddItem({QString::fromStdString(name), QString::fromStdString(address)});
}

// After confirmation, each row's value is deleted under its "name,address" text. Rows go last
// first, so the remaining rows keep their places. If the key cannot be opened, the rows leave only
// the view.
void TfrmContacts::btnDeleteContactClick() {
    if (lvContacts->selectedItems().isEmpty())
        return;
    if (vcl::messageBox("Confirm", "Would you like to delete the selected contacts?", vcl::MsgIcon::Question,
                        vcl::mbYes | vcl::mbNo, this) != vcl::mrYes)
        return;
    std::optional<registry::RegistryKey> key =
        registry::RegistryKey::open(registry::Root::CurrentUser, ContactsKey(), registry::Access::ReadWrite);
    for (QTreeWidgetItem* row : selectedLastFirst(lvContacts)) {
        if (key)
            key->deleteValue(text(row, NameColumn) + "," + text(row, AddressColumn));
        delete row;
    }
    btnDeleteContact->setEnabled(false);
}

// Copies rows in list order, skipping any address already in the target whatever its name.
void TfrmContacts::CopySelectedTo(vcl::ListView* List) {
    for (const QTreeWidgetItem* row : selectedRows(lvContacts))
        if (!hasRow(List, {}, text(row, AddressColumn), true))
            List->AddItem({row->text(NameColumn), row->text(AddressColumn)});
}

void TfrmContacts::btnToClick() {
    CopySelectedTo(lvTo);
}

void TfrmContacts::btnCCClick() {
    CopySelectedTo(lvCC);
}

// Sends the selection to To, then accepts the dialog.
void TfrmContacts::lvContactsDblClick() {
    btnToClick();
    btnOKClick();
}

// Joins rows with commas and no space. For example rows Ann a@x and Bob b@y give "Ann" <a@x>,"Bob"
// <b@y>.
std::string TfrmContacts::RecipientText(const vcl::ListView* List) {
    std::string out;
    for (int i = 0; i < List->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = List->topLevelItem(i);
        if (!out.empty())
            out += ",";
        out += "\"" + text(row, NameColumn) + "\" <" + text(row, AddressColumn) + ">";
    }
    return out;
}

void TfrmContacts::btnOKClick() {
    FToText = RecipientText(lvTo);
    FCCText = RecipientText(lvCC);
    done(vcl::mrOk);
}

// Delete in lvContacts asks before deleting, while in To or CC it removes the selected rows at
// once. Either way the key press is consumed; other events get default processing.
bool TfrmContacts::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        if (watched == lvContacts) {
            btnDeleteContactClick();
            return true;
        }
        if (watched == lvTo || watched == lvCC) {
            for (QTreeWidgetItem* row : selectedLastFirst(static_cast<vcl::ListView*>(watched)))
                delete row;
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
