#include "ListView.h"

#include "QtTestEnvironment.h"

#include <QApplication>
#include <QPixmap>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

using Event = std::pair<std::string, bool>;

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.AddColumn("Name", 150);
        view_.AddColumn("User ID");
        QPixmap red(16, 16);
        red.fill(Qt::red);
        view_.SetSmallImages({QIcon(red), QIcon(red)});
        for (const char* name : {"carol", "alice", "bob"})
            view_.AddItem({name, QString(name).toUpper()}, -1, QString("id-") + name);
        view_.OnSelectItem = [this](QTreeWidgetItem* item, bool on) {
            events_.emplace_back(item->text(0).toStdString(), on);
        };
    }
    QTreeWidgetItem* row(int i) { return view_.topLevelItem(i); }
    std::vector<std::string> names() {
        std::vector<std::string> n;
        for (int i = 0; i < view_.topLevelItemCount(); ++i)
            n.push_back(row(i)->text(0).toStdString());
        return n;
    }

    vcl::ListView view_;
    std::vector<Event> events_;
};

TEST_F(ListViewTest, RowsCarryTheirTextsImageIndexAndData) {
    EXPECT_EQ(view_.headerItem()->text(1), "User ID");
    EXPECT_FALSE(view_.rootIsDecorated());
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
    delete row(0);
    EXPECT_THAT(events_, IsEmpty());

    // A handler that deletes the other rows while one selection change is being told.
    view_.OnSelectItem = [this](QTreeWidgetItem* item, bool on) {
        events_.emplace_back(item->text(0).toStdString(), on);
        while (view_.topLevelItemCount() > 1)
            delete view_.takeTopLevelItem(view_.indexOfTopLevelItem(item) == 0 ? 1 : 0);
    };
    view_.selectAll();
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(view_.topLevelItemCount(), 1);
}

TEST_F(ListViewTest, SortsThroughTheOwnersCompare) {
    view_.SortBy(0);
    EXPECT_THAT(names(), ElementsAre("alice", "bob", "carol"));
    // By length, longest first.
    view_.SetCompare([](const QTreeWidgetItem* a, const QTreeWidgetItem* b, int column) {
        return static_cast<int>(b->text(column).size() - a->text(column).size());
    });
    view_.SortBy(0);
    EXPECT_THAT(names(), ElementsAre("alice", "carol", "bob"));
    view_.SortBy(0, Qt::DescendingOrder);
    EXPECT_EQ(names().front(), "bob");
}

} // namespace
