// The message center through the real main window on the default world: its lists, commands,
// keys and its part in closing the program. Messages come from the stand-in engine's users.
#include "MainFormFixture.h"

#include "ComposeMessageForm.h"
#include "DirectoryForm.h"
#include "Editor.h"
#include "IssuesForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "ListView.h"
#include "MessageCenterForm.h"
#include "RollPanel.h"
#include "Viewer.h"
#include "WhenModal.h"
#include "kavioInbox.h"
#include "kavioUserMan.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>

#include <map>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

using mainform_test::MainFormFixture;
using mainform_test::QtEnvironment;

// Installs the fixture's Qt environment, which keeps the application running when the last window
// closes. That lets each test close the main window and the message center.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Builds a 10-byte user id from one repeated byte, 0xa0 plus the letter's offset from 'a'. For
// example, 'b' gives ten bytes of 0xa1, and different letters give different users.
std::string uidOf(char fill) {
    return std::string(10, static_cast<char>(0xa0 + (fill - 'a')));
}

// The hex text of uidOf(fill). This is the form in which SetUserIgnored, the ignore checks and the
// delete-user call take the id.
std::string hexOf(char fill) {
    return dwyco_script::hexText(uidOf(fill));
}

// Texts of one column of every top-level row, in list order.
std::vector<std::string> captions(const vcl::ListView* list, int column = 0) {
    std::vector<std::string> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.push_back(list->topLevelItem(i)->text(column).toStdString());
    return out;
}

// The image index of every top-level row, which the center uses to show a row's read state or a
// user's state.
std::vector<int> images(const vcl::ListView* list) {
    std::vector<int> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out.push_back(vcl::ListView::ImageIndex(list->topLevelItem(i)));
    return out;
}

// Indexes of the selected rows, sorted so the comparison does not depend on the order in which
// rows were selected.
std::vector<int> selectedRows(const vcl::ListView* list) {
    std::vector<int> out;
    for (QTreeWidgetItem* row : list->selectedItems())
        out.push_back(list->indexOfTopLevelItem(row));
    std::sort(out.begin(), out.end());
    return out;
}

class MessageCenterTest : public MainFormFixture {
protected:
    // A directory user of the world, known to the client once a message of theirs came.
    static void addUser(char fill, const std::string& name) {
        dwyco_script::DirectoryUser u;
        u.uid = uidOf(fill);
        u.name = name;
        u.location = "Town";
        dwyco_script::addDirectoryUser(u);
    }

    // Delivers a message and waits until the client's index has it.
    std::string receive(char fill, const std::string& text, bool onServer = false) {
        // The first message of a test starts the main window and waits for its login, so the
        // engine is ready to deliver.
        if (!form_)
            loggedIn();
        dwyco_script::IncomingMessage m;
        m.uid = uidOf(fill);
        m.text = text;
        m.onServer = onServer;
        const std::string id = dwyco_script::receiveMessage(m);
        // Delivery is asynchronous. The loop runs until the connection manager's inbox holds the
        // message's id, or until the five-second limit fails the expectation.
        EXPECT_TRUE(runUntil([&] { return form().ConMan->Inbox->Messages.FindByID(id) != nullptr; }));
        return id;
    }

    TfrmMessageCenter& center() {
        // Opens the window only when the main window has none. A later call returns the same
        // center without showing it, even if it is hidden.
        if (!form_ || !form().FMessageCenter) {
            if (!form_)
                loggedIn();
            form().ShowMessageCenter(true);
        }
        return *form().FMessageCenter;
    }

    // A window with the users bob and carol shown, each of whom sent a message.
    TfrmMessageCenter& bobAndCarol() {
        addUser('b', "bob");
        addUser('c', "carol");
        receive('b', "hi");
        receive('c', "hi");
        TfrmMessageCenter& mc = center();
        // Ticks the show-saved box, which starts unticked in a new window.
        mc.chkShowSavedMsgs->click();
        return mc;
    }

    // Waits for the unread list's deselect timer.
    void settle() { runFor(300); }

