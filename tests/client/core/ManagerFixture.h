#pragma once
// What the pal and user manager tests share: uids whose text shows letter case, a fresh
// engine and client folder for each test, directory users, and the events seen as text lines.
// The test fails when an engine list was leaked.
#include "TempDir.h"
#include "dwyco_script.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace manager_test {

// A uid of ten bytes 0xa0 + (fill - 'a'): its text holds letters, so letter case shows.
inline std::string uid(char fill) {
    return std::string(10, static_cast<char>(0xa0 + (fill - 'a')));
}

inline std::string hexOf(char fill) {
    return dwyco_script::hexText(uid(fill));
}

inline std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override { dwyco_script::reset(); }
    void TearDown() override {
        EXPECT_EQ(dwyco_script::listReport(), "");
        dwyco_script::reset();
    }

    // A user of the engine's directory; an odd status is online.
    static void addUser(char fill, const std::string& name, int status = 1) {
        dwyco_script::DirectoryUser u;
        u.uid = uid(fill);
        u.name = name;
        u.status = status;
        dwyco_script::addDirectoryUser(u);
    }

    kavio::test::TempHome home_;
    std::vector<std::string> events;
};

} // namespace manager_test
