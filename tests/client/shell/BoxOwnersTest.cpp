// A box belongs to the window whose action raised it, so focus goes back there when it closes:
// the directory's, the message center's and the composer's own boxes, and those an engine event
// raises for the directory once the engine's step is over.
#include "MainFormFixture.h"

#include "ComposeMessageForm.h"
#include "DirectoryForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "MessageCenterForm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace mainform_test;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct OwnerCase {
    const char* name;
    const char* fragment; // of the box's text
    int answer;
    // Raises the box; returns the window that asked.
    std::function<QWidget*(TfrmKAV2Main&)> ask;
};

void PrintTo(const OwnerCase& c, std::ostream* os) {
    *os << c.name;
}

class BoxOwners : public MainFormFixture, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(BoxOwners, TheBoxBelongsToTheWindowThatAsked) {
    const OwnerCase& c = GetParam();
    TfrmKAV2Main& f = started();
    ASSERT_TRUE(runUntil([&] { return f.FDirectory && callbackSeen("login_result"); }));
    dialogs_.answerMessageBox(c.answer, false, c.fragment);
    QWidget* asker = c.ask(f);
    ASSERT_NE(asker, nullptr);
    ASSERT_TRUE(runUntil([&] { return dialogs_.pending() == 0; })) << "the box is asked";
    EXPECT_EQ(dialogs_.messageBoxes().back().owner, asker);
    EXPECT_NE(asker, &f);
}

const OwnerCase kCases[] = {
    {"DirectoryNoRoomSelected", "Please select one room to enter.", vcl::mrOk,
     [](TfrmKAV2Main& f) -> QWidget* {
         f.FDirectory->EnterSelectedRoom();
         return f.FDirectory;
     }},
    {"DirectoryNoServerSelected", "Please select a server first.", vcl::mrOk,
     [](TfrmKAV2Main& f) -> QWidget* {
         f.FDirectory->CreateRoom();
         return f.FDirectory;
     }},
    // The engine answers the entry inside its step; the box comes after it, the directory's.
    {"EnterRoomFailed", "Enter Room Failed: Wrong password", vcl::mrOk,
     [](TfrmKAV2Main& f) -> QWidget* {
         dwyco_script::Room room;
         room.id = std::string(10, '\x7a');
         room.name = "Private";
         room.password = "pw";
         dwyco_script::addRoom(room);
         f.ConMan->RoomEnter(room.id, "wrong");
         return f.FDirectory;
     }},
    {"PalAuthorization", "requires authorization", vcl::mrNo,
     [](TfrmKAV2Main& f) -> QWidget* {
         dwyco_script::palAuthRequest(std::string(10, '\x6c'), 1);
         return f.FDirectory;
     }},
    {"MessageCenterNoUserSelected", "Please select a user first", vcl::mrOk,
     [](TfrmKAV2Main& f) -> QWidget* {
         f.ShowMessageCenter(true);
         f.FMessageCenter->OnMenuCommand(304);
         return f.FMessageCenter;
     }},
    {"ComposerForwardWithoutRecipient", "Please select a User to send the message to.", vcl::mrOk,
     [](TfrmKAV2Main&) -> QWidget* {
         TfrmComposeMessage* composer = KAVIOWinMan::ComposeMessage("", "", "", -1, "text", "");
         composer->ForwardMode = true;
         composer->btnSendClick();
         return composer;
     }},
};

INSTANTIATE_TEST_SUITE_P(Boxes, BoxOwners, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