    // Makes the user row whose first column matches exactly the current row and the only
    // selection. If no row matches, the test fails instead of going on with the old selection.
    void selectUser(const std::string& caption) {
        vcl::ListView* users = center().lvUsers;
        for (int i = 0; i < users->topLevelItemCount(); ++i)
            if (users->topLevelItem(i)->text(0).toStdString() == caption) {
                users->setCurrentItem(users->topLevelItem(i), 0,
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return;
            }
        ADD_FAILURE() << "no user row " << caption;
    }

    // Replaces the selection with the given row indexes, then waits out the deselect timer so
    // later checks see the settled selection.
    void selectRows(vcl::ListView* list, const std::vector<int>& rows) {
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        settle();
    }

    // The named argument of each logged call of one engine function, in call order.
    static std::vector<std::string> callArgs(const std::string& call, const std::string& arg) {
        std::vector<std::string> out;
        for (const auto& c : dwyco_script::calls(call))
            out.push_back(c.arg(arg));
        return out;
    }
};

TEST_F(MessageCenterTest, TheUserListPutsTheUnreadEntryFirstAndShowsOddNamesPlainly) {
    addUser('b', "bob");
    addUser('c', "Unread Messages");
    // A name made only of spaces and a name equal to the unread entry's caption test how the list
    // keeps such names apart.
    addUser('d', "  ");
    addUser('e', "Alice");
    addUser('f', "zed");
    for (char fill : {'b', 'c', 'd', 'e', 'f'})
        receive(fill, "hello");
    TfrmMessageCenter& mc = center();
    // The unread entry comes first, with data "0". The blank name shows as "Anonymous" in quotes,
    // and the user called Unread Messages gets a leading star, so neither can be mistaken for
    // something else. The real names follow.
    EXPECT_THAT(captions(mc.lvUsers),
                ElementsAre("Unread Messages", "\"Anonymous\"", "*Unread Messages", "Alice", "bob", "zed"));
    EXPECT_EQ(vcl::ListView::ImageIndex(mc.lvUsers->topLevelItem(0)), TfrmMessageCenter::UserImageUnread);
    EXPECT_EQ(vcl::ListView::Data(mc.lvUsers->topLevelItem(0)).toString(), "0");
    // The unread view is open with every message, the first selected.
    EXPECT_TRUE(mc.IsUnreadView());
    // Five users each sent one message, so the unread view lists 5 rows.
    EXPECT_EQ(mc.lvUnread->topLevelItemCount(), 5);
    EXPECT_THAT(selectedRows(mc.lvUnread), ElementsAre(0));
    EXPECT_EQ(mc.lblMsgCount->text(), "5 Messages");
    // Unread rows name the sender as name@location.
    EXPECT_THAT(captions(mc.lvUnread), testing::Contains("Alice@Town"));
}

TEST_F(MessageCenterTest, DeletingTheLastTwoOfFiveSelectsTheNewLastAndDeletingAllClearsTheSelection) {
    addUser('b', "bob");
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(receive('b', "message " + std::to_string(i)));
    TfrmMessageCenter& mc = center();
    ASSERT_EQ(mc.lvUnread->topLevelItemCount(), 5);
    // A row's data is its message id. It is read before deleting so the delete calls can be
    // checked against it.
    const std::string fourth = vcl::ListView::Data(mc.lvUnread->topLevelItem(3)).toString().toStdString();
    const std::string fifth = vcl::ListView::Data(mc.lvUnread->topLevelItem(4)).toString().toStdString();
    selectRows(mc.lvUnread, {3, 4});
    // Command 204 deletes the selected rows from the bottom up, fifth then fourth. The selection
    // then moves to the new last row, index 2.
    mc.OnMenuCommand(204);
    EXPECT_THAT(callArgs("dwyco_delete_unsaved_message", "msg_id"), ElementsAre(fifth, fourth));
    EXPECT_EQ(mc.lvUnread->topLevelItemCount(), 3);
    EXPECT_THAT(selectedRows(mc.lvUnread), ElementsAre(2));
    EXPECT_EQ(mc.lblMsgCount->text(), "3 Messages");
    EXPECT_EQ(form().ConMan->Inbox->Messages.FindByID(fifth), nullptr);

    // Deleting every row leaves nothing selected, so the delete button and the reply item turn
    // off.
    mc.SelectAllMessages();
    mc.DeleteSelected();
    EXPECT_EQ(mc.lvUnread->topLevelItemCount(), 0);
    EXPECT_EQ(mc.lblMsgCount->text(), "0 Messages");
    EXPECT_FALSE(mc.btnDeleteMessage->isEnabled());
    EXPECT_FALSE(mc.miReply->isEnabled());
}

TEST_F(MessageCenterTest, SavingSkipsAServerHeldRowAndListsTheRestUnderTheSender) {
    addUser('b', "bob");
    const std::string first = receive('b', "kept here");
    const std::string held = receive('b', "still on the server", true);
    // The third text has a plain part containing a CR LF break and an extended part. Its listing
    // shows only the plain part, with the break removed.
    const std::string third = receive('b', "<plain>third\r\nline</plain><extended><p>x</p></extended>");
    TfrmMessageCenter& mc = center();
    ASSERT_EQ(mc.lvUnread->topLevelItemCount(), 3);
    EXPECT_THAT(images(mc.lvUnread),
                UnorderedElementsAre(TfrmMessageCenter::RowNew, TfrmMessageCenter::RowOnServer,
                                     TfrmMessageCenter::RowNew));
    mc.SelectAllMessages();
    dwyco_script::clearLog();
    // Command 205 saves the selected messages but skips the server-held one, so dwyco_save_message
    // is called only for the first and third.
    mc.OnMenuCommand(205);
    EXPECT_THAT(callArgs("dwyco_save_message", "msg_id"), UnorderedElementsAre(first, third));
    // The list is read again: only the held message is left unread.
    EXPECT_THAT(captions(mc.lvUnread), ElementsAre("bob@Town"));
    EXPECT_EQ(vcl::ListView::Data(mc.lvUnread->topLevelItem(0)).toString().toStdString(), held);

    // The saved ones are the user's, with their short texts.
    mc.chkShowSavedMsgs->click();
    selectUser("bob");
    EXPECT_FALSE(mc.IsUnreadView());
    EXPECT_TRUE(mc.lvMsg->isVisibleTo(&mc));
    EXPECT_THAT(captions(mc.lvMsg, 1), UnorderedElementsAre("kept here", "thirdline"));
    // Saved messages can be neither saved again nor deleted as unsaved, so both commands are off.
    EXPECT_FALSE(mc.btnSaveMessage->isEnabled());
    EXPECT_FALSE(mc.miDeleteUnsaved->isEnabled());
}

TEST_F(MessageCenterTest, DeleteAndCtrlDeleteDeleteTheSelectedMessagesOnce) {
    addUser('b', "bob");
    for (int i = 0; i < 4; ++i)
        receive('b', "message " + std::to_string(i));
    TfrmMessageCenter& mc = center();
    ASSERT_EQ(mc.lvUnread->topLevelItemCount(), 4);
    mc.activateWindow();
    // Ctrl+Delete goes first, then plain Delete. Each press deletes exactly one message, so two
    // presses leave 4 - 2 = 2 rows.
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
        dwyco_script::clearLog();
        selectRows(mc.lvUnread, {0});
        mc.lvUnread->setFocus();
        QTest::keyClick(mc.lvUnread, Qt::Key_Delete, modifiers);
        EXPECT_EQ(countOf("dwyco_delete_unsaved_message"), 1u);
    }
    EXPECT_EQ(mc.lvUnread->topLevelItemCount(), 2);
}

