// The options window on the stand-in engine's default world, through the real main window.
#include "../shell/MainFormFixture.h"

#include "DebugForm.h"
#include "KAV2PasswordHash.h"
#include "KAVIOConMan.h"
#include "KAVIOglobal.h"
#include "KernelRandom.h"
#include "OptionsForm.h"
#include "PreviewForm.h"
#include "RatingChangeForm.h"
#include "WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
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
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>

#include <cerrno>
#include <functional>
#include <ostream>

using namespace mainform_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Registers the Qt environment with gtest during static initialisation; the pointer is kept only
// so the call has somewhere to go, and gtest owns the environment from then on.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Looks a widget up by object name and type anywhere below the parent; a miss is recorded as a
// non-fatal failure carrying the name, and null is still returned, so the report names the missing
// control before any later use of it.
template <typename T>
T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

std::string fieldText(QWidget& w, const char* name) {
    return child<QLineEdit>(w, name)->text().toStdString();
}

// What kavio.ini holds now, read by a settings object of its own.
std::unique_ptr<TKAV2Settings> reread() {
    // The object is made after the file under test was written, so its fields show what kavio.ini
    // holds at this moment, separate from the global Settings; WriteOnFree is switched off on it
    // before it is handed out.
    auto s = std::make_unique<TKAV2Settings>();
    s->WriteOnFree = false;
    return s;
}

// Raw text of the file the global Settings names, used to check that a string does or does not
// appear in it.
std::string iniText() {
    return kavio::test::readFile(Settings->IniFile);
}

class OptionsFormTest : public MainFormFixture {
protected:
    // The window open beside a started main window, as ShowOptions opens it but not modally.
    TfrmOptions& open() {
        // Reuses the fixture's main window if one was already started, otherwise starts it; the
        // connection manager is asked for the video driver list before the form is built, and the
        // form is registered as the main window's options window.
        TfrmKAV2Main& f = form_ ? *form_ : started();
        f.ConMan->VideoDriversListGet();
        auto* options = new TfrmOptions(&f);
        f.FOptionsForm = options;
        options->show();
        // Lets the show and any events it queued run before the test reads or clicks controls.
        QCoreApplication::processEvents();
        return *options;
    }
    // Replaces the settings object with one read from kavio.ini after the fixture's changes.
    void saveAndReload(const std::function<void(TKAV2Settings&)>& fixture) {
        // The fixture edits the global Settings, which are saved and then thrown away for a fresh
        // object, so the form opened next sees only what survived the trip through kavio.ini.
        fixture(*Settings);
        Settings->Save();
        Settings = std::make_unique<TKAV2Settings>();
    }
};

// ---- every field between kavio.ini and the controls -------------------------------------------

struct FieldRow {
    // One row per control: name labels failures, fixture sets the field before the save, shown
    // reads the control as a string to compare with expectShown, edit changes the control (using
    // scripted dialogs where a dialog opens), and stored reads the field back from a reread copy
    // to compare with expectStored.
    std::string name;
    std::function<void(TKAV2Settings&)> fixture;
    std::function<std::string(TfrmOptions&)> shown;
    std::string expectShown;
    std::function<void(TfrmOptions&, vcl::ScriptedDialogs&)> edit;
    std::function<std::string(const TKAV2Settings&)> stored;
    std::string expectStored;
};

// Old and new values are built from the control name, for example "txtNickName old" then
// "txtNickName new", so each text field has values no other field shares and two fields wired to
// each other's settings would fail.
FieldRow text(const char* control, std::string TKAV2Settings::*field) {
    const std::string before = std::string(control) + " old";
    const std::string after = std::string(control) + " new";
    return {control,
            [=](TKAV2Settings& s) { s.*field = before; },
            [=](TfrmOptions& w) { return fieldText(w, control); },
            before,
            [=](TfrmOptions& w, vcl::ScriptedDialogs&) {
                child<QLineEdit>(w, control)->setText(QString::fromStdString(after));
            },
            [=](const TKAV2Settings& s) { return s.*field; },
            after};
}

// The edit flips the box; bools print as "0" or "1", so with before false the control must show
// "0" and the file must end up holding "1".
FieldRow flag(const char* control, bool TKAV2Settings::*field, bool before) {
    return {control,
            [=](TKAV2Settings& s) { s.*field = before; },
            [=](TfrmOptions& w) { return std::to_string(child<QCheckBox>(w, control)->isChecked()); },
            std::to_string(before),
            [=](TfrmOptions& w, vcl::ScriptedDialogs&) { child<QCheckBox>(w, control)->setChecked(!before); },
            [=](const TKAV2Settings& s) { return std::to_string(s.*field); },
            std::to_string(!before)};
}

// Control is any widget with value and setValue, such as a spin box or slider; the field may be of
// another numeric type, so the start value is cast on the way in and printed as that type on the
// way out.
template <typename Control, typename Field>
FieldRow number(const char* control, Field TKAV2Settings::*field, int before, int after) {
    return {control,
            [=](TKAV2Settings& s) { s.*field = static_cast<Field>(before); },
            [=](TfrmOptions& w) { return std::to_string(child<Control>(w, control)->value()); },
            std::to_string(before),
            [=](TfrmOptions& w, vcl::ScriptedDialogs&) { child<Control>(w, control)->setValue(after); },
            [=](const TKAV2Settings& s) { return std::to_string(s.*field); },
            std::to_string(after)};
}

