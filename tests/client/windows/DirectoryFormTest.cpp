// The directory window on its own, without a connection manager: the rows its handlers add
// under each filter, the counters, find, the rating switch and the layout kept over a reopen.
// The engine's side is tested through the main window.
#include "DirectoryForm.h"

#include "KAV2Settings.h"
#include "KWIni.h"
#include "ListView.h"
#include "RatingChangeForm.h"
#include "RollPanel.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "VclApplication.h"
#include "WhenModal.h"

#include "QtTestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Registered during static initialization so a QApplication exists before any form is built.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Settings are created before the form and outlive it, since the form reads settings and writes
// its layout when destroyed.
class DirectoryFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings = std::make_unique<TKAV2Settings>();
        form_ = std::make_unique<TfrmDirectory>();
    }
    void TearDown() override {
        form_.reset();
        Settings.reset();
        // gtest evaluates the streamed message only when the check fails, so front() is read only
        // from a non-empty list.
        EXPECT_TRUE(dialogs_.unanswered().empty()) << dialogs_.unanswered().front();
    }

    TfrmDirectory& f() { return *form_; }
    vcl::ListView& users() { return *f().findChild<vcl::ListView*>("lvUsers"); }
    QTreeWidget& tree() { return *f().findChild<QTreeWidget*>("tvRooms"); }
    QComboBox& rating() { return *f().findChild<QComboBox*>("cboRating"); }
    std::string status(const char* panel) { return f().findChild<QLabel*>(panel)->text().toStdString(); }
    // Expires the rating timer as 400 ms would.
    void expireRating() {
        auto* timer = f().findChild<QTimer*>("timRating");
        timer->stop();
        QMetaObject::invokeMethod(timer, "timeout");
    }
    // "caption|location|comment|image" per row.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int i = 0; i < users().topLevelItemCount(); ++i) {
            const QTreeWidgetItem* r = users().topLevelItem(i);
            out.push_back((r->text(0) + "|" + r->text(1) + "|" + r->text(2) + "|").toStdString() +
                          std::to_string(vcl::ListView::ImageIndex(r)));
        }
        return out;
    }
    // Each type gives a non-room row, so type 7 becomes caption "u7" with uid "uid7".
    void addUsers(const std::vector<int>& types) {
        for (int type : types)
            f().AddEntry("u" + std::to_string(type), "", "", "uid" + std::to_string(type), type, false);
    }

    kavio::test::TempHome home_;
    vcl::ScriptedDialogs dialogs_;
    std::unique_ptr<TfrmDirectory> form_;
};

// Each row holds the two filter settings, the captions expected in order, and the counter text.
struct FilterCase {
    bool OnlyCams;
    bool OnlyProfiles;
    std::vector<std::string> Listed;
    std::string Counters;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << "cams=" << c.OnlyCams << " profiles=" << c.OnlyProfiles;
}

class DirectoryFilters : public DirectoryFormTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(DirectoryFilters, TypesPassTheFiltersAndTheCountersFollowTheRows) {
    const FilterCase& c = GetParam();
    Settings->OnlyCams = c.OnlyCams;
    Settings->OnlyProfiles = c.OnlyProfiles;
    // The user types 0, 1, 2, 3 and 6 to 10, plus one room of type 4.
    addUsers({0, 1, 2, 3, 6, 7, 8, 9, 10});
    f().AddEntry("Lobby", "", "dbl-click to enter", "room1", 4, true);
    f().DirectoryLoaded();
    std::vector<std::string> captions;
    for (int i = 0; i < users().topLevelItemCount(); ++i)
        captions.push_back(users().topLevelItem(i)->text(0).toStdString());
    EXPECT_THAT(captions, ElementsAreArray(c.Listed));
    EXPECT_EQ(status("pnlRoomsStatus"), c.Counters);
    EXPECT_EQ(f().findChild<vcl::RollPanel*>("expnlUsers")->caption().toStdString(),
              c.OnlyCams || c.OnlyProfiles ? "Users and Rooms - FILTERED" : "Users and Rooms");
}

