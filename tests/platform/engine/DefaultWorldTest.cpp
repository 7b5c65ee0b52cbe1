#include "EngineFixture.h"

#include <string>

#include <gmock/gmock.h>

using ::testing::HasSubstr;

using engine_test::EngineFixture;

namespace {

std::string pictureFile;
std::string profileText;

void onProfile(int result, const char*, const char*, int, const char* s2, int len2, const char*, int,
               const char* filename, const char*, int, void*) {
    if (result == 1) {
        profileText.assign(s2, static_cast<size_t>(len2));
        pictureFile = filename;
    }
}

// Runs first, before any test resets the engine: a fresh engine knows the default world.
TEST(EngineDefaultWorldStart, AFreshEngineStartsWithTheDefaultWorld) {
    kavio::test::TempHome home;
    DWYCO_LIST servers = nullptr;
    int n = 0;
    ASSERT_TRUE(dwyco_get_server_list(&servers, &n));
    EXPECT_GE(n, 2);
    dwyco_list_release(servers);
    EXPECT_EQ(dwyco_script::loopbackUid().size(), 10u);
    dwyco_script::reset();
    EXPECT_EQ(dwyco_script::loopbackUid(), "") << "tests start from an empty world";
}

class EngineDefaultWorldTest : public EngineFixture {};

TEST_F(EngineDefaultWorldTest, ItHoldsGeneralAndAdultServersRoomsUsersProfilesAndACamera) {
    dwyco_script::loadDefaultWorld();
    DWYCO_LIST servers = nullptr;
    int n = 0;
    dwyco_get_server_list(&servers, &n);
    std::string ratings;
    for (int i = 0; i < n; ++i)
        ratings += text(servers, i, "003");
    dwyco_list_release(servers);
    EXPECT_THAT(ratings, HasSubstr("g"));
    EXPECT_THAT(ratings, HasSubstr("a"));

    DWYCO_LIST drivers = dwyco_get_vfw_drivers();
    EXPECT_EQ(rows(drivers), 1);
    dwyco_list_release(drivers);

    ASSERT_TRUE(dwyco_init());
    const std::string echo = dwyco_script::loopbackUid();
    ASSERT_EQ(dwyco_get_profile(echo.data(), 10, onProfile, nullptr), 1);
    service();
    EXPECT_THAT(profileText, HasSubstr("txtNickName=Echo|"));
    const std::string picture = kavio::test::readFile(pictureFile);
    ASSERT_GE(picture.size(), 2u);
    EXPECT_EQ(picture.substr(0, 2), "\xFF\xD8") << "a JPEG picture";
}

} // namespace
