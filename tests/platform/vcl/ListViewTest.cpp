/*
 * Tests vcl::ListView. Each test starts from a fresh fixture with three rows, which are added as
 * carol, alice and bob in that order. The fixture's OnSelectItem handler records every row event
 * as a (name, on) pair and checks that the row's own flag already agrees with the event. The tests
 * then drive the selection through mouse clicks, keys and direct calls, in single and multi mode,
 * and compare the recorded events and the selection. Further tests cover image indices, item data,
 * the bulk-selection guard, deleting rows and sorting with a custom compare.
 */
#include "ListView.h"

#include "QtTestEnvironment.h"

#include <QApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The pointer is kept only so that registration runs during static initialization; gtest owns the
// environment from then on.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

using Event = std::pair<std::string, bool>;

// Every test gets a new view, so row order, selection mode and handler always start from SetUp's
// state.
class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.AddColumn("Name", 150);
        view_.AddColumn("User ID");
        QPixmap red(16, 16);
        red.fill(Qt::red);
        // With two images, only indices 0 and 1 pick a picture. The rows are added below with
        // image index -1, the upper-case name in column 1, and "id-" plus the name as their data.
        view_.SetSmallImages({QIcon(red), QIcon(red)});
        for (const char* name : {"carol", "alice", "bob"})
            view_.AddItem({name, QString(name).toUpper()}, -1, QString("id-") + name);
        // The check runs inside the handler, so a row whose flag lags behind its event fails the
        // test at that event.
        view_.OnSelectItem = [this](QTreeWidgetItem* item, bool on) {
            // The row's own flag is up to date by the time its event comes.
            EXPECT_EQ(item->isSelected(), on) << item->text(0).toStdString();
            events_.emplace_back(item->text(0).toStdString(), on);
        };
    }
    // Indexes rows by their current top-level position, which changes after a sort or a delete.
    QTreeWidgetItem* row(int i) { return view_.topLevelItem(i); }
    std::vector<std::string> names() {
        std::vector<std::string> n;
        for (int i = 0; i < view_.topLevelItemCount(); ++i)
            n.push_back(row(i)->text(0).toStdString());
        return n;
    }

    // The rows whose own flag says selected, and those the view's selection holds, in row order.
    std::vector<std::string> flagged() {
        std::vector<std::string> n;
        for (int i = 0; i < view_.topLevelItemCount(); ++i)
            if (row(i)->isSelected())
                n.push_back(row(i)->text(0).toStdString());
        return n;
    }
    // Walking the rows in order makes this comparable with flagged(), whatever order
    // selectedItems() returns them in.
    std::vector<std::string> selectedByView() {
        std::vector<std::string> n;
        for (int i = 0; i < view_.topLevelItemCount(); ++i)
            if (view_.selectedItems().contains(row(i)))
                n.push_back(row(i)->text(0).toStdString());
        return n;
    }
    void click(int i, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Mouse input for an item view goes to its viewport. The row's visual rect gives a point
        // inside that row, and it is only valid once the view is shown and laid out.
        QTest::mouseClick(view_.viewport(), Qt::LeftButton, modifiers, view_.visualItemRect(row(i)).center());
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Key events go to the view itself, so they only move the selection while the view has
        // focus.
        QTest::keyClick(&view_, k, modifiers);
    }

    vcl::ListView view_;
    std::vector<Event> events_;
};

// One action, plus the selection expected after it in row order, plus the exact event sequence it
// should cause.
struct Step {
    std::string what;
    std::function<void()> act;
    std::vector<std::string> selected;
    std::vector<Event> events;
};

TEST_F(ListViewTest, RowsCarryTheirTextsImageIndexAndData) {
    EXPECT_EQ(view_.headerItem()->text(1), "User ID");
    EXPECT_FALSE(view_.rootIsDecorated());
    // Row 1 is alice because nothing has been sorted yet, so rows keep their insertion order:
    // carol, alice, bob.
    EXPECT_EQ(row(1)->text(1), "ALICE");
    EXPECT_EQ(vcl::ListView::Data(row(1)).toString(), "id-alice");
    EXPECT_EQ(vcl::ListView::ImageIndex(row(1)), -1);
    EXPECT_TRUE(row(1)->icon(0).isNull());
    view_.SetImageIndex(row(1), 1);
    EXPECT_EQ(vcl::ListView::ImageIndex(row(1)), 1);
    EXPECT_FALSE(row(1)->icon(0).isNull());
    view_.SetImageIndex(row(1), 7); // beyond the image list: no picture
    EXPECT_TRUE(row(1)->icon(0).isNull());
}