// The cams filter keeps 1, 3, 7 and 9, and the profiles filter keeps 6 to 9. Together they keep 7
// and 9, and the room is listed each time. Types 6 to 10 count as profiles: five unfiltered, and
// two under the cams filter (7 and 9).
INSTANTIATE_TEST_SUITE_P(
    Rows, DirectoryFilters,
    ::testing::Values(
        FilterCase{false,
                   false,
                   {"u0", "u1", "u2", "u3", "u6", "u7", "u8", "u9", "u10", "Lobby"},
                   "9 Users, 1 Rooms, 5 Profiles"},
        FilterCase{true, false, {"u1", "u3", "u7", "u9", "Lobby"}, "4 Users, 1 Rooms, 2 Profiles"},
        FilterCase{false, true, {"u6", "u7", "u8", "u9", "Lobby"}, "4 Users, 1 Rooms, 4 Profiles"},
        FilterCase{true, true, {"u7", "u9", "Lobby"}, "2 Users, 1 Rooms, 2 Profiles"}));

TEST_F(DirectoryFormTest, SpecialRowsBlankNamesFullServersAndPasswordRooms) {
    Settings->OnlyCams = true;
    f().AddEntry("Server Full", "", "Try another server", "", 0, false);
    f().DirectoryLoaded();
    // Shown whatever the filters; alone, its text moves to the Location column.
    EXPECT_THAT(rows(), ElementsAre("Server Full|Try another server||0"));

    Settings->OnlyCams = false;
    // After clearing and reloading, every counter reads zero.
    f().ClearUserList();
    f().DirectoryLoaded();
    EXPECT_EQ(status("pnlRoomsStatus"), "0 Users, 0 Rooms, 0 Profiles");

    // A room while a server node is selected goes under it; "pw" is no password mark.
    auto* category = new QTreeWidgetItem(&tree(), {"Adult Chat"});
    auto* server = new QTreeWidgetItem(category, {"KAVIO Adult"});
    f().AddServer("Adult Chat", "Spare", true); // a second server: the category found, not doubled
    tree().setCurrentItem(server);
    // A caption of only spaces is shown as "Anonymous" in quotes.
    f().AddEntry("   ", "Here", "Hi", "uidA", 1, false);
    f().AddEntry("Server Full", "", "Try another server", "", 0, false);
    f().AddEntry("Den", "", "PW dbl-click to enter", "room1", 4, true);
    f().AddEntry("Patio", "", "pw dbl-click to enter", "room2", 4, true);
    f().DirectoryLoaded();
    // Among other rows, "Server Full" keeps its text in the third column. The rooms show their
    // comment in the second column.
    EXPECT_THAT(rows(), ElementsAre("\"Anonymous\"|Here|Hi|1", "Server Full||Try another server|0",
                                    "Den|PW dbl-click to enter||4", "Patio|pw dbl-click to enter||4"));
    // Both rooms go under the selected server, which is expanded. Their icons differ only by the
    // upper- or lower-case "pw", and the category was not added twice.
    ASSERT_EQ(server->childCount(), 2);
    EXPECT_TRUE(server->isExpanded());
    EXPECT_EQ(server->child(0)->text(0), "Den");
    EXPECT_NE(server->child(0)->icon(0).cacheKey(), server->child(1)->icon(0).cacheKey());
    EXPECT_EQ(tree().topLevelItemCount(), 1);
}

TEST_F(DirectoryFormTest, ARoomWithoutASelectedServerIsListedAndLeavesTheTreeAlone) {
    f().AddEntry("Lobby", "", "dbl-click to enter", "room1", 4, true);
    EXPECT_THAT(rows(), ElementsAre("Lobby|dbl-click to enter||4"));
    EXPECT_EQ(tree().topLevelItemCount(), 0);
    // The clean servers of the general category have no node to go under.
    Settings->AdultRating = true;
    f().AddServer("General Use", "Clean Chat #1", false);
    EXPECT_EQ(tree().topLevelItemCount(), 0);
}

