// The client folder renamed away or replaced under a running engine: what the account gains
// meanwhile is refused, kept and told with that reason; nothing is made or written at the old
// path; once the folder the engine started on is back in its place, the kept writes land.
#include "ActHook.h"
#include "EngineFixture.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::Values;

using engine_test::EngineFixture;
using kavio::test::readFile;
namespace fs = std::filesystem;

namespace {

constexpr int RetryPauseMs = 10000;
constexpr const char* MovedReason = "the client folder was moved or replaced";
const std::string alice = dwyco_script::uidFromHex("6b6176696f616c696365");

std::vector<std::string> told;

void onEmergency(int problem, int, const char* text) {
    if (problem == DWYCO_PROBLEM_NOT_SAVED)
        told.push_back(text);
}

std::vector<std::string> commands;

void onCommand(const char* cmd, void*, int success, const char* reason) {
    commands.push_back(std::string(cmd) + " " + std::to_string(success) + " " + reason);
}

// Every file and folder below root, by relative path, with a file's bytes.
std::map<std::string, std::string> treeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        tree[fs::relative(entry.path(), root).string()] = entry.is_directory() ? "/" : readFile(entry.path());
    return tree;
}

class EngineMovedFolderTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        told.clear();
        commands.clear();
        dwyco_script::loadDefaultWorld();
        ASSERT_TRUE(dwyco_init());
        dwyco_set_emergency_callback(onEmergency);
        service();
    }
    void TearDown() override {
        if (fs::exists(moved())) {
            fs::remove_all(app());
            fs::rename(moved(), app());
        }
        EngineFixture::TearDown();
    }

    const fs::path& app() const { return home_.app().path(); }
    fs::path moved() const { return app().string() + ".moved"; }
    fs::path file(const std::string& name) const { return app() / name; }
    void moveAway() { fs::rename(app(), moved()); }
    void putBack() {
        fs::remove_all(app());
        fs::rename(moved(), app());
    }
    void retryDue() {
        dwyco_script::skipWriteTime(RetryPauseMs);
        service();
    }

    static std::string receive(const std::string& text, const char* attachment = "") {
        return dwyco_script::receiveMessage({alice, "", text, attachment}, dwyco_script::Trigger::now());
    }
    // The account's changes a running client makes on its own and at the user's word.
    void change(const std::string& nick) {
        receive("from alice " + nick, "picture");
        dwyco_pal_add(bob.data(), 10);
        dwyco_set_user_data("", nick.c_str(), "", "", "Berlin", 0);
    }

    std::vector<std::string> usersOnRecord() {
        DWYCO_LIST l = nullptr;
        dwyco_get_user_list(&l, nullptr);
        std::vector<std::string> uids;
        for (int i = 0; i < rows(l); ++i)
            uids.push_back(text(l, i, "001000"));
        dwyco_list_release(l);
        return uids;
    }

    const std::string bob = uid('\x42');
};

TEST_F(EngineMovedFolderTest, RenamedAwayNothingIsMadeAtTheOldPathAndTheKeptWritesLandOnceItIsBack) {
    const std::string kept = receive("saved while away");
    moveAway();
    change("away");
    EXPECT_EQ(dwyco_save_message(kept.c_str()), 0) << "its user's folder is not made either";
    service();
    retryDue();

    ASSERT_THAT(told, SizeIs(1));
    EXPECT_THAT(told[0],
                AllOf(HasSubstr("could not be saved in the folder " + app().string() + ": " + MovedReason),
                      HasSubstr("back in its place")));
    EXPECT_FALSE(fs::exists(app()));
    EXPECT_FALSE(fs::exists(moved() / "pals")) << "nor does anything follow the folder";
    EXPECT_GE(dwyco_get_unsaved_writes(nullptr, 1), 4);

    putBack();
    retryDue();
    EXPECT_EQ(dwyco_get_unsaved_writes(nullptr, 0), 0);
    EXPECT_EQ(readFile(file("pals")), dwyco_script::hexText(bob) + "\r\n");
    EXPECT_THAT(readFile(file("info")), HasSubstr("handle=away\r\n"));
    EXPECT_EQ(dwyco_save_message(kept.c_str()), 1);
    EXPECT_TRUE(fs::exists(file(dwyco_script::hexText(alice) + ".usr") / (kept + ".bod")));
}

