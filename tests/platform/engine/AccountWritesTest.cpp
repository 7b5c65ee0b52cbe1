// A client folder that refuses new files (full, out of inodes, read-only, not ours): what the
// account gains meanwhile is kept, told once, and on disk once the folder takes files again.
#include "EngineFixture.h"
#include "RefusedFiles.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

using engine_test::EngineFixture;
using kavio::test::readFile;
namespace fs = std::filesystem;

namespace {

// The engine's pause between its own tries of kept writes.
constexpr int RetryPauseMs = 10000;

struct Told {
    int problem;
    int mustExit;
    std::string text;
};
std::vector<Told> told;

void onEmergency(int problem, int mustExit, const char* text) {
    told.push_back({problem, mustExit, text});
}

struct RefusalCase {
    const char* name;
    int error;
    const char* reason; // as the user is told
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineAccountWritesTest : public EngineFixture, public ::testing::WithParamInterface<RefusalCase> {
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
        refusal_.reset();
        EngineFixture::TearDown();
    }

    void refuse() { refusal_.emplace(GetParam().error); }
    void allow() { refusal_.reset(); }

    fs::path file(const std::string& name) const { return home_.app().path() / name; }

    static std::string receive(const std::string& text, const char* attachment = "") {
        return dwyco_script::receiveMessage({alice, "", text, attachment}, dwyco_script::Trigger::now());
    }
    // The unsaved messages' bodies.
    std::vector<std::string> unsavedTexts() {
        DWYCO_LIST l = nullptr;
        dwyco_get_unsaved_messages(&l, nullptr, 0);
        std::vector<std::string> ids;
        for (int i = 0; i < rows(l); ++i)
            ids.push_back(text(l, i, "002"));
        dwyco_list_release(l);
        std::vector<std::string> texts;
        for (const auto& id : ids) {
            DWYCO_LIST b = nullptr;
            if (dwyco_unsaved_message_to_body(&b, id.c_str())) {
                texts.push_back(text(b, 0, "009"));
                dwyco_list_release(b);
            }
        }
        return texts;
    }
    // The engine's answer to what waits: "what|folder|why|files" for each kind, and the count.
    struct Waiting {
        int files = 0;
        std::vector<std::string> kinds;
    };
    Waiting waiting(int retryFirst) {
        DWYCO_LIST l = nullptr;
        Waiting w;
        w.files = dwyco_get_unsaved_writes(&l, retryFirst);
        for (int i = 0; i < rows(l); ++i)
            w.kinds.push_back(text(l, i, "000") + "|" + text(l, i, "001") + "|" + text(l, i, "002") + "|" +
                              text(l, i, "003"));
        dwyco_list_release(l);
        return w;
    }
    void restart() {
        dwyco_exit();
        dwyco_script::reset();
        dwyco_script::loadDefaultWorld();
        ASSERT_TRUE(dwyco_init());
    }