TEST_F(DirectoryFormTest, ARoomWhileACategoryIsSelectedIsNotPutUnderTheCategory) {
    auto* category = new QTreeWidgetItem(&tree(), {"Adult Chat"});
    new QTreeWidgetItem(category, {"KAVIO Adult"});
    tree().setCurrentItem(category);
    f().AddEntry("Lobby", "", "dbl-click to enter", "room1", 4, true);
    EXPECT_EQ(category->childCount(), 1);
    EXPECT_EQ(category->child(0)->childCount(), 0);
}

TEST_F(DirectoryFormTest, ADirectoryIsTakenOnlyFromAServerSwitchedToAndStillShown) {
    // Among the checked cases, only a server node selected in the tree takes a directory, or an
    // empty selection before anything has been left.
    Settings->AdultRating = true;
    f().AddServer("Adult Chat", "KAVIO Adult", true);
    QTreeWidgetItem* category = tree().topLevelItem(0);
    QTreeWidgetItem* server = category->child(0);
    EXPECT_TRUE(f().TakesDirectory()) << "nothing left yet";
    tree().setCurrentItem(category);
    EXPECT_FALSE(f().TakesDirectory()) << "a category's listing";
    tree().setCurrentItem(server);
    EXPECT_TRUE(f().TakesDirectory()) << "switched to the server";
    // Going to the adult rating disconnects and asks for the server list again.
    f().ServerListDone();
    expireRating();
    rating().setCurrentIndex(0);
    rating().setCurrentIndex(1);
    expireRating();
    EXPECT_FALSE(f().TakesDirectory()) << "left for the new rating";
}

TEST_F(DirectoryFormTest, FindWalksTheTickedColumnsAndStartsAgainAtTheTop) {
    f().AddEntry("Alice", "Berlin", "chess", "a", 0, false);
    f().AddEntry("Bob", "Lisbon", "Back later", "b", 0, false);
    f().AddEntry("Carol", "Ottawa", "Chess club", "c", 0, false);
    f().ToggleFindPanel();
    auto* text = f().findChild<QLineEdit*>("txtFind");
    auto* next = f().findChild<QPushButton*>("btnFind");
    auto found = [&] { return users().currentItem() ? users().currentItem()->text(0).toStdString() : ""; };
    // The search ignores case: "CHESS" matches "chess" and "Chess club".
    text->setText("CHESS");
    next->click();
    EXPECT_EQ(found(), "Alice");
    next->click();
    EXPECT_EQ(found(), "Carol");
    next->click(); // after the last match the search starts at the top again
    EXPECT_EQ(found(), "Alice");

    // With the comment column unticked, "lis" is found only through the location "Lisbon".
    f().findChild<QCheckBox*>("chkComment")->setChecked(false);
    text->setText("lis");
    next->click();
    EXPECT_EQ(found(), "Bob");
}

TEST_F(DirectoryFormTest, DoubleClickActsByImage) {
    auto* category = new QTreeWidgetItem(&tree(), {"Adult Chat"});
    new QTreeWidgetItem(category, {"KAVIO Adult"});
    tree().setCurrentItem(category);
    // The category lists its server; a moderator joins the list.
    EXPECT_THAT(rows(), ElementsAre("KAVIO Adult|Server|dbl-click to log on|5"));
    f().AddEntry("Carol", "Ottawa", "Room moderator", "c", 10, false);
    users().setCurrentItem(users().topLevelItem(1));
    emit users().itemDoubleClicked(users().topLevelItem(1), 0); // a moderator: nothing
    EXPECT_EQ(tree().currentItem(), category);
    users().setCurrentItem(users().topLevelItem(0));
    emit users().itemDoubleClicked(users().topLevelItem(0), 0); // a server: its node
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_EQ(tree().currentItem()->text(0), "KAVIO Adult");
    // Double-clicking a server row selects its tree node and shows its name in the first status
    // panel.
    EXPECT_EQ(status("sbPanel0"), "KAVIO Adult");
}