// A radio pair: the field is true exactly when the first radio is checked.
FieldRow pair(const char* on, const char* off, bool TKAV2Settings::*field, bool before) {
    // Shown is two digits, first radio then second, so a true field must show "10"; the edit
    // checks the radio that was off, which turns the stored field to the opposite of before.
    return {on,
            [=](TKAV2Settings& s) { s.*field = before; },
            [=](TfrmOptions& w) {
                return std::to_string(child<QRadioButton>(w, on)->isChecked()) +
                       std::to_string(child<QRadioButton>(w, off)->isChecked());
            },
            before ? "10" : "01",
            [=](TfrmOptions& w, vcl::ScriptedDialogs&) {
                // Checking one radio of the group unchecks the other, so a single setChecked is
                // enough to flip the pair.
                child<QRadioButton>(w, before ? off : on)->setChecked(true);
            },
            [=](const TKAV2Settings& s) { return std::to_string(s.*field); },
            std::to_string(!before)};
}

// Name, size, the words bold and italic when set, and the colour's numeric value in decimal, so
// one string compares all font parts at once.
std::string fontText(const TKAV2Font& f) {
    return f.Name + " " + std::to_string(f.Size) + (f.Bold ? " bold" : "") + (f.Italic ? " italic" : "") +
           " " + std::to_string(f.Color.Value);
}

FieldRow font(const char* label, const char* button, TKAV2Font TKAV2Settings::*field) {
    return {label,
            [=](TKAV2Settings& s) {
                // Courier at size 12 with a colour and bold set; the label is expected to show the
                // name with the size in points and to be drawn bold.
                s.*field = {"Courier", 12, TKAV2Color{0x0000FF}, true, false};
            },
            [=](TfrmOptions& w) {
                QLabel* l = child<QLabel>(w, label);
                return l->text().toStdString() + (l->font().bold() ? " bold" : "");
            },
            "Courier 12pt bold",
            [=](TfrmOptions& w, vcl::ScriptedDialogs& d) {
                // The answer is queued before the click so the font dialog the button opens takes
                // it instead of waiting for a user: Times, 14, not bold, italic.
                d.answerFontDialog(vcl::FontChoice{"Times", 14, false, true, 0x0000FF});
                child<QPushButton>(w, button)->click();
            },
            [=](const TKAV2Settings& s) { return fontText(s.*field); },
            // Blue 0x0000FF as RGB is 0xFF0000 as the settings keep colours (BGR).
            "Times 14 italic " + std::to_string(0xFF0000)};
}

std::vector<FieldRow> fieldRows() {
    using S = TKAV2Settings;
    // Every row is fixed in the same saved file and edited on the same open window, in this order;
    // a row whose edit disturbs another control would show up as that other row failing.
    return {
        text("txtNickName", &S::NickName),
        text("txtLocation", &S::Location),
        text("txtComment", &S::Comment),
        text("txtEmail", &S::Email),
        text("txtICQUIN", &S::ICQName),
        text("txtICQPwd", &S::ICQPassword),
        text("txtAIMName", &S::AIMName),
        text("txtAimPwd", &S::AIMPassword),
        text("txtMsnName", &S::MSNName),
        text("txtMSNpwd", &S::MSNPassword),
        text("txtYahooName", &S::YahName),
        text("txtYahooPwd", &S::YahPassword),
        flag("chkUseICQ", &S::UseICQ, false),
        flag("chkUseAim", &S::UseAIM, false),
        flag("chkUseMSN", &S::UseMSN, false),
        flag("chkUseYahoo", &S::UseYah, false),
        font("lblRemoteFont", "btnChangeRemoteFont", &S::RemoteFont),
        font("lblLocalUserFont", "btnChangeLocalFont", &S::LocalFont),
        flag("chkDirectoryShowOnStart", &S::ShowDirectory, false),
        flag("chkDirectoryReshow", &S::ReShowDirectory, false),
        flag("chkReuseProfileWindows", &S::ReuseProfile, false),
        flag("chkSaveSentMessages", &S::SaveSentMsgs, false),
        flag("chkMSNPopup", &S::PopupIndicator, false),
        flag("chkStartInvisible", &S::StartInvisible, true),
        flag("chkRequirePalAuth", &S::RequiresPalAuth, true),
        {"cboPanicMode", [](S& s) { s.PanicType = 1; },
         [](TfrmOptions& w) { return child<QComboBox>(w, "cboPanicMode")->currentText().toStdString(); },
         "Exit Application Immediately",
         [](TfrmOptions& w, vcl::ScriptedDialogs&) {
             // A stored type of 1 shows the immediate-exit entry; picking index 0 must store 0.
             child<QComboBox>(w, "cboPanicMode")->setCurrentIndex(0);
         },
         [](const S& s) { return std::to_string(s.PanicType); }, "0"},
        flag("chkAutoAccept", &S::AutoAccept, true),
        flag("chkAcceptOtherRatings", &S::AcceptOther, true),
        flag("chkScreeningPassword", &S::ScreeningPWon, true),
        text("txtScreeningPassword", &S::ScreenPW),
        flag("chkAutoAcceptQMs", &S::AutoAcceptQM, false),
        number<QSpinBox>("spinMaxusers", &S::MaxSimUsers, 7, 12),
        {"optCustom", [](S& s) { s.ConnectionType = 3; },
         [](TfrmOptions& w) { return std::to_string(child<QRadioButton>(w, "optCustom")->isChecked()); }, "1",
         [](TfrmOptions&, vcl::ScriptedDialogs&) {},
         [](const S& s) { return std::to_string(s.ConnectionType); }, "3"},
        number<QSpinBox>("spinkbpsSend", &S::KbpsSend, 300, 500),
        number<QSpinBox>("spinkbpsRcv", &S::KbpsRcv, 400, 600),
        pair("optRatedA", "optRatedG", &S::AdultRating, true),
        pair("optFilterPWYes", "optFilterPWNo", &S::ReqPWForFilter, true),
        flag("chkAudioDisable", &S::AudioDisable, true),
        number<QSlider>("tbActivation", &S::AudioLevel, 40, 150),
        number<QSlider>("tbAudioDelay", &S::AudioDelay, 3, 9),
        flag("chkVideoTooFast", &S::TooFast, true),
        flag("chkShowAllFrames", &S::ShowAllFrames, false),
        flag("chkUseOldPalUDPPorts", &S::UseOldPalUDPPorts, true),
    };
}

