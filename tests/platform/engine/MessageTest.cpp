/*
 * Tests messaging through the engine against the default scripted world. Covered cases include the
 * loopback echo, saving, deleting and trash, reading messages back after a restart, listing since
 * a mark, and fetching server-held messages. It also covers offers of direct messages, a recording
 * sent to oneself and played back, and forwarding of no-forward messages. Callbacks append short
 * strings to a shared events vector that SetUp clears, service() steps let queued callbacks and
 * arrivals happen, and tests compare the exact event sequence. A restart is dwyco_exit, then
 * dwyco_script::reset, then dwyco_init on the same home folder.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::IsEmpty;

using engine_test::EngineFixture;
namespace fs = std::filesystem;

namespace {

// Shared by every callback, since each one is registered with a null user pointer; entries look
// like "send:3:1".
std::vector<std::string> events;

// Code 1 is seen when a send goes through, and 2 when a no-forward message is sent to a
// non-moderator.
void onSendStatus(int comp, int code, void*) {
    events.push_back("send:" + std::to_string(comp) + ":" + std::to_string(code));
}
void onSendDetail(int, const char*, int, void*) {}
void onStopped(int id, void*) {
    events.push_back("stopped:" + std::to_string(id));
}
// Status 5 is seen for a held message that exists, and 0 for an unknown id.
void onServerStatus(int, int status, const char* msgId, void*) {
    events.push_back("server:" + std::to_string(status) + ":" + msgId);
}
// offer is the id later passed to dwyco_zap_accept or dwyco_zap_reject; len is 10 for the sender's
// uid.
void onZapAppearance(int offer, const char* name, int, const char*, int len) {
    events.push_back("offer:" + std::to_string(offer) + ":" + name + ":" + std::to_string(len));
}
// Frames are ignored; the function only has to exist so a video display callback is set.
void onFrame(int, void*, int, int, int) {}

class EngineMessageTest : public EngineFixture {
protected:
    // The base fixture goes first, then events is cleared, then the world and frame interval are
    // scripted before dwyco_init. A first service() runs before any test body.
    void SetUp() override {
        EngineFixture::SetUp();
        events.clear();
        dwyco_script::loadDefaultWorld();
        dwyco_script::setFrameInterval(0);
        ASSERT_TRUE(dwyco_init());
        service();
    }
    std::string me() const {
        const char* p = nullptr;
        int len = 0;
        dwyco_get_my_uid(&p, &len);
        // The length from the engine is used, because uids are raw bytes that may hold zeros.
        return std::string(p, static_cast<size_t>(len));
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            service();
    }
    int send(int comp, const std::string& to, const char* body) {
        // to must outlive the call, since r holds only a pointer into it.
        const char* r[] = {to.data()};
        return dwyco_zap_send2(comp, r, 1, body, 0, onSendStatus, nullptr, onSendDetail, nullptr);
    }
    // Unsaved messages as "sender hex/id/on server".
    std::vector<std::string> unsaved() {
        DWYCO_LIST l = nullptr;
        dwyco_get_unsaved_messages(&l, nullptr, 0);
        std::vector<std::string> out;
        for (int i = 0; i < rows(l); ++i) {
            const char* v = nullptr;
            int len = 0, type = -1;
            // Column "005" is read only for its type: NIL marks a message still on the server.
            dwyco_list_get(l, i, "005", &v, &len, &type);
            // For a 10-byte uid the hex is 20 characters, so an entry looks like "<20
            // hex>/<id>/local".
            out.push_back(dwyco_script::hexText(text(l, i, "000")) + "/" + text(l, i, "002") + "/" +
                          (type == DWYCO_TYPE_NIL ? "server" : "local"));
        }
        dwyco_list_release(l);
        return out;
    }
    // Ids of the unsaved messages, as a list of them gives them; the list is released.
    std::vector<std::string> ids(DWYCO_LIST l) {
        std::vector<std::string> out;
        for (int i = 0; i < rows(l); ++i)
            out.push_back(text(l, i, "002"));
        dwyco_list_release(l);
        return out;
    }
    std::vector<std::string> since(long long& mark) {
        DWYCO_LIST l = nullptr;
        // mark is read and then updated in place by the engine.
        dwyco_get_unsaved_messages_since(&l, &mark);
        return ids(l);
    }
    std::string body(const std::string& msgId) {
        DWYCO_LIST b = nullptr;
        if (!dwyco_unsaved_message_to_body(&b, msgId.c_str()))
            return "<none>";
        const std::string t = text(b, 0, "009");
        dwyco_list_release(b);
        return t;
    }
    // Paths are under the fixture home's app folder, where .urd files, the trash and each user's
    // .usr folder live.
    fs::path file(const std::string& name) const { return home_.app().path() / name; }
};

TEST_F(EngineMessageTest, AMessageToTheLoopbackUserBringsAQuickMessageBack) {
    const std::string echo = dwyco_script::loopbackUid();
    const int comp = dwyco_make_zap_composition(0);
    ASSERT_GE(comp, 0);
    ASSERT_EQ(send(comp, echo, "<plain>hi</plain>"), 1);
    // Clears the rescan flag, so the later check shows the echo's arrival alone set it.
    dwyco_set_rescan_messages(0);
    steps(2);
    // Only the send status appears after two steps; the echo arrives on the third.
    EXPECT_EQ(events, (std::vector<std::string>{"send:" + std::to_string(comp) + ":1"}));
    EXPECT_FALSE(dwyco_get_rescan_messages()) << "the answer comes at a later step";
    service();
    EXPECT_TRUE(dwyco_get_rescan_messages());
    const auto list = unsaved();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].substr(0, 20), dwyco_script::hexText(echo));
    // The id starts after the 20 hex characters and the slash (index 21) and ends at the next
    // slash: "…/abc/local" gives "abc".
    const std::string id = list[0].substr(21, list[0].find('/', 21) - 21);
    EXPECT_THAT(body(id), HasSubstr("This is Echo"));
    EXPECT_TRUE(fs::exists(file(id + ".urd")));

    // The sent copy is a saved message of the recipient, marked as sent.
    DWYCO_LIST sent = nullptr;
    // The final 1 selects the sent copy. In its row, "005" is "t", and "003" is "nil" because no
    // attachment was made.
    dwyco_get_message_bodies(&sent, echo.data(), 10, 1);
    ASSERT_EQ(rows(sent), 1);
    EXPECT_EQ(text(sent, 0, "009"), "<plain>hi</plain>");
    EXPECT_EQ(text(sent, 0, "005"), "t");
    EXPECT_EQ(text(sent, 0, "003"), "nil");
    dwyco_list_release(sent);
}

TEST_F(EngineMessageTest, MessagesArePersistedAndReadBackByANewEngine) {
    const std::string alice = dwyco_script::uidFromHex("6b6176696f616c696365");
    const std::string kept =
        dwyco_script::receiveMessage({alice, "", "keep me", "picture"}, dwyco_script::Trigger::now());
    const std::string waiting =
        dwyco_script::receiveMessage({alice, "", "later", ""}, dwyco_script::Trigger::now());
    const std::string gone =
        dwyco_script::receiveMessage({alice, "", "drop me", ""}, dwyco_script::Trigger::now());
    EXPECT_EQ(unsaved().size(), 3u);
    // Saving moves the message into the sender's .usr folder as a .bod with its .jpg and removes
    // the top-level .urd; deleting moves the .urd into trash.
    ASSERT_EQ(dwyco_save_message(kept.c_str()), 1);
    ASSERT_EQ(dwyco_delete_unsaved_message(gone.c_str()), 1);
    const std::string folder = dwyco_script::hexText(alice) + ".usr";
    EXPECT_TRUE(fs::exists(file(folder) / (kept + ".bod")));
    EXPECT_TRUE(fs::exists(file(folder) / (kept + ".jpg")));
    EXPECT_FALSE(fs::exists(file(kept + ".urd")));
    EXPECT_TRUE(fs::exists(file("trash") / (gone + ".urd")));
    EXPECT_EQ(dwyco_empty_trash(), 1);
    EXPECT_FALSE(fs::exists(file("trash") / (gone + ".urd")));

    // A new engine over the same folder: only the message neither saved nor deleted is unsaved,
    // and it is local.
    dwyco_exit();
    dwyco_script::reset();
    ASSERT_TRUE(dwyco_init());
    EXPECT_EQ(unsaved(), (std::vector<std::string>{dwyco_script::hexText(alice) + "/" + waiting + "/local"}));
    EXPECT_EQ(body(waiting), "later");
    DWYCO_LIST saved = nullptr;
    ASSERT_EQ(dwyco_get_saved_message(&saved, alice.data(), 10, kept.c_str()), 1);
    EXPECT_EQ(text(saved, 0, "009"), "keep me");
    EXPECT_EQ(text(saved, 0, "001"), alice);
    // "003" names the attachment file, the id plus ".jpg".
    EXPECT_EQ(text(saved, 0, "003"), kept + ".jpg");
    dwyco_list_release(saved);
    // Deleting the saved message removes its .bod from the user's folder.
    EXPECT_EQ(dwyco_delete_saved_message(alice.data(), 10, kept.c_str()), 1);
    EXPECT_FALSE(fs::exists(file(folder) / (kept + ".bod")));
}

TEST_F(EngineMessageTest, UnsavedMessagesSinceAMarkAreOnlyThoseThatCameAfterIt) {
    const std::string alice = dwyco_script::uidFromHex("6b6176696f616c696365");
    const std::string bob = dwyco_script::uidFromHex("6b6176696f626f623030");
    auto arrive = [](const std::string& from, int count) {
        std::vector<std::string> came;
        for (int i = 0; i < count; ++i)
            came.push_back(dwyco_script::receiveMessage({from, "", "m" + std::to_string(i), ""},
                                                        dwyco_script::Trigger::now()));
        return came;
    };
    auto everyOne = [this] {
        DWYCO_LIST l = nullptr;
        dwyco_get_unsaved_messages(&l, nullptr, 0);
        return ids(l);
    };
    // The full listing's order restricted to the given ids.
    auto inListingOrder = [&](const std::vector<std::string>& some) {
        std::vector<std::string> out;
        for (const auto& id : everyOne())
            if (std::find(some.begin(), some.end(), id) != some.end())
                out.push_back(id);
        return out;
    };

    const std::vector<std::string> first = arrive(alice, 12);
    long long mark = 0;
    // Mark 0 gives the full listing and moves the mark past it; asking again gives nothing and
    // leaves the mark as it was.
    EXPECT_EQ(since(mark), everyOne()) << "mark 0 lists every one";
    const long long afterFirst = mark;
    EXPECT_GT(afterFirst, 0);
    EXPECT_THAT(since(mark), IsEmpty());
    EXPECT_EQ(mark, afterFirst);

    // Some go, more come: only the new ones are listed, in the order the full listing gives them
    // (by date, and within a second by id, whoever sent them).
    ASSERT_EQ(dwyco_save_message(first[0].c_str()), 1);
    ASSERT_EQ(dwyco_delete_unsaved_message(first[1].c_str()), 1);
    std::vector<std::string> second = arrive(bob, 6);
    const std::vector<std::string> more = arrive(alice, 6);
    second.insert(second.end(), more.begin(), more.end());
    ASSERT_EQ(dwyco_delete_unsaved_message(second[2].c_str()), 1);
    second.erase(second.begin() + 2);
    // Only the 11 that arrived after the mark are listed, in the order of the full listing, not
    // the order they were sent.
    EXPECT_EQ(since(mark), inListingOrder(second));
    EXPECT_GT(mark, afterFirst);

    // The count is every one's; without a list the mark stays.
    const long long kept = mark;
    DWYCO_LIST l = nullptr;
    // The return value counts all 21 unsaved messages, not only those since the mark.
    EXPECT_EQ(dwyco_get_unsaved_messages_since(&l, &mark), 21);
    dwyco_list_release(l);
    EXPECT_EQ(dwyco_get_unsaved_messages_since(nullptr, &mark), 21);
    EXPECT_EQ(mark, kept);

    // A new engine reads them from the folder: they come after any mark handed out before.
    dwyco_exit();
    dwyco_script::reset();
    ASSERT_TRUE(dwyco_init());
    // After the restart every message counts as newer than the old mark.
    EXPECT_EQ(since(mark), everyOne());
    EXPECT_EQ(everyOne().size(), 21u);
}

TEST_F(EngineMessageTest, ServerHeldMessagesAreFetchedOnRequest) {
    const std::string alice = dwyco_script::uidFromHex("6b6176696f616c696365");
    dwyco_script::IncomingMessage in{alice, "", "held", ""};
    in.onServer = true;
    // onServer makes the listing show "server" and leaves no body until the message is fetched.
    const std::string id = dwyco_script::receiveMessage(in, dwyco_script::Trigger::now());
    EXPECT_EQ(unsaved(), (std::vector<std::string>{dwyco_script::hexText(alice) + "/" + id + "/server"}));
    EXPECT_EQ(body(id), "<none>");
    const int fetch = dwyco_fetch_server_message(id.c_str(), onServerStatus, nullptr, nullptr);
    EXPECT_GE(fetch, 0);
    // An unknown id still gets a request id; its failure only shows in the callback.
    const int bad = dwyco_fetch_server_message("nosuchid", onServerStatus, nullptr, nullptr);
    EXPECT_GE(bad, 0);
    steps(2);
    // Both statuses arrive within two steps, in request order. Afterwards the message is local and
    // its body reads "held".
    EXPECT_EQ(events, (std::vector<std::string>{"server:5:" + id, "server:0:nosuchid"}));
    EXPECT_EQ(unsaved(), (std::vector<std::string>{dwyco_script::hexText(alice) + "/" + id + "/local"}));
    EXPECT_EQ(body(id), "held");
}

TEST_F(EngineMessageTest, DirectMessagesAreOfferedWhenNotAcceptedAutomatically) {
    dwyco_set_zap_appearance_callback(onZapAppearance);
    // Set so the two direct messages from carol are offered through the callback instead of being
    // stored straight away.
    dwyco_set_zap_data(0, 0, 0, 0, 0, 0, 1, 0, 0);
    const std::string carol = dwyco_script::uidFromHex("6b6176696f6361726f6c");
    dwyco_script::IncomingMessage in{carol, "", "knock knock", ""};
    in.direct = true;
    dwyco_script::receiveMessage(in);
    dwyco_script::receiveMessage(in);
    service();
    // Offers are numbered 1 and 2 in arrival order; "Carol" is the default world's name for that
    // uid.
    ASSERT_EQ(events, (std::vector<std::string>{"offer:1:Carol:10", "offer:2:Carol:10"}));
    EXPECT_THAT(unsaved(), IsEmpty());
    // Accepting stores the message as unsaved; a second answer to the same offer returns 0.
    EXPECT_EQ(dwyco_zap_accept(1, 0), 1);
    EXPECT_EQ(dwyco_zap_accept(1, 0), 0) << "an offer is answered once";
    EXPECT_EQ(unsaved().size(), 1u);
    // Rejecting with 1 is the decline with ignore that the later check relies on.
    EXPECT_EQ(dwyco_zap_reject(2, 1), 1);
    events.clear();
    dwyco_script::receiveMessage(in);
    service();
    EXPECT_THAT(events, IsEmpty()) << "declined with ignore: nothing more this run";
    EXPECT_EQ(unsaved().size(), 1u);
}

TEST_F(EngineMessageTest, APictureRecordedAndSentToOneselfBecomesASavedMessageThatPlays) {
    dwyco_set_video_display_callback(onFrame);
    const int comp = dwyco_make_zap_composition(0);
    int ui = -1;
    // ui receives the id of the recording's display; with the scripted world the stop callback
    // fires on the next service().
    ASSERT_EQ(dwyco_zap_record(comp, 0, 0, 1, -1, onStopped, nullptr, &ui), 1);
    EXPECT_GE(ui, 0);
    service();
    EXPECT_EQ(events, (std::vector<std::string>{"stopped:" + std::to_string(comp)}));
    events.clear();
    const std::string self = me();
    // The send's status event lands during the two steps and is left in events for the final
    // check.
    ASSERT_EQ(send(comp, self, "<plain>me</plain>"), 1);
    steps(2);
    DWYCO_LIST saved = nullptr;
    dwyco_get_message_bodies(&saved, self.data(), 10, 1);
    ASSERT_EQ(rows(saved), 1);
    // Column "000" holds the message id, and the attachment is named after it.
    const std::string id = text(saved, 0, "000");
    EXPECT_EQ(text(saved, 0, "003"), id + ".jpg");
    // The view is made from the saved list, which is released before playing; playback does not
    // need the list afterwards.
    const int view = dwyco_make_zap_view(saved, self.data(), 10, 0);
    dwyco_list_release(saved);
    ASSERT_GE(view, 0);
    int viewUi = -1;
    ASSERT_EQ(dwyco_zap_play_view(view, onStopped, nullptr, &viewUi), 1);
    service();
    EXPECT_EQ(events, (std::vector<std::string>{"send:" + std::to_string(comp) + ":1",
                                                "stopped:" + std::to_string(view)}));
    EXPECT_EQ(dwyco_delete_zap_view(view), 1);
    EXPECT_EQ(dwyco_delete_zap_composition(comp), 1);
}

TEST_F(EngineMessageTest, AMessageClosedToForwardingGoesToModeratorsOnly) {
    const std::string alice = dwyco_script::uidFromHex("6b6176696f616c696365");
    const std::string carol = dwyco_script::uidFromHex("6b6176696f6361726f6c"); // a moderator
    dwyco_script::IncomingMessage closedMsg{alice, "", "secret", ""};
    closedMsg.noForward = true;
    const std::string closed = dwyco_script::receiveMessage(closedMsg, dwyco_script::Trigger::now());
    const std::string open =
        dwyco_script::receiveMessage({alice, "", "open", ""}, dwyco_script::Trigger::now());

    // dwyco_flim reports 0 for a composition forwarding an ordinary message and 1 for one
    // forwarding a no-forward message.
    const int open1 = dwyco_make_forward_zap_composition(nullptr, 0, open.c_str(), 0);
    EXPECT_EQ(dwyco_flim(open1), 0);
    const int fwd = dwyco_make_forward_zap_composition(nullptr, 0, closed.c_str(), 0);
    ASSERT_GE(fwd, 0);
    EXPECT_EQ(dwyco_flim(fwd), 1);
    // The forward to alice ends with code 2; the same composition sent to carol, a moderator in
    // the scripted world, ends with code 1.
    ASSERT_EQ(send(fwd, alice, ""), 1);
    steps(2);
    EXPECT_EQ(events, (std::vector<std::string>{"send:" + std::to_string(fwd) + ":2"}));
    events.clear();
    ASSERT_EQ(send(fwd, carol, "see below"), 1);
    steps(2);
    EXPECT_EQ(events, (std::vector<std::string>{"send:" + std::to_string(fwd) + ":1"}));

    // The sent copy carries the forwarded layer with its creator.
    DWYCO_LIST sent = nullptr;
    ASSERT_EQ(dwyco_get_message_bodies(&sent, carol.data(), 10, 1), 1);
    ASSERT_EQ(rows(sent), 1);
    // Layer 0 is the forwarder's new text, and layer 1 is the forwarded message with alice as its
    // creator in "001".
    DWYCO_LIST layers = dwyco_get_body_array(sent);
    ASSERT_EQ(rows(layers), 2);
    EXPECT_EQ(text(layers, 0, "009"), "see below");
    EXPECT_EQ(text(layers, 1, "001"), alice);
    EXPECT_EQ(text(layers, 1, "009"), "secret");
    dwyco_list_release(layers);
    dwyco_list_release(sent);
}

} // namespace