TEST_F(MessageCenterTest, CtrlAWinsOverAddPalAndCtrlSSavesOnce) {
    addUser('b', "bob");
    for (int i = 0; i < 3; ++i)
        receive('b', "message " + std::to_string(i));
    TfrmMessageCenter& mc = center();
    QApplication::setActiveWindow(&mc);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mc));
    mc.lvUnread->setFocus();
    dwyco_script::clearLog();
    // Ctrl+A selects all three rows and adds no pal. The add-pal menu item has no shortcut to
    // compete with it, though its button still exists.
    QTest::keyClick(mc.lvUnread, Qt::Key_A, Qt::ControlModifier);
    EXPECT_THAT(selectedRows(mc.lvUnread), ElementsAre(0, 1, 2));
    EXPECT_EQ(countOf("dwyco_pal_add"), 0u);
    EXPECT_TRUE(mc.miAddPal->shortcut().isEmpty());
    EXPECT_TRUE(mc.btnAddPal != nullptr);
    // Ctrl+S saves each of the three selected messages exactly once, three calls in all.
    QTest::keyClick(mc.lvUnread, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(countOf("dwyco_save_message"), 3u);
}

TEST_F(MessageCenterTest, ShowSentClearHidesTheSentMessages) {
    addUser('b', "bob");
    receive('b', "from bob");
    TfrmMessageCenter& mc = center();
    // A message to bob, saved as sent by the engine.
    const int comp = form().ConMan->NewComposition(-1, hexOf('b'), "to bob");
    ASSERT_TRUE(form().ConMan->SendComposition(comp, uidOf('b'), "to bob", false));
    mc.OnMenuCommand(102); // save all: bob's message is filed under him
    mc.chkShowSavedMsgs->click();
    selectUser("bob");
    // The user view is rebuilt on every poll because the saved listing reaches the client through
    // engine callbacks. The loop stops once bob's one received message is listed.
    ASSERT_TRUE(runUntil([&] {
        mc.ShowUserView();
        return mc.lvMsg->topLevelItemCount() == 1;
    }));
    EXPECT_THAT(captions(mc.lvMsg, 1), ElementsAre("from bob"));
    // With sent messages shown, the same view lists two rows, the received message and the one
    // sent to bob, each with its own image.
    mc.chkShowSentMessages->click();
    ASSERT_TRUE(runUntil([&] {
        mc.ShowUserView();
        return mc.lvMsg->topLevelItemCount() == 2;
    }));
    EXPECT_THAT(captions(mc.lvMsg, 1), UnorderedElementsAre("from bob", "to bob"));
    EXPECT_THAT(images(mc.lvMsg),
                UnorderedElementsAre(TfrmMessageCenter::MessageReceived, TfrmMessageCenter::MessageSent));
}