TEST_F(OptionsFormTest, EveryFieldRoundTripsBetweenKavioIniAndItsControl) {
    const std::vector<FieldRow> rows = fieldRows();
    // All fixtures go into one save so the form loads every field from a single file.
    saveAndReload([&](TKAV2Settings& s) {
        for (const FieldRow& r : rows)
            r.fixture(s);
    });
    TfrmOptions& w = open();
    for (const FieldRow& r : rows)
        EXPECT_EQ(r.shown(w), r.expectShown) << "loading " << r.name;
    // The labels beside the two sliders mirror the slider values set by their rows, 40 and 3.
    EXPECT_EQ(child<QLabel>(w, "lblActLevel")->text(), "40");
    EXPECT_EQ(child<QLabel>(w, "lblAudioDelay")->text(), "3");
    // The old-ports row starts true, which must make the third pal port field visible.
    EXPECT_FALSE(child<QSpinBox>(w, "txtNormalPort3")->isHidden()) << "pal ports with UseOldPalUDPPorts";

    for (const FieldRow& r : rows)
        r.edit(w, dialogs_);
    // Ok must close the window with an Ok result before the file is read back.
    w.btnOk->click();
    EXPECT_EQ(w.result(), vcl::mrOk);
    EXPECT_FALSE(w.isVisible());
    const auto stored = reread();
    for (const FieldRow& r : rows)
        EXPECT_EQ(r.stored(*stored), r.expectStored) << "storing " << r.name;
    EXPECT_THAT(iniText(), HasSubstr("txtICQPwd new")) << "passwords replayed to servers stay in the file";
}

TEST_F(OptionsFormTest, EveryTabIsInSightWithoutScrollArrows) {
    TfrmOptions& w = open();
    // Each tab widget is put on its first tab and laid out; every tab's rectangle must lie inside
    // its bar, and the bar's tool-button children, which draw its scroll arrows, must stay hidden.
    for (const char* name : {"pageOptions", "pageUserInfo"}) {
        auto* tabs = child<QTabWidget>(w, name);
        ASSERT_NE(tabs, nullptr) << name;
        tabs->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(i)))
                << name << ": " << bar->tabText(i).toStdString();
        for (QToolButton* scroller : bar->findChildren<QToolButton*>())
            EXPECT_FALSE(scroller->isVisible()) << name;
    }
}

// An index of -1 clears the combo's selection; Ok must then keep the saved type 2 rather than
// write a value for no entry.
TEST_F(OptionsFormTest, NoPanicItemSelectedKeepsTheStoredType) {
    saveAndReload([](TKAV2Settings& s) { s.PanicType = 2; });
    TfrmOptions& w = open();
    child<QComboBox>(w, "cboPanicMode")->setCurrentIndex(-1);
    w.btnOk->click();
    EXPECT_EQ(reread()->PanicType, 2);
}

TEST_F(OptionsFormTest, CancelAndEscStoreNothing) {
    // Runs once with the Cancel button and once with Esc, each on a new window; the window is
    // deleted at the end of each pass so the next open makes a fresh one.
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "Cancel");
        TfrmOptions& w = open();
        child<QLineEdit>(w, "txtNickName")->setText("Changed");
        if (esc)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.btnCancel->click();
        EXPECT_EQ(w.result(), vcl::mrCancel);
        EXPECT_NE(reread()->NickName, "Changed");
        // Neither the file nor the live global settings may take the typed nickname.
        EXPECT_NE(Settings->NickName, "Changed");
        delete &w;
    }
}

// ---- start page, account check ---------------------------------------------------------------

struct StartPage {
    // page is the value put in OptionsNetworkPage before the window opens, tab the page of the
    // user-info tabs expected in front, and field the control expected to hold focus, or null
    // where focus is not checked.
    int page;
    const char* tab;
    const char* field;
};

// Gives each case a readable name in gtest output instead of raw bytes.
void PrintTo(const StartPage& p, std::ostream* os) {
    *os << "start page " << p.page;
}

