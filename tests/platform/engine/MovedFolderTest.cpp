// The client folder renamed away or replaced under a running engine: what the account gains
// meanwhile is refused, kept and told with that reason; nothing is made or written at the old
// path; once the folder the engine started on is back in its place, the kept writes land.
#include "EngineFixture.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::SizeIs;

using engine_test::EngineFixture;
using kavio::test::readFile;
namespace fs = std::filesystem;

namespace {

constexpr int RetryPauseMs = 10000;
constexpr const char* MovedReason = "the client folder was moved or replaced";

std::vector<std::string> told;

void onEmergency(int problem, int, const char* text) {
    if (problem == DWYCO_PROBLEM_NOT_SAVED)
        told.push_back(text);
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

    static inline const std::string alice = dwyco_script::uidFromHex("6b6176696f616c696365");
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
}

} // namespace