TEST_F(MessageCenterTest, UnignoringOneUserChangesOnlyThatUsersImage) {
    TfrmMessageCenter& mc = bobAndCarol();
    // With both users ignored, each shows image 2, while the unread entry keeps image 0.
    mc.SetUserIgnored(hexOf('b'), true);
    mc.SetUserIgnored(hexOf('c'), true);
    EXPECT_THAT(images(mc.lvUsers), ElementsAre(0, 2, 2));
    selectUser("carol");
    // The ignore list window un-ignores bob while carol is selected.
    form().TellMessageCenterUserIgnored(hexOf('b'), false);
    // Only bob's image goes back to 1, although carol is the selected row, and the user manager's
    // ignore state follows the same way.
    EXPECT_THAT(images(mc.lvUsers), ElementsAre(0, 1, 2));
    EXPECT_FALSE(form().ConMan->UserMan->IsIgnored(hexOf('b')));
    EXPECT_TRUE(form().ConMan->UserMan->IsIgnored(hexOf('c')));
}

TEST_F(MessageCenterTest, ClosingWhileTheProgramRunsOnOnlyHidesTheWindow) {
    TfrmMessageCenter& mc = center();
    ASSERT_TRUE(mc.isVisible());
    EXPECT_TRUE(form().ConMan->MessageCenterShown);
    // While the program runs, closing the window only hides it. The main window's pointer still
    // names the same object, and showing the center again reuses it.
    mc.close();
    EXPECT_FALSE(mc.isVisible());
    EXPECT_EQ(form().FMessageCenter.data(), &mc);
    form().ShowMessageCenter(false);
    EXPECT_TRUE(mc.isVisible());
}

// One exit scenario. It gives whether an unread message exists, the no-nag setting, the panic
// mode, and the button to press in the inbox question. It also gives whether the center closes and
// how many saves and deletes the engine should see.
struct ExitCase {
    const char* name;
    bool unread;
    bool noNag;
    uint8_t panic;
    int answer; // -1: no question expected
    bool closes;
    size_t saved;
    size_t deleted;
};