class OptionsStartPage : public OptionsFormTest, public ::testing::WithParamInterface<StartPage> {};

TEST_P(OptionsStartPage, OpensTheNetworksTabWithFocusInItsNameAndResetsThePage) {
    // Activation is called directly because the window is shown without a modal loop; the global
    // page number must be back at 0 afterwards so a later opening starts on the default page.
    KAVIOglobal::OptionsNetworkPage = GetParam().page;
    TfrmOptions& w = open();
    w.FormActivate();
    EXPECT_EQ(w.pageOptions->currentIndex(), 0);
    EXPECT_EQ(w.pageUserInfo->currentWidget()->objectName(), GetParam().tab);
    if (GetParam().field) {
        EXPECT_EQ(w.focusWidget()->objectName(), GetParam().field);
    }
    EXPECT_EQ(KAVIOglobal::OptionsNetworkPage, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OptionsStartPage,
    ::testing::Values(StartPage{1, "tsICQ", "txtICQUIN"}, StartPage{2, "tsAim", "txtAIMName"},
                      StartPage{3, "tsMSN", "txtMsnName"}, StartPage{4, "tsYahoo", "txtYahooName"},
                      StartPage{0, "tsKAVIOUserInfo", nullptr}, StartPage{7, "tsKAVIOUserInfo", nullptr}));

TEST_F(OptionsFormTest, OkWithAnAccountToUseAndABlankPasswordStaysOnThatNetworksTab) {
    TfrmOptions& w = open();
    // The options tabs start elsewhere so the move back to the first tab is seen.
    w.pageOptions->setCurrentIndex(4);
    child<QCheckBox>(w, "chkUseAim")->setChecked(true);
    // A password of spaces counts as blank, and the ICQ password is left empty, so both chosen
    // accounts lack one.
    child<QLineEdit>(w, "txtAimPwd")->setText("   ");
    child<QCheckBox>(w, "chkUseICQ")->setChecked(true);
    // Two error boxes are scripted in order; the first Ok reports only ICQ, the tab checked first,
    // and stops there.
    dialogs_.answerMessageBox(vcl::mrOk, false, "ICQ");
    dialogs_.answerMessageBox(vcl::mrOk, false, "AIM");

    w.btnOk->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.pageOptions->currentIndex(), 0);
    EXPECT_EQ(w.pageUserInfo->currentWidget()->objectName(), "tsICQ");
    EXPECT_EQ(w.focusWidget()->objectName(), "txtICQPwd");

    // With ICQ filled in, the second Ok moves on to AIM and its blank password.
    child<QLineEdit>(w, "txtICQPwd")->setText("secret");
    w.btnOk->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.pageUserInfo->currentWidget()->objectName(), "tsAim");
    EXPECT_EQ(w.focusWidget()->objectName(), "txtAimPwd");
    ASSERT_EQ(dialogs_.messageBoxes().size(), 2u);
    EXPECT_THAT(
        dialogs_.messageBoxes()[0].text,
        HasSubstr(
            "You have selected to connect to ICQ on startup but have not entered a password for the ICQ "
            "account.\n\nPlease enter a password or uncheck the option."));
    EXPECT_EQ(dialogs_.messageBoxes()[0].icon, vcl::MsgIcon::Error);
    // The window never closed with Ok, so the file still holds the old ICQ choice.
    EXPECT_FALSE(reread()->UseICQ) << "nothing stored";
}

// ---- connection type and ports ----------------------------------------------------------------

struct Connection {
    // radio is the button clicked, type the ConnectionType expected in the file, send and receive
    // the rates the spin boxes must show and store.
    const char* radio;
    int type;
    int send;
    int receive;
};

void PrintTo(const Connection& c, std::ostream* os) {
    *os << c.radio;
}

class OptionsConnection : public OptionsFormTest, public ::testing::WithParamInterface<Connection> {};

TEST_P(OptionsConnection, RadioShowsItsRatesEditableOnlyForCustomAndOkStoresThem) {
    // The file starts custom at 77 and 88 so the presets can be seen replacing those rates.
    saveAndReload([](TKAV2Settings& s) {
        s.ConnectionType = 3;
        s.KbpsSend = 77;
        s.KbpsRcv = 88;
    });
    TfrmOptions& w = open();
    const Connection& c = GetParam();
    child<QRadioButton>(w, c.radio)->click();
    auto* send = child<QSpinBox>(w, "spinkbpsSend");
    auto* receive = child<QSpinBox>(w, "spinkbpsRcv");
    EXPECT_EQ(send->value(), c.send);
    EXPECT_EQ(receive->value(), c.receive);
    // Only the custom type lets the user type rates; the presets show fixed values in disabled
    // spins.
    const bool custom = c.type == 3;
    EXPECT_EQ(send->isEnabled(), custom);
    EXPECT_EQ(receive->isEnabled(), custom);
    EXPECT_EQ(child<QLabel>(w, "lblKbpsSend")->isEnabled(), custom);

    w.btnOk->click();
    const auto stored = reread();
    EXPECT_EQ(stored->ConnectionType, c.type);
    EXPECT_EQ(stored->KbpsSend, c.send);
    EXPECT_EQ(stored->KbpsRcv, c.receive);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionsConnection,
                         ::testing::Values(Connection{"optModem", 0, 20, 30},
                                           Connection{"optDSL", 1, 128, 128},
                                           Connection{"optCable", 2, 256, 256},
                                           Connection{"optCustom", 3, 77, 88}));