// Another folder at the path (a second start's new account, a restore): nothing of ours goes into
// it, not a file, not a removal, while the kept writes wait for the folder we started on.
TEST_F(EngineMovedFolderTest, ReplacedNothingIsWrittenIntoOrRemovedFromTheFolderInItsPlace) {
    change("before");
    const std::string deleted = receive("deleted after the move");
    ASSERT_EQ(dwyco_save_message(receive("saved before").c_str()), 1);
    ASSERT_EQ(dwyco_delete_unsaved_message(receive("in the trash").c_str()), 1);
    service();
    moveAway();
    // The new account has files of the same names as ours.
    fs::copy(moved(), app(), fs::copy_options::recursive);
    const auto replacement = treeOf(app());
    ASSERT_TRUE(replacement.contains("trash"));

    change("after");
    ASSERT_EQ(dwyco_delete_unsaved_message(deleted.c_str()), 1);
    EXPECT_EQ(dwyco_delete_user(alice.data(), 10), 1);
    dwyco_empty_trash();
    service();
    retryDue();

    ASSERT_THAT(told, SizeIs(1));
    EXPECT_THAT(told[0], HasSubstr(MovedReason));
    EXPECT_EQ(treeOf(app()), replacement);
    EXPECT_GE(dwyco_get_unsaved_writes(nullptr, 1), 3);

    putBack();
    retryDue();
    EXPECT_EQ(dwyco_get_unsaved_writes(nullptr, 0), 0);
    EXPECT_THAT(readFile(file("info")), HasSubstr("handle=after\r\n"));
    // The deletions asked for meanwhile are made in it, in the order asked.
    EXPECT_FALSE(fs::exists(file(deleted + ".urd")));
    EXPECT_FALSE(fs::exists(file("trash")));
    EXPECT_FALSE(fs::exists(file(dwyco_script::hexText(alice) + ".dif")));
}

// Nor is anything of it read: the users on record loaded again stay ours.
TEST_F(EngineMovedFolderTest, ReplacedTheUsersOnRecordAreNotReadFromTheFolderInItsPlace) {
    receive("from alice");
    service();
    const std::string aliceRecord = dwyco_script::hexText(alice) + ".dif";
    moveAway();
    fs::create_directory(app());
    fs::copy_file(moved() / aliceRecord, app() / (dwyco_script::hexText(bob) + ".dif"));

    EXPECT_EQ(dwyco_load_users(), 1);
    EXPECT_THAT(usersOnRecord(), AllOf(Contains(alice), Not(Contains(bob))));
    putBack();
    EXPECT_EQ(dwyco_load_users(), 1);
    EXPECT_THAT(usersOnRecord(), AllOf(Contains(alice), Not(Contains(bob))));
}

// Nor is a picture of it taken for the profile: the profile is refused, not saved with another's
// picture or with none.
TEST_F(EngineMovedFolderTest, ReplacedAProfilePictureInTheFolderInItsPlaceIsNotTaken) {
    kavio::test::writeFile(file("me.jpg"), "MYPIC");
    moveAway();
    fs::copy(moved(), app(), fs::copy_options::recursive);
    kavio::test::writeFile(file("me.jpg"), "THEIRS");
    const std::string picture = file("me.jpg").string();
    const auto setProfile = [&picture] {
        EXPECT_TRUE(dwyco_set_profile("g", 1, picture.c_str(), static_cast<int>(picture.size()), "", 0,
                                      "Name=me|", onCommand, nullptr));
        service();
    };
    setProfile();
    EXPECT_EQ(commands, std::vector<std::string>{"set_profile 0 picture unreadable"});

    putBack();
    setProfile();
    EXPECT_EQ(commands.back(), "set_profile 1 ");
}

// The moves and removals a user asks for, each made on a folder taken by another account just
// before the act, after the engine found its own there (a restore, a second client, a user's mv),
// and in place. Whatever it acts on is ours: nothing of the other folder changes, and once ours
// is back every act is done in it, nothing of it lost.
struct Messages {
    std::string unsaved, saved; // each with an attachment
};

