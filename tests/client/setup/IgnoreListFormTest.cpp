// The ignore-list window through the main window and the user manager on the stand-in engine.
#include "IgnoreListForm.h"

#include "../shell/MainFormFixture.h"

#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "ListView.h"
#include "kavioUserMan.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <string>
#include <utility>
#include <vector>

using namespace mainform_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Registers the Qt environment once for all tests in this file.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Builds a ten-byte id from one letter. 'a' gives ten bytes of 0xa0 and 'b' gives ten bytes of
// 0xa1, so each letter yields a distinct id.
std::string uid(char fill) {
    return std::string(10, static_cast<char>(0xa0 + (fill - 'a')));
}
// The hexText form of uid(fill). The user manager is called with this form, and the list's second
// column shows it.
std::string hexOf(char fill) {
    return dwyco_script::hexText(uid(fill));
}

class IgnoreListWindow : public MainFormFixture {
protected:
    // Video and the directory are switched off here, before any test calls started().
    void SetUp() override {
        MainFormFixture::SetUp();
        Settings->NoVideo = true;
        Settings->ShowDirectory = false;
    }

    // A started client ignoring Ann, Bea and Cy, users the engine knows, with the ignore list open.
    TfrmIgnoreList& openWithThree() {
        // Each user is added to the directory and then ignored by hex id through the main window's
        // user manager. ShowIgnoreList must then leave FIgnoreList pointing at the new window.
        TfrmKAV2Main& main = started();
        for (const auto& [c, name] : {std::pair{'a', "Ann"}, {'b', "Bea"}, {'c', "Cy"}}) {
            dwyco_script::DirectoryUser user;
            user.uid = uid(c);
            user.name = name;
            dwyco_script::addDirectoryUser(user);
            main.ConMan->UserMan->IgnoreUser(hexOf(c), name);
        }
        KAVIOWinMan::ShowIgnoreList();
        EXPECT_TRUE(main.FIgnoreList);
        return *main.FIgnoreList;
    }
    // Row text is the name, one space, then the hex id.
    static std::vector<std::string> rows(const TfrmIgnoreList& list) {
        std::vector<std::string> result;
        for (int i = 0; i < list.lvUsers->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list.lvUsers->topLevelItem(i);
            result.push_back((item->text(0) + " " + item->text(1)).toStdString());
        }
        return result;
    }
    // The uid argument of each logged unignore call, in the order of the log.
    static std::vector<std::string> unignored() {
        std::vector<std::string> result;
        for (const auto& call : dwyco_script::calls("dwyco_unignore"))
            result.push_back(call.arg("uid"));
        return result;
    }
};

TEST_F(IgnoreListWindow, ListsTheIgnoredUsersWhenItFirstShowsAndOnRefresh) {
    TfrmIgnoreList& list = openWithThree();
    std::vector<std::string> shown = rows(list);
    // Sorted before comparing, since the window's row order is not what this test checks.
    std::sort(shown.begin(), shown.end());
    EXPECT_THAT(shown, ElementsAre("Ann " + hexOf('a'), "Bea " + hexOf('b'), "Cy " + hexOf('c')));
    EXPECT_FALSE(list.btnUnignore->isEnabled());
    EXPECT_TRUE(list.isVisible());

    // Showing it again is the same window, not read again.
    KAVIOWinMan::ShowIgnoreList();
    // The same address in FIgnoreList means the existing window was reused, and its row count
    // stays at 3.
    EXPECT_EQ(form().FIgnoreList.data(), &list);
    EXPECT_EQ(list.lvUsers->topLevelItemCount(), 3);

    // Unignoring through the user manager does not touch the window. Refresh rereads the list,
    // leaving two rows.
    form().ConMan->UserMan->UnignoreUser(hexOf('b'));
    list.btnRefresh->click();
    EXPECT_EQ(list.lvUsers->topLevelItemCount(), 2);
}

TEST_F(IgnoreListWindow, UnignoreTakesEverySelectedUserOffOnceFromTheLastRowUp) {
    TfrmIgnoreList& list = openWithThree();
    const std::vector<std::string> before = rows(list);
    // Clears the call log so that only the calls made by the click are counted.
    dwyco_script::clearLog();
    list.lvUsers->selectAll();
    EXPECT_TRUE(list.btnUnignore->isEnabled());
    list.btnUnignore->click();

    // The expected ids are the rows' second columns in reverse order, which matches removal from
    // the last row upward. substr after the first space drops the name.
    std::vector<std::string> expected;
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        expected.push_back(it->substr(it->find(' ') + 1));
    EXPECT_EQ(unignored(), expected);
    EXPECT_THAT(rows(list), IsEmpty());
    EXPECT_FALSE(list.btnUnignore->isEnabled());
    TKAV2UserMan& users = *form().ConMan->UserMan;
    // The user manager's own list is emptied too, and none of the three ids is ignored any longer.
    EXPECT_THAT(users.IgnoreList->Items, IsEmpty());
    for (char c : {'a', 'b', 'c'})
        EXPECT_FALSE(users.IsIgnored(hexOf(c)));
}

TEST_F(IgnoreListWindow, UnignoreTakesOnlyTheSelectedRows) {
    TfrmIgnoreList& list = openWithThree();
    const std::vector<std::string> before = rows(list);
    dwyco_script::clearLog();
    // Only row 1 is selected, so one unignore call is made and rows 0 and 2 remain in their order.
    list.lvUsers->topLevelItem(1)->setSelected(true);
    list.btnUnignore->click();
    EXPECT_EQ(unignored().size(), 1u);
    EXPECT_THAT(rows(list), ElementsAre(before[0], before[2]));

    // With nothing selected it does nothing.
    list.btnUnignore->click();
    EXPECT_EQ(unignored().size(), 1u);
}

TEST_F(IgnoreListWindow, ClosingAsksTheMainWindowWhichFreesItLater) {
    // Each way of closing runs against a freshly started main window. SCOPED_TRACE names the way
    // in any failure.
    for (const char* how : {"close", "escape", "button"}) {
        SCOPED_TRACE(how);
        TfrmKAV2Main& main = started();
        KAVIOWinMan::ShowIgnoreList();
        // A QPointer to the window becomes null once the window is deleted. This lets the test see
        // the deletion after the main window's own pointer has been cleared.
        QPointer<TfrmIgnoreList> list = main.FIgnoreList;
        ASSERT_TRUE(list);
        if (std::string(how) == "close")
            list->close();
        else if (std::string(how) == "escape")
            QTest::keyClick(list.data(), Qt::Key_Escape);
        else
            list->btnClose->click();
        // Closing clears FIgnoreList at once but only hides the window. Delivering the posted
        // DeferredDelete events is what frees it.
        EXPECT_FALSE(main.FIgnoreList);
        EXPECT_TRUE(list) << "never freed under its own handler";
        EXPECT_FALSE(list->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(list);
    }
}

TEST_F(IgnoreListWindow, ReportsReachTheWindowOnlyWhileItIsOpen) {
    TfrmKAV2Main& main = started();
    // With no window open, the report is called and the test goes on. Once the window is shown, a
    // report adds one row holding that name and hex id.
    main.IgnoredUserHandler("Nobody", hexOf('d')); // no window: nothing happens
    KAVIOWinMan::ShowIgnoreList();
    main.IgnoredUserHandler("Dee", hexOf('d'));
    EXPECT_THAT(rows(*main.FIgnoreList), ElementsAre("Dee " + hexOf('d')));
}

} // namespace