    static inline const std::string alice = dwyco_script::uidFromHex("6b6176696f616c696365");
    const std::string bob = uid('\x42'), carol = uid('\x43'), dave = uid('\x44');
    std::optional<kavio::test::RefusedFiles> refusal_;
};

TEST_P(EngineAccountWritesTest, WhatTheFolderRefusesIsToldOnceKeptAndWrittenOnceItTakesFilesAgain) {
    refuse();
    const std::string first = receive("first", "picture");
    const std::string second = receive("second");
    const std::string dropped = receive("deleted while kept");
    dwyco_pal_add(bob.data(), 10);
    dwyco_pal_add(carol.data(), 10);
    ASSERT_EQ(dwyco_delete_unsaved_message(dropped.c_str()), 1);
    EXPECT_THAT(told, SizeIs(0)) << "told from the service step, not inside the call";
    service();
    service();

    ASSERT_THAT(told, SizeIs(1));
    EXPECT_EQ(told[0].problem, DWYCO_PROBLEM_NOT_SAVED);
    EXPECT_EQ(told[0].mustExit, 0);
    EXPECT_THAT(told[0].text,
                AllOf(HasSubstr("could not be saved in the folder " + home_.app().path().string()),
                      HasSubstr(GetParam().reason)));
    // Nothing reached the disk, and nothing is missing.
    EXPECT_FALSE(fs::exists(file(first + ".urd")));
    EXPECT_FALSE(fs::exists(file("pals")));
    EXPECT_THAT(unsavedTexts(), UnorderedElementsAre("first", "second"));
    EXPECT_TRUE(dwyco_is_pal(carol.data(), 10));

    // The next write that succeeds takes everything kept along.
    allow();
    dwyco_pal_add(dave.data(), 10);
    EXPECT_TRUE(fs::exists(file(first + ".urd")));
    EXPECT_TRUE(fs::exists(file(first + ".jpg")));
    EXPECT_TRUE(fs::exists(file(second + ".urd")));
    EXPECT_FALSE(fs::exists(file(dropped + ".urd"))) << "a message deleted meanwhile stays deleted";
    EXPECT_EQ(readFile(file("pals")), dwyco_script::hexText(bob) + "\r\n" + dwyco_script::hexText(carol) +
                                          "\r\n" + dwyco_script::hexText(dave) + "\r\n");

    // Once everything was on disk, a new refusal is told again; the end of the run writes what
    // is kept when the folder takes it by then.
    refuse();
    const std::string third = receive("third");
    dwyco_set_user_data("", "nick", "", "", "Berlin", 0);
    service();
    ASSERT_THAT(told, SizeIs(2));
    allow();
    restart();
    EXPECT_THAT(unsavedTexts(), UnorderedElementsAre("first", "second", "third"));
    DWYCO_LIST pals = dwyco_pal_get_list();
    EXPECT_EQ(rows(pals), 3);
    dwyco_list_release(pals);
    EXPECT_THAT(readFile(file("info")), HasSubstr("handle=nick\r\n"));
}

TEST_P(EngineAccountWritesTest, AMessageThatCannotBeSavedStaysReceivedWithItsAttachment) {
    const std::string id = receive("keep me", "picture");
    const std::string folder = dwyco_script::hexText(alice) + ".usr";
    refuse();
    EXPECT_EQ(dwyco_save_message(id.c_str()), 0);
    service();
    EXPECT_THAT(told, SizeIs(1));
    EXPECT_TRUE(fs::exists(file(id + ".urd")));
    EXPECT_TRUE(fs::exists(file(id + ".jpg")));
    EXPECT_EQ(unsavedTexts(), (std::vector<std::string>{"keep me"}));

    allow();
    ASSERT_EQ(dwyco_save_message(id.c_str()), 1);
    EXPECT_TRUE(fs::exists(file(folder) / (id + ".bod")));
    EXPECT_TRUE(fs::exists(file(folder) / (id + ".jpg")));
    restart();
    EXPECT_THAT(unsavedTexts(), SizeIs(0));
    DWYCO_LIST saved = nullptr;
    ASSERT_EQ(dwyco_get_saved_message(&saved, alice.data(), 10, id.c_str()), 1);
    EXPECT_EQ(text(saved, 0, "009"), "keep me");
    dwyco_list_release(saved);
}

// Nothing else is written: only the service step's own timed retry can bring them to disk, and
// only once the pause since the last try has passed.
TEST_P(EngineAccountWritesTest, TheServiceStepWritesWhatWasKeptOnceThePauseHasPassed) {
    refuse();
    const std::string id = receive("waits for the timed retry");
    service();
    ASSERT_THAT(told, SizeIs(1));
    allow();
    dwyco_script::skipWriteTime(RetryPauseMs - 1000);
    service();
    EXPECT_FALSE(fs::exists(file(id + ".urd"))) << "tried again before the pause";
    dwyco_script::skipWriteTime(1000);
    service();
    EXPECT_TRUE(fs::exists(file(id + ".urd")));
    EXPECT_EQ(dwyco_get_unsaved_writes(nullptr, 0), 0);

    // All was on disk: the next refusal is told again.
    refuse();
    receive("told again");
    service();
    EXPECT_THAT(told, SizeIs(2));
}

// What the host asks before it lets the user quit: each kind of file that waits, where and why,
// after one more try when it asks for one.
TEST_P(EngineAccountWritesTest, WhatStillWaitsIsListedByKindAndTriedOnceMoreOnRequest) {
    refuse();
    std::vector<std::string> ids;
    for (const char* text : {"one", "two", "three"})
        ids.push_back(receive(text));
    dwyco_pal_add(bob.data(), 10);
    const std::string where =
        "|" + home_.app().path().string() + "|" + std::to_string(GetParam().error) + "|";
    const Waiting refused = waiting(1);
    EXPECT_THAT(refused.kinds,
                IsSupersetOf({"A received message" + where + "3", "The pal list" + where + "1"}))
        << "still refused: " << ::testing::PrintToString(refused.kinds);
    EXPECT_GE(refused.files, 4);

    allow();
    EXPECT_EQ(waiting(0).files, refused.files) << "asked without a try";
    const Waiting written = waiting(1);
    EXPECT_EQ(written.files, 0);
    EXPECT_THAT(written.kinds, IsEmpty());
    for (const auto& id : ids)
        EXPECT_TRUE(fs::exists(file(id + ".urd"))) << id;
    EXPECT_TRUE(fs::exists(file("pals")));
}

INSTANTIATE_TEST_SUITE_P(Refusals, EngineAccountWritesTest,
                         ::testing::Values(RefusalCase{"DiskFull", ENOSPC, "the disk is full"},
                                           RefusalCase{"ReadOnly", EROFS, "the disk is read-only"},
                                           RefusalCase{"NotOurs", EACCES,
                                                       "permission to write there was denied"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