TEST_F(DirectoryFormTest, CommandsWithoutASelectionSayWhatIsMissing) {
    f().AddEntry("Lobby", "", "dbl-click to enter", "room1", 4, true);
    users().setCurrentItem(users().topLevelItem(0));
    // The answers are queued in the order the four commands ask. Pending then reads 0 only if each
    // command showed its message.
    for (const char* text : {"Please select a user to call", "Please select a user first",
                             "Please select one room to enter.", "Please select a server first."})
        dialogs_.answerMessageBox(vcl::mrOk, false, text);
    f().CallSelected();        // a room is no user
    f().ShowSelectedProfile(); // likewise
    f().EnterSelectedRoom();   // a room, but no server node
    f().CreateRoom();
    EXPECT_EQ(dialogs_.pending(), 0u);
}

TEST_F(DirectoryFormTest, AWrongFilterPasswordRevertsTheBoxAndKeepsTheList) {
    // The filter needs the starting password, so leaving the adult rating prompts for it.
    Settings->ReqPWForFilter = true;
    ASSERT_TRUE(Settings->SetStartingPW("secret"));
    Settings->AdultRating = true;
    f().ServerListDone();
    expireRating(); // the list's own setting of the box changes nothing
    EXPECT_EQ(rating().currentIndex(), 1);
    f().AddEntry("Alice", "Berlin", "", "a", 0, false);

    // The answer is given only to a masked input box with this caption.
    dialogs_.answerInputBox("wrong", [](const vcl::InputBoxRequest& r) {
        return r.password && r.caption == "Filter Password Required";
    });
    dialogs_.answerMessageBox(vcl::mrOk, false, "Incorrect Password");
    rating().setCurrentIndex(0);
    expireRating();
    // After the wrong password, the box goes back to adult and the setting and the listed rows
    // stay as they were.
    EXPECT_EQ(rating().currentIndex(), 1);
    EXPECT_TRUE(Settings->AdultRating);
    EXPECT_THAT(rows(), ElementsAre("Alice|Berlin||0"));
    // The box's return is swallowed: no second prompt.
    expireRating();
    EXPECT_EQ(dialogs_.pending(), 0u);
}

TEST_F(DirectoryFormTest, RefusingTheCleanConfirmationKeepsAdult) {
    Settings->AdultRating = true;
    f().ServerListDone();
    expireRating();
    // The rating-change dialog is rejected as soon as it runs modally, which refuses the switch to
    // clean.
    kavio::test::whenModal<TfrmRatingChange>([](TfrmRatingChange& dialog) { dialog.reject(); });
    rating().setCurrentIndex(0);
    expireRating();
    EXPECT_TRUE(Settings->AdultRating);
    EXPECT_EQ(rating().currentIndex(), 1);
    expireRating(); // swallowed: no second confirmation
}

