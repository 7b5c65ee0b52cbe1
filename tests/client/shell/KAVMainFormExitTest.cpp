// Every way out of the client through the real main window on the default world: the panic key
// from the windows that pass it on, a stop signal, the end of the session; and the message
// index, which is on disk soon after a change, exit or no exit.
#include "MainFormFixture.h"

#include "DirectoryForm.h"
#include "IssuesForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KeystrokeMemo.h"
#include "ListView.h"
#include "MessageCenterForm.h"
#include "PrivChatForm.h"
#include "WhenModal.h"
#include "kavioCallMan.h"
#include "kavioInbox.h"

#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>

using namespace mainform_test;
using ::testing::IsEmpty;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr auto CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
const std::string EchoUid = "6b6176696f6563686f31";
constexpr int EchoChannel = 41;

class MainFormExit : public MainFormFixture {
protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        Settings->NoVideo = true;
        Settings->ShowDirectory = false;
    }

    // A logged-in client with the message center open on bob's message, which the user read.
    std::string readMessage() {
        dwyco_script::DirectoryUser bob;
        bob.uid = std::string(10, '\xb1');
        bob.name = "bob";
        bob.location = "Town";
        dwyco_script::addDirectoryUser(bob);
        TfrmKAV2Main& f = loggedIn();
        dwyco_script::IncomingMessage m;
        m.uid = bob.uid;
        m.text = "hello";
        const std::string id = dwyco_script::receiveMessage(m);
        EXPECT_TRUE(runUntil([&] { return f.ConMan->Inbox->Messages.FindByID(id) != nullptr; }));
        f.ShowMessageCenter(true);
        TfrmMessageCenter& mc = *f.FMessageCenter;
        EXPECT_TRUE(runUntil([&] { return mc.lvUnread->topLevelItemCount() == 1; }));
        mc.lvUnread->setCurrentItem(mc.lvUnread->topLevelItem(0), 0,
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        mc.ShowMessage();
        EXPECT_EQ(f.ConMan->Inbox->Messages.FindByID(id)->ReadState, TfrmMessageCenter::RowRead);
        return id;
    }

    // The read state kavio.tdb holds for the message now; 0 when the file does not have it.
    static int storedState(const std::string& id) {
        TkavioInbox disk;
        disk.WriteOnFree = false;
        (void)disk.Load();
        const TkavioMessageItem* entry = disk.Messages.FindByID(id);
        return entry ? entry->ReadState : 0;
    }

    // Waits for the close as the program's loop would, then lets the window go as main() does.
    void waitForExit() {
        ASSERT_TRUE(runUntil([this] { return form().IsClosing(); }));
        form_.reset();
    }

    // Echo's call accepted: the private chat window is open.
    TfrmPrivChat* chatWithEcho() {
        dwyco_script::incomingCall(EchoChannel, "Echo", "Loopback", dwyco_script::uidFromHex(EchoUid),
                                   dwyco_script::Trigger::now());
        form().ConMan->CallMan->AcceptCall(EchoChannel);
        EXPECT_TRUE(runUntil([] { return KAVIOWinMan::FindPrivateChat(EchoChannel) != nullptr; }));
        return KAVIOWinMan::FindPrivateChat(EchoChannel);
    }
};