// Names each parameter by its case name in the test output.
void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageCenterExitTest : public MessageCenterTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(MessageCenterExitTest, TheInboxQuestionDecidesWhetherTheProgramCloses) {
    const ExitCase& c = GetParam();
    addUser('b', "bob");
    if (c.unread)
        receive('b', "unread");
    center();
    // Both settings are changed only after the window is open, so only the exit path sees the new
    // values.
    Settings->NoNagMC = c.noNag;
    form().PanicMode = c.panic;
    bool asked = false;
    if (c.answer >= 0)
        kavio::test::whenModal<TfrmIssues>([&asked, &c](TfrmIssues& w) {
            asked = true;
            // answer indexes this array, so TfrmIssues's Cancel, Leave, Save and Discard values
            // must follow this order.
            QPushButton* buttons[] = {w.btnCancel, w.btnLeaveThem, w.btnSaveThem, w.btnDiscardThem};
            buttons[c.answer]->click();
        });
    // The log is cleared so the counts below hold only what the exit did.
    dwyco_script::clearLog();
    EXPECT_EQ(form().CloseMessageCenterForExit(), c.closes);
    EXPECT_EQ(asked, c.answer >= 0);
    // An exit that closes deletes the message center; a refused exit keeps it.
    EXPECT_EQ(form().FMessageCenter.isNull(), c.closes);
    EXPECT_EQ(countOf("dwyco_save_message"), c.saved);
    EXPECT_EQ(countOf("dwyco_delete_unsaved_message"), c.deleted);
    EXPECT_EQ(form().ConMan->MessageCenterShown, !c.closes);
    if (c.closes) {
        EXPECT_FALSE(form().ConMan->OnMessageRow);
    } else {
        // A refused exit leaves the window as it was: a later close only hides it again.
        form().FMessageCenter->close();
        EXPECT_TRUE(form().FMessageCenter);
        EXPECT_FALSE(form().FMessageCenter->isVisible());
    }
    runFor(10);
}