// Clicks, keys and code all move the view's selection; the rows' flags, the tree's signal and
// the row events follow each of them.
TEST_F(ListViewTest, RowFlagsAndTheTreesSignalFollowClicksKeysAndCode) {
    // Showing the view and processing events gives the rows real geometry for click(), and focus
    // makes key() reach the view.
    view_.show();
    QApplication::processEvents();
    view_.setFocus();
    // In single mode a move fires the old row off, then the new row on. For example, Down from
    // alice (row 1) lands on bob (row 2) and yields alice false, bob true.
    const std::vector<Step> single = {
        {"click", [this] { click(1); }, {"alice"}, {{"alice", true}}},
        {"key down", [this] { key(Qt::Key_Down); }, {"bob"}, {{"alice", false}, {"bob", true}}},
        {"code", [this] { view_.setCurrentItem(row(0)); }, {"carol"}, {{"bob", false}, {"carol", true}}},
        {"clear", [this] { view_.clearSelection(); }, {}, {{"carol", false}}},
    };
    // Traced from the cleared state that single mode leaves: click carol; ctrl-click adds bob and
    // fires only bob; Up from bob moves to alice and drops both others; shift-Up extends from
    // alice to carol; then code selects bob and deselects carol.
    const std::vector<Step> multi = {
        {"click", [this] { click(0); }, {"carol"}, {{"carol", true}}},
        {"ctrl click", [this] { click(2, Qt::ControlModifier); }, {"carol", "bob"}, {{"bob", true}}},
        {"key up",
         [this] { key(Qt::Key_Up); },
         {"alice"},
         {{"carol", false}, {"bob", false}, {"alice", true}}},
        {"shift up", [this] { key(Qt::Key_Up, Qt::ShiftModifier); }, {"carol", "alice"}, {{"carol", true}}},
        {"code select", [this] { row(2)->setSelected(true); }, {"carol", "alice", "bob"}, {{"bob", true}}},
        {"code deselect", [this] { row(0)->setSelected(false); }, {"alice", "bob"}, {{"carol", false}}},
    };
    // Both passes share one view, so the multi steps start from the selection the single steps
    // leave cleared.
    for (bool multiSelect : {false, true}) {
        view_.SetMultiSelect(multiSelect);
        for (const Step& step : multiSelect ? multi : single) {
            SCOPED_TRACE((multiSelect ? "multi: " : "single: ") + step.what);
            // A fresh spy and an empty event list per step make each step's expectations cover
            // only its own action.
            events_.clear();
            QSignalSpy changed(&view_, &QTreeWidget::itemSelectionChanged);
            step.act();
            EXPECT_EQ(flagged(), step.selected);
            EXPECT_EQ(selectedByView(), step.selected);
            // Only at least one signal is required, since one action may make the tree emit
            // itemSelectionChanged more than once.
            EXPECT_GE(changed.count(), 1);
            EXPECT_EQ(events_, step.events);
        }
    }
}

// Without SetMultiSelect the view is in single mode, so moving the current item to bob first
// clears carol.
TEST_F(ListViewTest, SingleSelectionFiresTheOldRowThenTheNew) {
    row(0)->setSelected(true);
    view_.setCurrentItem(row(2));
    EXPECT_THAT(events_, ElementsAre(Event{"carol", true}, Event{"carol", false}, Event{"bob", true}));
}

TEST_F(ListViewTest, MultiSelectionFiresPerRowAndTheBulkGuardHoldsEventsBack) {
    view_.SetMultiSelect(true);
    row(0)->setSelected(true);
    row(2)->setSelected(true);
    EXPECT_THAT(events_, ElementsAre(Event{"carol", true}, Event{"bob", true}));

    events_.clear();
    {
        // While the guard lives, selectAll, clearSelection and selecting alice fire nothing. When
        // it ends, alice's selected state is taken as already reported, so the later select of
        // carol fires only carol.
        vcl::ListView::BulkSelection bulk(view_);
        view_.selectAll();
        view_.clearSelection();
        row(1)->setSelected(true);
    }
    EXPECT_THAT(events_, IsEmpty());
    // After the guard its changes count as seen: only what changes next fires.
    row(0)->setSelected(true);
    EXPECT_THAT(events_, ElementsAre(Event{"carol", true}));
}

TEST_F(ListViewTest, ADeletedSelectedRowFiresNothingAndAHandlerMayDeleteRows) {
    view_.SetMultiSelect(true);
    row(0)->setSelected(true);
    events_.clear();
    // Deleting a selected row removes it from the selection without an off event for it.
    delete row(0);
    EXPECT_THAT(events_, IsEmpty());

    // A handler that deletes the other rows while one selection change is being told.
    view_.OnSelectItem = [this](QTreeWidgetItem* item, bool on) {
        events_.emplace_back(item->text(0).toStdString(), on);
        // It always removes the row that is not the one being reported: index 1 when the reported
        // row sits at 0, otherwise index 0. So only the reported row survives.
        while (view_.topLevelItemCount() > 1)
            delete view_.takeTopLevelItem(view_.indexOfTopLevelItem(item) == 0 ? 1 : 0);
    };
    // Passing requires that the view keeps going safely while its rows vanish during one change,
    // ending with exactly one row.
    view_.selectAll();
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(view_.topLevelItemCount(), 1);
}

TEST_F(ListViewTest, SortsThroughTheOwnersCompare) {
    view_.SortBy(0);
    EXPECT_THAT(names(), ElementsAre("alice", "bob", "carol"));
    // By length, longest first.
    view_.SetCompare([](const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) {
        // A negative result puts a before b. For alice and bob: 3 - 5 = -2, so alice comes first,
        // giving longest first. A descending sort then puts bob, the shortest name, first.
        return static_cast<int>(b->text(column).size() - a->text(column).size());
    });
    view_.SortBy(0);
    EXPECT_THAT(names(), ElementsAre("alice", "carol", "bob"));
    view_.SortBy(0, Qt::DescendingOrder);
    EXPECT_EQ(names().front(), "bob");
}

} // namespace