TEST_F(MainFormExit, AReadMarkIsOnDiskSoonAfterwardsWithoutAnExit) {
    const std::string id = readMessage();
    // What a kill -9 leaves: the file as it is while the client still runs.
    EXPECT_TRUE(runUntil([&] { return storedState(id) == TfrmMessageCenter::RowRead; }));
    // Written beside it and renamed into place: nothing else is left in the folder.
    std::vector<std::string> temporaries;
    for (const auto& e : std::filesystem::directory_iterator(KWFiles::AppFolder()))
        if (e.path().filename().string().ends_with(".tmp"))
            temporaries.push_back(e.path().filename().string());
    EXPECT_THAT(temporaries, IsEmpty());
    struct stat st {};
    ASSERT_EQ(::stat((KWFiles::AppFolder() + "kavio.tdb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

struct PanicExit {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    uint8_t panicType;
    // Opens the window the key is pressed in and returns the control that has it.
    std::function<QWidget*(TfrmKAV2Main&, std::function<TfrmPrivChat*()>)> place;
};
void PrintTo(const PanicExit& c, std::ostream* os) {
    *os << c.name;
}

class PanicExits : public MainFormExit, public ::testing::WithParamInterface<PanicExit> {};

// The windows the key came from are freed while the program closes, and the index is written.
TEST_P(PanicExits, ThePanicKeyClosesTheProgramAndTheIndexIsWritten) {
    const PanicExit& c = GetParam();
    const std::string id = readMessage();
    Settings->PanicType = c.panicType;
    QWidget* target = c.place(form(), [this] { return chatWithEcho(); });
    ASSERT_TRUE(target);
    QTest::keyRelease(target, Qt::Key_F12, c.modifiers);
    waitForExit();
    EXPECT_EQ(storedState(id), TfrmMessageCenter::RowRead);
}

INSTANTIATE_TEST_SUITE_P(MainFormExit, PanicExits,
                         ::testing::Values(PanicExit{"FromTheDirectory", CtrlShift | Qt::AltModifier, 2,
                                                     [](TfrmKAV2Main& f, auto) -> QWidget* {
                                                         f.ShowDirectory(true);
                                                         return f.FDirectory
                                                                    ? f.FDirectory->findChild<QWidget*>(
                                                                          "lvUsers")
                                                                    : nullptr;
                                                     }},
                                           PanicExit{"TypeOneFromTheDirectory", CtrlShift, 1,
                                                     [](TfrmKAV2Main& f, auto) -> QWidget* {
                                                         f.ShowDirectory(true);
                                                         return f.FDirectory.data();
                                                     }},
                                           PanicExit{"FromAChatsTextBox", CtrlShift | Qt::AltModifier, 2,
                                                     [](TfrmKAV2Main&, auto chat) -> QWidget* {
                                                         TfrmPrivChat* window = chat();
                                                         return window ? window->memoLocal : nullptr;
                                                     }},
                                           PanicExit{"TypeOneFromAChatsPeerBox", CtrlShift, 1,
                                                     [](TfrmKAV2Main&, auto chat) -> QWidget* {
                                                         TfrmPrivChat* window = chat();
                                                         return window ? window->memoRemote : nullptr;
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second run of the key's handler would take the panic type anew.
TEST_F(MainFormExit, ThePanicKeyRunsOncePerReleaseFromEitherChatBox) {
    loggedIn();
    TfrmPrivChat* chat = chatWithEcho();
    ASSERT_TRUE(chat);
    for (TKeystrokeMemo* box : {chat->memoLocal, chat->memoRemote}) {
        SCOPED_TRACE(box->objectName().toStdString());
        form().PanicMode = 0;
        // Runs inside the first panic's wait for pending messages (type 2 minimises).
        Settings->PanicType = 2;
        QMetaObject::invokeMethod(
            qApp, [] { Settings->PanicType = 3; }, Qt::QueuedConnection);
        QTest::keyRelease(box, Qt::Key_F12, CtrlShift);
        EXPECT_EQ(form().PanicMode, 2);
        form().RestoreHandler();
    }
}

struct StopCase {
    const char* name;
    std::function<void()> stop;
};
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class Stops : public MainFormExit, public ::testing::WithParamInterface<StopCase> {};

// Nobody is there to answer the question about unread messages: they stay for the next session,
// and what the session changed is written.
TEST_P(Stops, TheProgramEndsWithoutAQuestionAndWritesItsFiles) {
    const std::string id = readMessage();
    bool asked = false;
    kavio::test::whenModal<TfrmIssues>([&asked](TfrmIssues& w) {
        asked = true;
        w.btnLeaveThem->click();
    });
    dwyco_script::clearLog();
    GetParam().stop();
    waitForExit();
    EXPECT_FALSE(asked);
    EXPECT_EQ(countOf("dwyco_save_message") + countOf("dwyco_delete_unsaved_message"), 0u);
    EXPECT_EQ(storedState(id), TfrmMessageCenter::RowRead);
}

// The user chose Exit and the question is up when the session ends: nobody answers it.
TEST_F(MainFormExit, AStopWhileTheInboxQuestionIsUpLeavesTheMessagesAndEnds) {
    const std::string id = readMessage();
    bool asked = false;
    kavio::test::whenModal<TfrmIssues>([&asked](TfrmIssues& w) {
        asked = true;
        ::raise(SIGTERM);
        // Unanswered by the signal, the question would keep the program open.
        QTimer::singleShot(5000, &w, [&w] { w.btnCancel->click(); });
    });
    dwyco_script::clearLog();
    form().close();
    EXPECT_TRUE(asked);
    waitForExit();
    EXPECT_EQ(countOf("dwyco_save_message") + countOf("dwyco_delete_unsaved_message"), 0u);
    EXPECT_EQ(storedState(id), TfrmMessageCenter::RowRead);
}

INSTANTIATE_TEST_SUITE_P(MainFormExit, Stops,
                         ::testing::Values(StopCase{"Sigterm", [] { ::raise(SIGTERM); }},
                                           // What the session manager sends when the session ends.
                                           StopCase{"SessionEnd",
                                                    [] {
                                                        QEvent quit(QEvent::Quit);
                                                        QCoreApplication::sendEvent(qApp, &quit);
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