TEST_F(DirectoryFormTest, TheLayoutAndTheRememberedCategorySurviveAReopen) {
    f().resize(900, 500);
    f().show();
    auto* splitter = f().findChild<QSplitter*>("splMain");
    splitter->setSizes({210, 480, 190});
    users().setColumnWidth(0, 150);
    f().findChild<vcl::RollPanel*>("expServers")->setRolled(true);
    Settings->AdultRating = true;
    f().AddServer("Adult Chat", "KAVIO Adult", true);
    tree().setCurrentItem(tree().topLevelItem(0));
    // Destroying the form writes its layout and the selected category to the ini file.
    form_.reset();

    const std::string ini = Settings->IniFile;
    EXPECT_EQ(KWIni::ReadInteger(ini, "Directory", "ServerWidth", 0), 210);
    EXPECT_TRUE(KWIni::ReadBool(ini, "Directory", "ServerRolled", false));
    EXPECT_TRUE(KWIni::ReadBool(ini, "Servers", "LeftInCat", false));

    // The reopened form reads back the rolled panel, the column width and the splitter width.
    form_ = std::make_unique<TfrmDirectory>();
    f().show();
    EXPECT_TRUE(f().findChild<vcl::RollPanel*>("expServers")->Rolled());
    EXPECT_EQ(users().columnWidth(0), 150);
    EXPECT_EQ(f().findChild<QSplitter*>("splMain")->sizes().value(0), 210);

    // The next server list starts on the category, once.
    Settings->AdultRating = false;
    f().AddServer("Adult Rated Servers", "Click to Switch", false);
    f().AddServer("General Chat", "KAVIO General", false);
    f().ServerListDone();
    ASSERT_NE(tree().currentItem(), nullptr);
    EXPECT_EQ(tree().currentItem()->text(0), "General Chat");
    EXPECT_THAT(rows(), ElementsAre("KAVIO General|Server|dbl-click to log on|5"));
    EXPECT_FALSE(KWIni::ReadBool(ini, "Servers", "LeftInCat", true));
}

TEST_F(DirectoryFormTest, BothPalListsStayInSightAfterARestart) {
    const auto palHeights = [&] {
        auto* online = f().findChild<QWidget*>("lvPalsOnline");
        auto* offline = f().findChild<QWidget*>("lvPalsOffline");
        return std::pair{online->height(), offline->height()};
    };
    f().show();
    auto* pals = f().findChild<QSplitter*>("splPals");
    const int both = pals->sizes().value(0) + pals->sizes().value(1);
    // Gives the online list a third of the pane. For example, with 300 pixels in all, the split is
    // 100 and 200.
    pals->setSizes({both / 3, both - both / 3});
    const int online = palHeights().first;
    form_.reset();

    // The stored height comes back once the window has its size, the offline list below it.
    for (int start = 0; start < 2; ++start) {
        form_ = std::make_unique<TfrmDirectory>();
        f().show();
        EXPECT_EQ(palHeights().first, online) << "start " << start;
        EXPECT_GE(palHeights().second, f().findChild<QWidget*>("lvPalsOffline")->minimumSizeHint().height());
        form_.reset();
    }

    // A height larger than the pane leaves the offline list its minimum.
    KWIni::WriteInteger(Settings->IniFile, "Directory", "PalHeight", 5000);
    form_ = std::make_unique<TfrmDirectory>();
    f().show();
    EXPECT_GE(palHeights().second, f().findChild<QWidget*>("lvPalsOffline")->minimumSizeHint().height());
    EXPECT_GT(palHeights().second, 0);
}

TEST_F(DirectoryFormTest, AtItsMinimumSizeTheListAndTheMiniProfileStayReadable) {
    f().show();
    // The layout is activated and events processed, so the sizes checked below are the ones used
    // at the minimum size.
    f().resize(f().minimumSize());
    f().layout()->activate();
    QCoreApplication::processEvents();
    // The user list keeps a few rows.
    const int row = users().fontMetrics().height();
    EXPECT_GE(users().viewport()->height(), 3 * row);
    // The mini profile's labels lie one under the other, each as tall as its text.
    QRect above;
    for (const char* name : {"lblNickName", "lblLocation", "lblComment", "lblGender", "lblAge"}) {
        auto* label = f().findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->height(), label->fontMetrics().height()) << name;
        const QRect r(label->mapTo(&f(), QPoint(0, 0)), label->size());
        EXPECT_FALSE(r.intersects(above)) << name;
        above = r;
    }
}

TEST_F(DirectoryFormTest, ShownAgainAfterACallItStaysWhereTheUserPutIt) {
    f().show();
    // Moved by an arbitrary offset, so the check does not depend on the default placement.
    f().move(f().pos() + QPoint(37, -23));
    const QPoint put = f().pos();
    // The main window hides the directory during a call and shows it again after.
    f().hide();
    f().show();
    EXPECT_EQ(f().pos(), put);
}

} // namespace
