#pragma once
// A fresh engine state and client folder for each test; the test fails when a list was leaked
// or released twice.
#include "TempDir.h"
#include "dwyco.h"
#include "dwyco_script.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <string>

namespace engine_test {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override { dwyco_script::reset(); }
    void TearDown() override {
        EXPECT_EQ(dwyco_script::listReport(), "");
        dwyco_script::reset();
    }

    // A uid of ten bytes, all the given value.
    static std::string uid(char fill) { return std::string(10, fill); }

    static std::string text(DWYCO_LIST l, int row, const char* col) {
        const char* v = nullptr;
        int len = 0, type = 0;
        if (!dwyco_list_get(l, row, col, &v, &len, &type))
            return "<missing>";
        return std::string(v, static_cast<size_t>(len));
    }

    static int rows(DWYCO_LIST l) {
        int r = -1, c = -1;
        dwyco_list_numelems(l, &r, &c);
        return r;
    }

    static int service() {
        int pending = 0;
        dwyco_service_channels(&pending);
        return pending;
    }

    // Whether the engine's service handle becomes readable within ms (0: is readable now).
    static bool handleReadableWithin(int ms) {
        pollfd p{dwyco_service_handle(), POLLIN, 0};
        return p.fd >= 0 && ::poll(&p, 1, ms) > 0 && (p.revents & POLLIN) != 0;
    }

    kavio::test::TempHome home_;
};

} // namespace engine_test