// Cancel keeps the center. Leave closes it without touching the message, Save saves the one unread
// message, and Discard deletes it. Panic mode, the no-nag setting or an empty inbox close the
// center with no question at all.
INSTANTIATE_TEST_SUITE_P(
    Exit, MessageCenterExitTest,
    testing::Values(ExitCase{"CancelKeepsTheProgram", true, false, 0, TfrmIssues::Cancel, false, 0, 0},
                    ExitCase{"LeaveThem", true, false, 0, TfrmIssues::Leave, true, 0, 0},
                    ExitCase{"SaveThem", true, false, 0, TfrmIssues::Save, true, 1, 0},
                    ExitCase{"DiscardThem", true, false, 0, TfrmIssues::Discard, true, 0, 1},
                    ExitCase{"PanicAsksNothing", true, false, 1, -1, true, 0, 0},
                    ExitCase{"NoNagAsksNothing", true, true, 0, -1, true, 0, 0},
                    ExitCase{"NothingUnreadAsksNothing", false, false, 0, -1, true, 0, 0}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// An exit asked while a message downloads and a composer sends waits for the inbox question:
// the send and the download end meanwhile, a second exit asked then (a finished update closing
// the program) asks nothing more, and Cancel keeps the program running.
TEST_F(MessageCenterTest, AnExitDuringADownloadAndASendWaitsForTheInboxQuestion) {
    addUser('b', "bob");
    // A message still held on the server. Showing it starts a fetch that has not finished yet.
    const std::string held = receive('b', "still on the server", true);
    TfrmMessageCenter& mc = center();
    ASSERT_EQ(mc.lvUnread->topLevelItemCount(), 1);
    QTreeWidgetItem* row = mc.lvUnread->topLevelItem(0);
    mc.lvUnread->setCurrentItem(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    mc.ShowMessage();
    ASSERT_EQ(countOf("dwyco_fetch_server_message"), 1u);
    ASSERT_EQ(vcl::ListView::ImageIndex(row), TfrmMessageCenter::RowOnServer) << "still downloading";

    // A composer to the loopback user, whose message comes back as a second unread row.
    QPointer<TfrmComposeMessage> composer = KAVIOWinMan::ComposeMessage(
        "Echo", "Loopback", dwyco_script::hexText(dwyco_script::loopbackUid()), -1, "", "");
    ASSERT_TRUE(composer);
    // Waits until the composer's video preview holds a picture before sending.
    ASSERT_TRUE(runUntil([&] { return !composer->imgVideo->pixmap().isNull(); }));
    composer->richMessage->setPlainText("Hello Echo");
    dwyco_script::clearLog();
    composer->btnSend->click();
    ASSERT_TRUE(composer->Sending);

    // Reads the held message's state from the inbox. The state leaves RowOnServer once the
    // download ends.
    const auto heldState = [&] { return int(form().ConMan->Inbox->Messages.FindByID(held)->ReadState); };
    int questions = 0;
    // The handler runs inside the question's modal loop, so the send and the download go on while
    // it waits.
    kavio::test::whenModal<TfrmIssues>([&](TfrmIssues& w) {
        ++questions;
        // The composer closes on "Message Sent!". Closed in the question's own loop, it is deleted
        // only once that loop ends: the wait here is for the close.
        EXPECT_TRUE(runUntil([&] {
            return !composer || (composer->isHidden() && composer->StatStatus->text() == "Message Sent!");
        })) << "the send ends with \"Message Sent!\"";
        EXPECT_TRUE(runUntil([&] { return heldState() != TfrmMessageCenter::RowOnServer; }))
            << "the download ends";
        // A second question would be answered Cancel too.
        QTimer second;
        // Every 5 ms, looks for a modal issues window other than this one. If it finds one, it
        // counts it and presses Cancel. The final check expects no such window.
        QObject::connect(&second, &QTimer::timeout, [&questions, &w] {
            auto* again = qobject_cast<TfrmIssues*>(QApplication::activeModalWidget());
            if (again && again != &w) {
                ++questions;
                again->btnCancel->click();
            }
        });
        second.start(5);
        // A second exit while the first question is still open, which must raise no new question.
        form().close();
        runFor(50);
        second.stop();
        w.btnCancel->click();
    });
    // This close opens the question, and answering Cancel makes close return false.
    EXPECT_FALSE(form().close());
    EXPECT_EQ(questions, 1);
    // The composer that closed during the question is deleted only after the question's loop has
    // ended.
    EXPECT_TRUE(runUntil([&] { return composer.isNull(); }));
    EXPECT_FALSE(form().IsClosing());
    EXPECT_TRUE(form().isVisible());
    ASSERT_TRUE(form().FMessageCenter);
    EXPECT_EQ(countOf("dwyco_zap_send_cancel"), 0u) << "the send went on";
    ASSERT_EQ(mc.lvUnread->topLevelItemCount(), 2) << "the message downloaded and Echo's answer";
}

// After a restore the program closes as it says: no inbox question whose Cancel would keep the
// replaced account running, and nothing saved or deleted into the restored one.
TEST_F(MessageCenterTest, ARestoreClosesWithoutTheInboxQuestion) {
    addUser('b', "bob");
    receive('b', "unread");
    center();
    int questions = 0;
    // Counts and cancels any issues question that opens; the restore must open none.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&questions] {
        if (auto* question = qobject_cast<TfrmIssues*>(QApplication::activeModalWidget())) {
            ++questions;
            question->btnCancel->click();
        }
    });
    cancel.start(5);
    dwyco_script::clearLog();
    // The restore's notice that the program will now close is answered OK.
    dialogs_.answerMessageBox(vcl::mrOk, false, "will now close");
    form().CloseAfterRestore();
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(form().IsClosing());
    EXPECT_FALSE(form().FMessageCenter);
    EXPECT_EQ(countOf("dwyco_save_message"), 0u);
    EXPECT_EQ(countOf("dwyco_delete_unsaved_message"), 0u);
    runFor(10);
}

TEST_F(MessageCenterTest, TheBoxesAreKeptAtExitAndComeBackWithTheNextWindow) {
    TfrmMessageCenter& mc = center();
    EXPECT_FALSE(mc.chkShowSavedMsgs->isChecked());
    // A new window starts with both boxes unticked and the user list rolled up. Ticking the boxes
    // unrolls the list.
    EXPECT_TRUE(mc.pnlUserListHost->Rolled());
    mc.chkShowSavedMsgs->click();
    mc.chkShowSentMessages->click();
    EXPECT_FALSE(mc.pnlUserListHost->Rolled());
    // Closing for exit deletes the window. The next center() creates a new one, which must bring
    // back both ticks and the unrolled list.
    ASSERT_TRUE(form().CloseMessageCenterForExit());
    runFor(10);
    TfrmMessageCenter& again = center();
    EXPECT_TRUE(again.chkShowSavedMsgs->isChecked());
    EXPECT_TRUE(again.chkShowSentMessages->isChecked());
    EXPECT_FALSE(again.pnlUserListHost->Rolled());
}

TEST_F(MessageCenterTest, ReplyQuotesNothingWithoutASelectionAndMarksTheRowReplied) {
    addUser('b', "bob");
    const std::string id = receive('b', "question?");
    TfrmMessageCenter& mc = center();
    settle();
    // Command 203 replies. With no text selected in the viewer, it quotes nothing, opens one
    // composer, and marks the message replied in the inbox and in the row's image.
    mc.OnMenuCommand(203);
    EXPECT_EQ(form().ConMan->Inbox->Messages.FindByID(id)->ReadState, TfrmMessageCenter::RowReplied);
    EXPECT_THAT(images(mc.lvUnread), ElementsAre(TfrmMessageCenter::RowReplied));
    ASSERT_EQ(form().FComposers.size(), 1u);
    // Closes the composer so it is not left open for TearDown.
    for (auto& composer : form().FComposers)
        if (composer)
            composer->close();
}

// The places to wrap a long word in the viewer are no part of a quote or a forwarded text.
TEST_F(MessageCenterTest, AReplyQuoteAndAForwardCarryALongWordWhole) {
    addUser('b', "bob");
    // A 323-character link, long enough for the viewer to add several wrap points.
    const std::string link = "http://example.invalid/" + std::string(300, 'a');
    receive('b', "see " + link + " now");
    TfrmMessageCenter& mc = center();
    settle();
    // More than 3 zero-width spaces (U+200B) in the viewer's text show that it inserted wrap
    // points into the long word.
    ASSERT_GT(mc.rvMessage->toPlainText().count(QChar(0x200B)), 3) << "the viewer shows the message";
    mc.rvMessage->selectAll();
    // Quotes the whole selected text in a reply (203), then forwards the message (206), which
    // opens two composers.
    mc.OnMenuCommand(203);
    mc.OnMenuCommand(206);
    std::vector<std::string> carried;
    std::vector<QPointer<TfrmComposeMessage>> open;
    for (auto& composer : form().FComposers)
        if (composer) {
            carried.push_back(composer->InitialText + composer->ForwardedText);
            open.emplace_back(composer);
        }
    for (auto& composer : open) {
        // Each composer asks before discarding an unsent message; answering Yes lets it close.
        dialogs_.answerMessageBox(vcl::mrYes, false, "This message has not been sent");
        composer->close();
    }
    ASSERT_EQ(carried.size(), 2u);
    for (const std::string& text : carried) {
        EXPECT_THAT(text, HasSubstr(link));
        // These bytes are U+200B in UTF-8, so neither carried text may contain a wrap point from
        // the viewer.
        EXPECT_THAT(text, testing::Not(HasSubstr("\xE2\x80\x8B")));
    }
}

TEST_F(MessageCenterTest, ACommandWithoutAnActionSaysSo) {
    TfrmMessageCenter& mc = center();
    // An unknown command number is reported by its number.
    dialogs_.answerMessageBox(vcl::mrOk, false, "777 - menu action not implemented yet");
    mc.OnMenuCommand(777);
    dialogs_.answerMessageBox(vcl::mrOk, false, "Please select a user first");
    // Command 304 needs a selected user; none is selected, so it asks for one.
    mc.OnMenuCommand(304);
}

TEST_F(MessageCenterTest, DeletingAUserAsksAndCancelStopsTheRest) {
    TfrmMessageCenter& mc = bobAndCarol();
    // Rows 0 to 2 are the unread entry, bob and carol.
    selectRows(mc.lvUsers, {0, 1, 2});
    dialogs_.answerMessageBox(vcl::mrYes, false, "Remove user \"bob\" and all their messages");
    dialogs_.answerMessageBox(vcl::mrCancel, false, "\"carol\"");
    // Yes deletes bob. Cancel on carol's question stops the rest, so carol stays and only one
    // dwyco_delete_user call is logged. The selection falls back to row 0.
    mc.DeleteUsers();
    EXPECT_THAT(callArgs("dwyco_delete_user", "uid"), ElementsAre(hexOf('b')));
    EXPECT_THAT(captions(mc.lvUsers), ElementsAre("Unread Messages", "carol"));
    EXPECT_THAT(selectedRows(mc.lvUsers), ElementsAre(0));
}

TEST_F(MessageCenterTest, TheWindowMenuAndTheDirectoryButtonShowIt) {
    loggedIn();
    QAction entry;
    // Window menu entries carry their command in the action's data, and 302 opens the message
    // center.
    entry.setData(302);
    form().OnWindowMenuCommand(&entry);
    ASSERT_TRUE(form().FMessageCenter);
    EXPECT_TRUE(form().FMessageCenter->isVisible());
    form().FMessageCenter->hide();
    form().ShowDirectory(true);
    ASSERT_TRUE(form().FDirectory);
    // Directory command 308 shows the hidden center again.
    form().FDirectory->MenuCommand(308);
    EXPECT_TRUE(form().FMessageCenter->isVisible());
}

TEST_F(MessageCenterTest, ThePanicKeyWorksFromTheListsAndSpaceStillTicksABox) {
    TfrmMessageCenter& mc = center();
    QApplication::setActiveWindow(&mc);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mc));
    Settings->PanicType = 3; // only remembered
    // Ctrl+Shift+F12 on the unread list sets the main window's panic mode to the configured type.
    QTest::keyClick(mc.lvUnread, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form().PanicMode, 3);
    form().PanicMode = 0;
    // Space on the checkbox still ticks it, so handling the panic key leaves ordinary keys
    // working.
    QTest::keyClick(mc.chkShowSentMessages, Qt::Key_Space);
    EXPECT_TRUE(mc.chkShowSentMessages->isChecked());
}

