// The picture e-mail's address book in the registry, and the HTML the mail is made of.
#include <QApplication>

#include "ContactsForm.h"
#include "EmailBody.h"
#include "ListView.h"
#include "QtTestEnvironment.h"
#include "RegistryKey.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

using namespace kavio::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

namespace {

// Registers a global environment holding a QApplication for every test in this file. The returned
// pointer is kept only so that the registration runs during static initialization.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment<QApplication>);

// Key is handed to each form. ContactsKey is Key with "contacts" appended, and stored() reads the
// contacts back from it.
const char* const Key = "Software\\KAVIO\\email\\";
const char* const ContactsKey = "Software\\KAVIO\\email\\contacts";

class Contacts : public ::testing::Test {
protected:
    // Sends every message box to the scripted dialogs during a test. TearDown detaches them and
    // fails the test if any scripted answer was never used.
    void SetUp() override { vcl::setDialogs(&dialogs); }
    void TearDown() override {
        vcl::setDialogs(nullptr);
        EXPECT_THAT(dialogs.unanswered(), IsEmpty());
    }

    // Returns the value names under the contacts key, or an empty list when the key does not exist
    // yet.
    static std::vector<std::string> stored() {
        const auto key = registry::RegistryKey::open(registry::Root::CurrentUser, ContactsKey);
        return key ? key->valueNames() : std::vector<std::string>{};
    }
    // Each row becomes column 0 (the name), one space, then column 1 (the address).
    static std::vector<std::string> rows(const vcl::ListView* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.push_back(list->topLevelItem(i)->text(0).toStdString() + " " +
                          list->topLevelItem(i)->text(1).toStdString());
        return out;
    }
    // Fails the test if the add button is still disabled once both edits hold text, then clicks
    // it.
    void add(TfrmContacts& form, const char* name, const char* address) {
        form.editName->setText(name);
        form.editAddress->setText(address);
        EXPECT_TRUE(form.btnAddUpdate->isEnabled());
        form.btnAddUpdate->click();
    }
    // Clears the selection first so that only the given indexes end up selected. Each setSelected
    // call runs the form's selection handling.
    static void select(vcl::ListView* list, std::initializer_list<int> indexes) {
        list->clearSelection();
        for (int i : indexes)
            list->topLevelItem(i)->setSelected(true);
    }

    TempHome home;
    vcl::ScriptedDialogs dialogs;
};

// The inner block destroys the first form before the registry is read. The typed name loses its
// comma, its quotes and its angle brackets and becomes "Lee Ann x". Adding that cleaned pair a
// second time still leaves two rows.
TEST_F(Contacts, AddingStoresCleanNamesOnceAndTheyLoadAgain) {
    {
        TfrmContacts form(Key);
        form.LoadContacts();
        form.editName->setText("Ann");
        // A name without an address keeps the add button disabled.
        EXPECT_FALSE(form.btnAddUpdate->isEnabled()) << "Add needs a name and an address";
        add(form, "Lee, \"Ann\" <x>", "ann@example.org");
        // After an add, the edit shows the cleaned name, not the text that was typed.
        EXPECT_EQ(form.editName->text(), "Lee Ann x");
        add(form, "Lee Ann x", "ann@example.org");
        add(form, "Bob", "bob@example.org");
        EXPECT_THAT(rows(form.lvContacts), ElementsAre("Lee Ann x ann@example.org", "Bob bob@example.org"));
    }
    // Each contact is one value whose name is the name and the address joined by a comma, and
    // whose data is a single space.
    EXPECT_THAT(stored(), UnorderedElementsAre("Lee Ann x,ann@example.org", "Bob,bob@example.org"));
    const auto key = registry::RegistryKey::open(registry::Root::CurrentUser, ContactsKey);
    EXPECT_EQ(key->readString("Bob,bob@example.org"), " ");

    // A second form reading the same key lists both contacts again. Order is not compared, because
    // the rows come back from registry value names.
    TfrmContacts again(Key);
    again.LoadContacts();
    EXPECT_THAT(rows(again.lvContacts),
                UnorderedElementsAre("Lee Ann x ann@example.org", "Bob bob@example.org"));
}

TEST_F(Contacts, SelectionFillsTheEditsAndEnablesTheButtons) {
    TfrmContacts form(Key);
    add(form, "Ann", "ann@example.org");
    add(form, "Bob", "bob@example.org");
    // Selecting a single row copies its name and address into the edits and enables the To and
    // Delete buttons.
    select(form.lvContacts, {1});
    EXPECT_EQ(form.editName->text(), "Bob");
    EXPECT_EQ(form.editAddress->text(), "bob@example.org");
    EXPECT_TRUE(form.btnTo->isEnabled());
    EXPECT_TRUE(form.btnDeleteContact->isEnabled());
    // With two rows selected, the contact group is disabled and the edits are cleared, while CC
    // stays enabled for the whole selection.
    select(form.lvContacts, {0, 1});
    EXPECT_FALSE(form.grpContact->isEnabled());
    EXPECT_TRUE(form.editName->text().isEmpty());
    EXPECT_TRUE(form.btnCC->isEnabled());
}

TEST_F(Contacts, DeleteAsksThenRemovesTheSelectedContacts) {
    TfrmContacts form(Key);
    add(form, "Ann", "ann@example.org");
    add(form, "Bob", "bob@example.org");
    add(form, "Cy", "cy@example.org");
    select(form.lvContacts, {0, 2});
    // The same confirmation text is scripted twice. The No answer leaves all three stored values
    // in place. The Yes answer removes rows 0 and 2 from the list and from the registry, and it
    // disables Delete because nothing is selected afterwards.
    dialogs.answerMessageBox(vcl::mrNo, false, "Would you like to delete the selected contacts?");
    form.btnDeleteContact->click();
    EXPECT_EQ(stored().size(), 3u);
    dialogs.answerMessageBox(vcl::mrYes, false, "Would you like to delete the selected contacts?");
    form.btnDeleteContact->click();
    EXPECT_THAT(rows(form.lvContacts), ElementsAre("Bob bob@example.org"));
    EXPECT_THAT(stored(), ElementsAre("Bob,bob@example.org"));
    EXPECT_FALSE(form.btnDeleteContact->isEnabled());
}

TEST_F(Contacts, ToAndCcTakeEachAddressOnceAndOkMakesTheRecipientTexts) {
    TfrmContacts form(Key);
    add(form, "Ann", "ann@example.org");
    add(form, "Bob", "bob@example.org");
    add(form, "Cy", "cy@example.org");
    select(form.lvContacts, {0});
    // Pressing To a second time with the same row selected does not add that address again.
    form.btnToClick();
    form.btnToClick();
    select(form.lvContacts, {1});
    form.btnToClick();
    EXPECT_THAT(rows(form.lvTo), ElementsAre("Ann ann@example.org", "Bob bob@example.org"));
    // OK builds ToText from each recipient as a quoted name followed by its address in angle
    // brackets, joined by commas with no spaces. CCText is empty when the CC list is empty.
    form.btnOKClick();
    EXPECT_EQ(form.ToText(), "\"Ann\" <ann@example.org>,\"Bob\" <bob@example.org>");
    EXPECT_EQ(form.CCText(), "");

    // A later OK rebuilds both texts, so CCText now holds the third contact in the same quoted
    // form.
    select(form.lvContacts, {2});
    form.btnCCClick();
    form.btnOKClick();
    EXPECT_EQ(form.CCText(), "\"Cy\" <cy@example.org>");
}

// ---- The mail's HTML ----

struct EscapeCase {
    // typed is the message as entered. sent is the exact text EscapeMessage must return for it.
    const char* typed;
    const char* sent;
};

// Makes gtest print each parameterised case by its typed text.
void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.typed;
}

class MessageEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(MessageEscaping, MarksBecomeEntitiesAndLineBreaksBr) {
    EXPECT_EQ(TEmailBody::EscapeMessage(GetParam().typed), GetParam().sent);
}

// Traced cases: <, & and " become entities, and a trailing newline becomes <br>. An existing
// entity is escaped again because its & becomes &amp;. Both CR LF and a lone CR each give one
// <br>, so "x\r\ny\rz" becomes "x<br>y<br>z". Empty input gives empty output.
INSTANTIATE_TEST_SUITE_P(Table, MessageEscaping,
                         ::testing::Values(EscapeCase{"a < b & \"c\"\n", "a &lt; b &amp; &quot;c&quot;<br>"},
                                           EscapeCase{"&lt;", "&amp;lt;"},
                                           EscapeCase{"x\r\ny\rz", "x<br>y<br>z"}, EscapeCase{"", ""}));

// Html() declares UTF-8 and writes the logo's width and height into its img tag. It places the
// message, then the picture, then each attachment in AttachmentFiles order. It ends with the
// version line, the web link and the user ID.
TEST(EmailBody, NamesThePicturesAndTheSenderInOrder) {
    TEmailBody body;
    body.Message = "hi";
    body.LogoFile = "kaviologo.jpg";
    body.LogoWidth = 64;
    body.LogoHeight = 48;
    body.PictureFile = "email1.jpg";
    body.AttachmentFiles = {"email1_0.png", "email1_1.gif"};
    body.ProductWord = "KAVIO";
    body.Version = "7.6";
    body.WebAddress = "https://www.kavio.com/";
    body.UserID = "0123456789abcdef0123";
    const std::string html = body.Html();
    EXPECT_THAT(html, HasSubstr("charset=UTF-8"));
    EXPECT_THAT(html, Not(HasSubstr("iso-8859-1")));
    EXPECT_THAT(html, HasSubstr("<img src=\"kaviologo.jpg\" border=\"0\" width=\"64\" height=\"48\">"));
    // at returns the byte offset of a piece, so the EXPECT_LT lines check the order of the pieces
    // in the output.
    const auto at = [&](const std::string& s) { return html.find(s); };
    EXPECT_LT(at("hi</font></p>"), at("<img src=\"email1.jpg\">"));
    EXPECT_LT(at("<img src=\"email1.jpg\">"), at("<p align=\"center\"><img src=\"email1_0.png\"></p>"));
    EXPECT_LT(at("email1_0.png"), at("<p align=\"center\"><img src=\"email1_1.gif\"></p>"));
    EXPECT_THAT(html, HasSubstr("Sent with KAVIO Version 7.6<br>Video Chat Software</div>"));
    EXPECT_THAT(html, HasSubstr("<a href=\"https://www.kavio.com/\">https://www.kavio.com/</a>"));
    EXPECT_THAT(html, HasSubstr("Sent from USER ID: 0123456789abcdef0123</div></font></BODY></html>"));
}

} // namespace