TEST_F(OptionsFormTest, NetworkDataGoesToTheEngineOnlyAfterAPortChange) {
    TfrmOptions& first = open();
    // The first window shows the engine's current ports, direct connection chosen and the NAT
    // group disabled with the address in its title; Ok without a port change must send no network
    // data.
    EXPECT_EQ(child<QSpinBox>(first, "txtNormalPort1")->value(), 6780) << "the engine's ports";
    EXPECT_TRUE(child<QRadioButton>(first, "chkDirectConnection")->isChecked());
    EXPECT_FALSE(child<QGroupBox>(first, "grpNATPorts")->isEnabled());
    EXPECT_THAT(child<QGroupBox>(first, "grpNATPorts")->title().toStdString(), HasSubstr("(IP Address: "));
    first.btnOk->click();
    EXPECT_EQ(countOf("dwyco_set_net_data"), 0u);

    TfrmOptions& second = open();
    // Choosing to advertise NAT enables the NAT ports; resetting the normal ports gives 2000, 2001
    // and 2002, and the single call must carry those with NAT port 5000 and the advertise flag.
    child<QRadioButton>(second, "chkAdvertiseNAT")->click();
    EXPECT_TRUE(child<QSpinBox>(second, "txtNATPort1")->isEnabled());
    child<QPushButton>(second, "btnNormalPortsReset")->click();
    child<QSpinBox>(second, "txtNATPort1")->setValue(5000);
    second.btnOk->click();
    const auto sent = dwyco_script::calls("dwyco_set_net_data");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arg("primary_port"), "2000");
    EXPECT_EQ(sent[0].arg("secondary_port"), "2001");
    EXPECT_EQ(sent[0].arg("pal_port"), "2002");
    EXPECT_EQ(sent[0].arg("routed_primary"), "5000");
    EXPECT_EQ(sent[0].arg("advertise"), "1");
}

TEST_F(OptionsFormTest, PortFieldsTakeOnlyPortNumbers) {
    TfrmOptions& w = open();
    auto* port = child<QSpinBox>(w, "txtNormalPort2");
    port->selectAll();
    // Typing past the range cannot push the value above 65535.
    QTest::keyClicks(port, "99999");
    EXPECT_LE(port->value(), 65535);
    port->selectAll();
    QTest::keyClicks(port, "0");
    // Forces the spin box to take the typed 0 now; it must not settle below 1.
    port->interpretText();
    EXPECT_GE(port->value(), 1);
}

// ---- passwords ---------------------------------------------------------------------------------

TEST_F(OptionsFormTest, FilterPasswordCancelWrongAndRight) {
    started();
    // The startup password also guards the adult filter; answers are queued before each click so
    // the input box takes them.
    ASSERT_TRUE(Settings->SetStartingPW("letmein"));
    Settings->ReqPWForFilter = true;
    TfrmOptions& w = open();
    auto* no = child<QRadioButton>(w, "optFilterPWNo");
    auto* yes = child<QRadioButton>(w, "optFilterPWYes");
    auto* adult = child<QRadioButton>(w, "optRatedA");
    ASSERT_TRUE(yes->isChecked());
    EXPECT_FALSE(adult->isEnabled());

    // A cancelled prompt leaves the filter password on and the adult radio locked.
    dialogs_.answerInputBox(std::nullopt, "Enter password");
    no->click();
    EXPECT_TRUE(yes->isChecked()) << "cancel";
    EXPECT_FALSE(adult->isEnabled());

    dialogs_.answerInputBox("wrong", "Enter password");
    dialogs_.answerMessageBox(vcl::mrOk, false, "Incorrect Password");
    no->click();
    EXPECT_TRUE(yes->isChecked()) << "wrong";
    EXPECT_FALSE(adult->isEnabled());

    // The right password switches the filter password off, unlocks the adult radio and disables
    // the change button, which is only needed while a password is required.
    dialogs_.answerInputBox("letmein", "Enter password");
    no->click();
    EXPECT_TRUE(no->isChecked()) << "right";
    EXPECT_TRUE(adult->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "btnChangeFilter")->isEnabled());

    // Turning the requirement back on locks the adult radio; the change button then asks again,
    // locking on a wrong answer and unlocking on the right one.
    yes->click();
    EXPECT_FALSE(adult->isEnabled());
    auto* change = child<QPushButton>(w, "btnChangeFilter");
    dialogs_.answerInputBox("nope", "Enter password");
    dialogs_.answerMessageBox(vcl::mrOk, false, "Incorrect Password");
    change->click();
    EXPECT_FALSE(adult->isEnabled());
    dialogs_.answerInputBox("letmein", "Enter password");
    change->click();
    EXPECT_TRUE(adult->isEnabled());
    ASSERT_FALSE(dialogs_.inputBoxes().empty());
    // The prompt masks its input and carries this caption.
    EXPECT_TRUE(dialogs_.inputBoxes()[0].password);
    EXPECT_EQ(dialogs_.inputBoxes()[0].caption, "Password Required");
}

