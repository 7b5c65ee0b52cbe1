/*
 * Checks when and in what order the scripted engine delivers injected callbacks. Login results,
 * message-of-the-day lines and emergencies wait in a queue until a service step, a matching
 * message or Trigger::now delivers them, and fired records each as a string. The fixture only
 * clears fired; tests that need the engine's own login call dwyco_init themselves.
 */
#include "EngineFixture.h"

#include <vector>

#include <gmock/gmock.h>

using ::testing::IsEmpty;

using dwyco_script::Trigger;
using engine_test::EngineFixture;

namespace {

// Cleared in SetUp; entries are "login:", "motd:" or "emergency:" followed by the callback's
// fields.
std::vector<std::string> fired;

void onLogin(const char* text, int result) {
    fired.push_back(std::string("login:") + text + ":" + std::to_string(result));
}

void onMotd(int, const char* text, int) {
    fired.push_back(std::string("motd:") + text);
}

void onEmergency(int problem, int mustExit, const char* text) {
    fired.push_back("emergency:" + std::to_string(problem) + ":" + std::to_string(mustExit) + ":" + text);
}

// Calls back into the engine: a new login from inside the login callback, served by a nested
// service step, which must not fire again what the outer step is firing.
void onLoginReentering(const char* text, int result) {
    onLogin(text, result);
    // Only the first delivery re-enters, so the nested login's own callback records without
    // nesting again. The nested service step is expected to deliver exactly that one login and
    // report zero pending work.
    if (fired.size() == 1) {
        EXPECT_TRUE(dwyco_database_login());
        int pending = -1;
        dwyco_service_channels(&pending);
        EXPECT_EQ(pending, 0);
        EXPECT_EQ(fired.size(), 2u);
    }
}

class EngineCallbackTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        fired.clear();
    }
};

TEST_F(EngineCallbackTest, QueuedCallbacksFireOnlyInsideTheServiceStepInOrder) {
    dwyco_set_login_result_callback(onLogin);
    dwyco_set_motd_callback(onMotd);
    // Three callbacks are queued; none fires until a service step runs.
    dwyco_script::loginResult("first", 1);
    dwyco_script::motd(1, "second", 0);
    dwyco_script::loginResult("third", 0);

    // Other engine calls fire nothing.
    dwyco_get_refresh_users();
    dwyco_handle_msg(nullptr, 28, 0x400, 0, 0);
    EXPECT_THAT(fired, IsEmpty());
    // The queue still holds all three after the unrelated calls above.
    EXPECT_EQ(dwyco_script::pendingCallbacks(), 3);

    // One step delivers the whole queue in injection order and returns 0 pending, so a second step
    // adds nothing.
    EXPECT_EQ(service(), 0);
    EXPECT_EQ(fired, (std::vector<std::string>{"login:first:1", "motd:second", "login:third:0"}));
    EXPECT_EQ(service(), 0);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(EngineCallbackTest, PendingOutValueCountsWorkQueuedDuringTheStep) {
    dwyco_set_motd_callback(onMotd);
    // The queued action runs inside the first step. The two motds it queues are counted in that
    // step's return value (2) but fire only on the next step.
    dwyco_script::queue(Trigger::nextService(), [] {
        dwyco_script::motd(1, "later", 0);
        dwyco_script::motd(2, "later too", 0);
    });
    EXPECT_EQ(service(), 2);
    EXPECT_THAT(fired, IsEmpty());
    EXPECT_EQ(service(), 0);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(EngineCallbackTest, MessageBoundCallbacksFireWhenTheirMessageArrives) {
    dwyco_set_emergency_callback(onEmergency);
    // Bound to message id 0x8001, so service steps neither fire it nor count it as pending.
    dwyco_script::emergency(7, 1, "disk full", Trigger::onMessage(0x8001));
    EXPECT_EQ(service(), 0) << "message-bound work does not keep the host spinning";
    EXPECT_THAT(fired, IsEmpty());
    // A different message id returns false and leaves the callback queued; the matching id returns
    // true and fires it.
    EXPECT_FALSE(dwyco_handle_msg(nullptr, 28, 0x8000, 0, 0));
    EXPECT_THAT(fired, IsEmpty());
    EXPECT_TRUE(dwyco_handle_msg(nullptr, 28, 0x8001, 0, 0));
    EXPECT_EQ(fired, (std::vector<std::string>{"emergency:7:1:disk full"}));
}

TEST_F(EngineCallbackTest, ImmediateInjectionFiresAtOnceAndUnregisteredCallbacksAreSkipped) {
    // An immediate injection with no callback registered is dropped, not held for later; the
    // second one fires at once.
    dwyco_script::motd(1, "nobody listens", 0, Trigger::now());
    dwyco_set_motd_callback(onMotd);
    dwyco_script::motd(2, "now", 0, Trigger::now());
    EXPECT_EQ(fired, (std::vector<std::string>{"motd:now"}));
}

TEST_F(EngineCallbackTest, CallbackMayReenterTheEngine) {
    ASSERT_TRUE(dwyco_init());
    dwyco_set_login_result_callback(onLoginReentering);
    // The engine logs in by itself on the first step; the callback logs in again.
    EXPECT_EQ(service(), 0);
    // One step is expected to deliver both logins, the engine's own and the nested one, and a
    // second step nothing more.
    EXPECT_EQ(fired, (std::vector<std::string>{"login:Login OK:1", "login:Login OK:1"}));
    EXPECT_EQ(service(), 0);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(EngineCallbackTest, ExitDropsPendingCallbacks) {
    ASSERT_TRUE(dwyco_init());
    dwyco_set_login_result_callback(onLogin);
    // dwyco_exit discards the login that dwyco_init queued, so the next step fires nothing.
    dwyco_exit();
    EXPECT_EQ(service(), 0);
    EXPECT_THAT(fired, IsEmpty());
}

} // namespace