struct ActCase {
    const char* name;
    std::function<int(const Messages&)> act;
    // In our folder afterwards, "{u}" and "{s}" for the messages' ids, "{alice}" for her uid in hex.
    std::vector<std::string> gone, there;
};

void PrintTo(const ActCase& c, std::ostream* os) {
    *os << c.name;
}

const ActCase kActs[] = {
    {"MoveToTheTrash",
     [](const Messages& m) { return dwyco_delete_unsaved_message(m.unsaved.c_str()); },
     {"{u}.urd", "{u}.jpg"},
     {"trash/{u}.urd", "trash/{u}.jpg"}},
    {"SavedMessageToTheTrash",
     [](const Messages& m) { return dwyco_delete_saved_message(alice.data(), 10, m.saved.c_str()); },
     {"{alice}.usr/{s}.bod", "{alice}.usr/{s}.jpg"},
     {"trash/{s}.bod", "trash/{s}.jpg"}},
    {"EmptyTheTrash", [](const Messages&) { return dwyco_empty_trash(); }, {"trash"}, {"{u}.urd"}},
    {"AttachmentMovedWithItsSavedMessage",
     [](const Messages& m) { return dwyco_save_message(m.unsaved.c_str()); },
     {"{u}.urd", "{u}.jpg"},
     {"{alice}.usr/{u}.bod", "{alice}.usr/{u}.jpg"}},
    {"UserRecordRemoved",
     [](const Messages&) { return dwyco_delete_user(alice.data(), 10); },
     {"{alice}.dif"},
     {}},
};

enum class Folder { InPlace, ReplacedBeforeTheAct };

void PrintTo(Folder f, std::ostream* os) {
    *os << (f == Folder::InPlace ? "in place" : "replaced before the act");
}

class EngineFolderActTest : public EngineMovedFolderTest,
                            public ::testing::WithParamInterface<std::tuple<ActCase, Folder>> {
protected:
    fs::path ours(std::string name) const {
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{u}", messages_.unsaved},
                                          {"{s}", messages_.saved},
                                          {"{alice}", dwyco_script::hexText(alice)}})
            for (size_t at; (at = name.find(mark)) != std::string::npos;)
                name.replace(at, mark.size(), value);
        return app() / name;
    }
    Messages messages_;
};

TEST_P(EngineFolderActTest, LandsInOurFolderAndTouchesNothingOfAnother) {
    const auto& [c, folder] = GetParam();
    messages_.unsaved = receive("to act on", "picture");
    messages_.saved = receive("saved", "picture");
    ASSERT_EQ(dwyco_save_message(messages_.saved.c_str()), 1);
    ASSERT_EQ(dwyco_delete_unsaved_message(receive("in the trash").c_str()), 1);
    service();
    for (const auto& name : c.gone)
        ASSERT_TRUE(fs::exists(ours(name))) << name;

    std::map<std::string, std::string> other;
    if (folder == Folder::ReplacedBeforeTheAct)
        kavio::test::BeforeNextAct = [&] {
            moveAway();
            // The new account has files of the same names as ours.
            fs::copy(moved(), app(), fs::copy_options::recursive);
            other = treeOf(app());
        };
    EXPECT_EQ(c.act(messages_), 1);
    kavio::test::BeforeNextAct = nullptr;
    service();
    if (folder == Folder::ReplacedBeforeTheAct) {
        ASSERT_FALSE(other.empty()) << "the act was never made";
        EXPECT_EQ(treeOf(app()), other);
        putBack();
        retryDue();
    }

    EXPECT_EQ(dwyco_get_unsaved_writes(nullptr, 0), 0);
    for (const auto& name : c.gone)
        EXPECT_FALSE(fs::exists(ours(name))) << name;
    for (const auto& name : c.there)
        EXPECT_TRUE(fs::exists(ours(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Acts, EngineFolderActTest,
                         ::testing::Combine(::testing::ValuesIn(kActs),
                                            Values(Folder::InPlace, Folder::ReplacedBeforeTheAct)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Folder::InPlace ? "_InPlace" : "_Replaced");
                         });

} // namespace