TEST_F(OptionsFormTest, StartupPasswordIsCheckedAndStoredOnlyAsAHash) {
    TfrmOptions& w = open();
    auto* old = child<QLineEdit>(w, "txtPWOld");
    auto* fresh = child<QLineEdit>(w, "txtPWNew");
    auto* confirm = child<QLineEdit>(w, "txtPWConfirm");
    auto* change = child<QPushButton>(w, "btnChangePassword");
    // With no startup password yet, there is nothing to check, so the old field starts disabled.
    EXPECT_FALSE(old->isEnabled()) << "no password yet";

    fresh->setText("first pass");
    confirm->setText("first typo");
    // A new password and confirmation that differ are refused and nothing is set.
    dialogs_.answerMessageBox(vcl::mrOk, false, "do not match");
    change->click();
    EXPECT_FALSE(Settings->HasStartingPW());

    confirm->setText("first pass");
    dialogs_.answerMessageBox(vcl::mrOk, false, "Your password has been changed.");
    // A match saves at once and enables the old field for the next change.
    change->click();
    EXPECT_TRUE(old->isEnabled());
    const std::string ini = iniText();
    EXPECT_THAT(ini, Not(HasSubstr("first pass"))) << "saved at once, never in clear";
    EXPECT_TRUE(reread()->CheckStartingPW("first pass"));

    old->setText("not it");
    fresh->setText("second");
    confirm->setText("second");
    // A wrong old password leaves the first password in the file.
    dialogs_.answerMessageBox(vcl::mrOk, false, "Incorrect Old Password");
    change->click();
    EXPECT_TRUE(reread()->CheckStartingPW("first pass"));

    old->setText("first pass");
    fresh->clear();
    confirm->clear();
    // The right old password with both new fields empty removes the password and disables the old
    // field again.
    dialogs_.answerMessageBox(vcl::mrOk, false, "Your password has been changed.");
    change->click();
    EXPECT_FALSE(reread()->HasStartingPW()) << "an empty password removes it";
    EXPECT_FALSE(old->isEnabled());
    // Box 0 is the mismatch error and box 1 the first success, which must be informational.
    EXPECT_EQ(dialogs_.messageBoxes()[1].icon, vcl::MsgIcon::Information);
}

// Without random bytes no salt, and so no hash, can be made.
class NoRandomSource {
    // Same shape as a random-byte read: fails every time with EIO and -1, so no salt can be drawn.
    static ssize_t fail(void*, std::size_t, unsigned) {
        errno = EIO;
        return -1;
    }
    // The test keeps an instance only inside a block around one click, so only that click sees the
    // failing source.
    KernelRandom::InForce failing_{&fail};
};

TEST_F(OptionsFormTest, AStartupPasswordThatCannotBeHashedKeepsTheOldOneAndSaysSo) {
    started();
    ASSERT_TRUE(Settings->SetStartingPW("first pass"));
    Settings->Save();
    TfrmOptions& w = open();
    child<QLineEdit>(w, "txtPWOld")->setText("first pass");
    child<QLineEdit>(w, "txtPWNew")->setText("second");
    child<QLineEdit>(w, "txtPWConfirm")->setText("second");
    dialogs_.answerMessageBox(vcl::mrOk, false, "could not be changed");
    {
        // Scoped so random bytes work again before the checks that follow.
        NoRandomSource noRandom;
        child<QPushButton>(w, "btnChangePassword")->click();
    }
    ASSERT_EQ(dialogs_.messageBoxes().size(), 1u);
    EXPECT_EQ(dialogs_.messageBoxes()[0].icon, vcl::MsgIcon::Error);
    // The live settings and the file must both still take the old password, and the new one must
    // not reach the file in any form.
    EXPECT_TRUE(Settings->CheckStartingPW("first pass"));
    EXPECT_TRUE(reread()->CheckStartingPW("first pass"));
    EXPECT_THAT(iniText(), Not(HasSubstr("second")));
}

TEST_F(OptionsFormTest, PasswordFieldsNeverCopyTheirText) {
    TfrmOptions& w = open();
    // Every masked edit, including the startup password fields that start disabled, which are
    // enabled first so the copy key reaches them.
    const char* const passwords[] = {"txtICQPwd", "txtAimPwd", "txtMSNpwd",    "txtYahooPwd",
                                     "txtPWOld",  "txtPWNew",  "txtPWConfirm", "txtScreeningPassword"};
    for (const char* name : passwords) {
        SCOPED_TRACE(name);
        QApplication::clipboard()->setText("before");
        QLineEdit* edit = child<QLineEdit>(w, name);
        edit->setEnabled(true);
        edit->setText("hidden");
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        // The clipboard must still hold its earlier text after Ctrl+C.
        EXPECT_EQ(QApplication::clipboard()->text(), "before");
    }
    QLineEdit* nick = child<QLineEdit>(w, "txtNickName");
    nick->setText("plain");
    nick->selectAll();
    QTest::keyClick(nick, Qt::Key_C, Qt::ControlModifier);
    // The nickname edit shows that the same key copies from an ordinary edit, so the check above
    // tests masking and not a dead key.
    EXPECT_EQ(QApplication::clipboard()->text(), "plain") << "other edits copy";
}

// ---- video ---------------------------------------------------------------------------------