TEST_F(MessageCenterTest, DeletingTheReadMessagesKeepsNewAndServerHeldOnes) {
    addUser('b', "bob");
    for (int i = 0; i < 4; ++i)
        receive('b', "message " + std::to_string(i));
    receive('b', "held", true);
    TfrmMessageCenter& mc = center();
    ASSERT_EQ(mc.lvUnread->topLevelItemCount(), 5);
    std::map<int, std::string> byState;
    // Gives the four rows that are not server-held consecutive states from RowNew upward. The
    // expected lists assume RowRead, RowReplied and RowForwarded are the three values after
    // RowNew.
    int state = TfrmMessageCenter::RowNew;
    for (int i = 0; i < 5; ++i) {
        QTreeWidgetItem* row = mc.lvUnread->topLevelItem(i);
        const std::string id = vcl::ListView::Data(row).toString().toStdString();
        if (vcl::ListView::ImageIndex(row) == TfrmMessageCenter::RowOnServer)
            continue;
        mc.SetRowState(row, id, state);
        EXPECT_EQ(form().ConMan->Inbox->Messages.FindByID(id)->ReadState, state);
        byState[state++] = id;
    }
    dwyco_script::clearLog();
    dialogs_.answerMessageBox(vcl::mrYes, false, "Delete all unsaved messages that have been Read?");
    // Command 104, after its question is answered Yes, deletes the read, replied and forwarded
    // rows. It keeps the new row and the server-held one.
    mc.OnMenuCommand(104);
    EXPECT_THAT(callArgs("dwyco_delete_unsaved_message", "msg_id"),
                UnorderedElementsAre(byState[TfrmMessageCenter::RowRead],
                                     byState[TfrmMessageCenter::RowReplied],
                                     byState[TfrmMessageCenter::RowForwarded]));
    EXPECT_THAT(images(mc.lvUnread),
                UnorderedElementsAre(TfrmMessageCenter::RowNew, TfrmMessageCenter::RowOnServer));
}

} // namespace