struct DeviceCase {
    // name labels the case, driverName and driverIndex are the saved device, and row is the list
    // row expected selected.
    const char* name;
    std::string driverName;
    int driverIndex;
    int row;
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionsDevice : public OptionsFormTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(OptionsDevice, SavedDeviceIsSelectedByNameThenByDriverNumber) {
    // Driver numbers that are not positions, as an engine may give them.
    dwyco_script::Rows drivers;
    const char* const names[] = {"Cam A", "Cam B", "Cam C"};
    // Driver numbers are 5, 7 and 9 for rows 0, 1 and 2, so a number never equals its row; each
    // row also carries a name and one further text column.
    for (int i = 0; i < 3; ++i)
        drivers.push_back({{"000", dwyco_script::Value::text(std::to_string(5 + 2 * i))},
                           {"001", dwyco_script::Value::text(names[i])},
                           {"002", dwyco_script::Value::text("1.0")}});
    dwyco_script::setOutList("dwyco_get_vfw_drivers", "return", drivers);
    saveAndReload([&](TKAV2Settings& s) {
        s.NoVideo = false;
        s.DriverName = GetParam().driverName;
        s.DriverIndex = GetParam().driverIndex;
    });
    TfrmOptions& w = open();
    auto* list = child<QListWidget>(w, "lstVideoDevices");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionsDevice,
                         ::testing::Values(DeviceCase{"by name", "Cam B", 5, 1},
                                           DeviceCase{"by driver number", "Gone", 9, 2},
                                           DeviceCase{"no match", "Gone", 42, 0},
                                           DeviceCase{"first by number", "Gone", 5, 0}));

class OptionsVideo : public OptionsFormTest {
protected:
    // A second camera makes the device list two rows long; video is switched on so its controls
    // are live, and debug output is switched on so the debug window collects the messages checked
    // below.
    void SetUp() override {
        OptionsFormTest::SetUp();
        dwyco_script::addCamera({"Second Camera", "2.0"});
        Settings->NoVideo = false;
        Settings->Debug = true;
    }
    // Text of the first debug window among the top-level widgets, or empty if none is open.
    static std::string debugLog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* debug = qobject_cast<TfrmDebug*>(w))
                return debug->memoDebugOutput->toPlainText().toStdString();
        return {};
    }
};

TEST_F(OptionsVideo, ADeviceChangeIsWrittenAtOnceAndAppliedOnceTheCaptureStops) {
    TfrmOptions& w = open();
    auto* list = child<QListWidget>(w, "lstVideoDevices");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    dwyco_script::clearLog();

    // Setting the row does not call the form's click handler, so it is called directly.
    list->setCurrentRow(1);
    w.lstVideoDevicesListBoxClick();
    EXPECT_TRUE(w.ApplyDriverPending);
    const auto written = reread();
    EXPECT_EQ(written->DriverName, "Second Camera") << "written before OK";
    EXPECT_EQ(written->DriverIndex, 1);

    // The new driver is applied only once the capture has stopped; the last driver change must
    // name row 1 and the self view must be back.
    ASSERT_TRUE(runUntil([&] { return !w.ApplyDriverPending; }));
    const auto changes = dwyco_script::calls("dwyco_change_driver");
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().arg("index"), "1");
    EXPECT_NE(form().FPreview, nullptr) << "the self view shows again";
    EXPECT_THAT(debugLog(), HasSubstr("User Clicked Video Driver List Item: Second Camera"));
    EXPECT_THAT(debugLog(), HasSubstr("OPTIONS: SetVideoDriverSettings"));

    // The device was written at the click, so Cancel does not undo it.
    w.btnCancel->click();
    EXPECT_EQ(reread()->DriverName, "Second Camera") << "Cancel keeps the device";
}

TEST_F(OptionsVideo, DontSendVideoWaitsForTheCaptureToStopThenOffersVideoAgain) {
    TfrmOptions& w = open();
    auto* no = child<QRadioButton>(w, "optvideoNo");
    auto* yes = child<QRadioButton>(w, "optVideoYes");
    ASSERT_TRUE(yes->isChecked());
    EXPECT_FALSE(child<QPushButton>(w, "btnChangeToDx9")->isEnabled());

    // Not sending video is written at once, the shutting-down label shows, and the yes radio,
    // device list and self-view button lock while the capture stops; the mode button becomes
    // usable.
    no->click();
    EXPECT_TRUE(reread()->NoVideo) << "written at once";
    EXPECT_FALSE(child<QLabel>(w, "lblShuttingDown")->isHidden());
    EXPECT_FALSE(yes->isEnabled());
    EXPECT_FALSE(child<QListWidget>(w, "lstVideoDevices")->isEnabled());
    EXPECT_FALSE(form().btnSelfView->isEnabled());
    EXPECT_TRUE(child<QPushButton>(w, "btnChangeToDx9")->isEnabled());

    // The yes radio unlocks only when the stop has finished, which also clears both pending flags.
    ASSERT_TRUE(runUntil([&] { return yes->isEnabled(); }));
    EXPECT_TRUE(child<QLabel>(w, "lblShuttingDown")->isHidden());
    EXPECT_FALSE(w.VideoOffPending);
    EXPECT_FALSE(w.CamAdjustPending) << "the main window clears the request";
    EXPECT_THAT(debugLog(), HasSubstr("User Clicked \"Don't Send Video\""));

    // Turning video back on unlocks the list and self view and, once the driver is applied,
    // selects device 0 by itself.
    yes->click();
    EXPECT_FALSE(reread()->NoVideo);
    EXPECT_TRUE(child<QListWidget>(w, "lstVideoDevices")->isEnabled());
    EXPECT_TRUE(form().btnSelfView->isEnabled());
    ASSERT_TRUE(runUntil([&] { return !w.ApplyDriverPending; }));
    EXPECT_THAT(debugLog(), HasSubstr("AUTO SELECTING DEVICE: 0"));
}

TEST_F(OptionsVideo, TheModeButtonExplainsThatDirectXIsMissingAndChangesNothing) {
    TfrmOptions& w = open();
    child<QRadioButton>(w, "optvideoNo")->click();
    auto* mode = child<QPushButton>(w, "btnChangeToDx9");
    EXPECT_EQ(mode->text(), "Change to DirectX Mode");
    dwyco_script::clearLog();
    // The message is queued before the click; afterwards the connection manager stays out of
    // DirectX mode and no external video call is made.
    dialogs_.answerMessageBox(vcl::mrOk, false, "Microsoft DirectX version 8 or later is required");
    mode->click();
    EXPECT_FALSE(form().ConMan->DX9Mode);
    EXPECT_EQ(countOf("dwyco_set_external_video"), 0u);
}

TEST_F(OptionsVideo, CamAdjustmentsWaitForTheCaptureAndOpenTheSourceDialog) {
    TfrmKAV2Main& f = started();
    // The self view is on so a capture is running and the adjustment must wait for it to stop.
    f.ShowSelfView(true);
    TfrmOptions& w = open();
    dwyco_script::clearLog();
    child<QPushButton>(w, "btnCamAdjust")->click();
    EXPECT_TRUE(w.CamAdjustPending);
    ASSERT_TRUE(runUntil([&] { return !w.CamAdjustPending; }));
    // One source dialog is opened, and the preview gets a new id once it restarts.
    EXPECT_EQ(countOf("dwyco_vfw_source"), 1u);
    EXPECT_NE(f.ConMan->FvideoPreviewID, -1) << "the preview runs again";
}

// ---- through the main window ------------------------------------------------------------------

TEST_F(OptionsFormTest, ShowOptionsOkPushesTheSettingsAndStartsTheChosenAccounts) {
    TfrmKAV2Main& f = started();
    dwyco_script::clearLog();
    // The callback runs on the next modal options window, inside ShowOptions, which returns only
    // after Ok closes it.
    kavio::test::whenModal<TfrmOptions>([](TfrmOptions& w) {
        child<QCheckBox>(w, "chkUseMSN")->setChecked(true);
        child<QLineEdit>(w, "txtMsnName")->setText("me@example.com");
        child<QLineEdit>(w, "txtMSNpwd")->setText("msn secret");
        w.btnOk->click();
    });
    f.ShowOptions();
    // The main window drops its pointer to the closed form, keeps the new choice, pushes the rate
    // settings once and starts the chosen accounts.
    EXPECT_EQ(f.FOptionsForm, nullptr);
    EXPECT_TRUE(Settings->UseMSN);
    EXPECT_EQ(countOf("dwyco_set_rate_tweaks"), 1u) << "the settings pushed";
    EXPECT_THAT(callNames(), Contains("dwyco_eim_start"));
}

TEST_F(OptionsFormTest, ShowOptionsAsksBeforeLeavingTheAdultAreaAndPutsItBackWhenRefused) {
    TfrmKAV2Main& f = started();
    ASSERT_TRUE(Settings->AdultRating);
    dwyco_script::clearLog();
    kavio::test::whenModal<TfrmOptions>([](TfrmOptions& w) {
        child<QRadioButton>(w, "optRatedG")->setChecked(true);
        // Registered before Ok so it catches the rating dialog that Ok opens; rejecting it must
        // leave the adult rating on, send the adult rating to the engine again and keep the server
        // connection.
        kavio::test::whenModal<TfrmRatingChange>([](TfrmRatingChange& r) { r.reject(); });
        w.btnOk->click();
    });
    f.ShowOptions();
    EXPECT_TRUE(Settings->AdultRating);
    const auto ratings = dwyco_script::calls("dwyco_set_rating");
    ASSERT_FALSE(ratings.empty());
    EXPECT_EQ(ratings.back().arg("rating"), std::to_string(DWYCO_RATING_ADULT));
    EXPECT_EQ(countOf("dwyco_disconnect_server"), 0u);
}

TEST_F(OptionsFormTest, ShowOptionsLocksTheVideoChoiceDuringARoom) {
    TfrmKAV2Main& f = started();
    // While in a room, the video choice, device list and adjustment button are all locked; the
    // flag is cleared afterwards so it does not stay set.
    f.ConMan->ConferenceMode = true;
    kavio::test::whenModal<TfrmOptions>([](TfrmOptions& w) {
        EXPECT_FALSE(child<QRadioButton>(w, "optvideoNo")->isEnabled());
        EXPECT_FALSE(child<QListWidget>(w, "lstVideoDevices")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(w, "btnCamAdjust")->isEnabled());
        w.btnCancel->click();
    });
    f.ShowOptions();
    f.ConMan->ConferenceMode = false;
}

} // namespace
