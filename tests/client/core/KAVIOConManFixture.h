#pragma once
// A fresh engine, client folder and settings object for each connection manager test. The
// manager's debug lines are collected; the test fails when an engine list was leaked.
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "TempDir.h"
#include "dwyco.h"
#include "dwyco_script.h"
#include "kavioVideoWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace conman_test {

class ConManFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dwyco_script::reset();
        Settings = std::make_unique<TKAV2Settings>();
    }
    void TearDown() override {
        man_.reset();
        Settings.reset();
        EXPECT_EQ(dwyco_script::listReport(), "");
        dwyco_script::reset();
    }

    // A manager with debugging on; the log of engine calls starts empty after it.
    TKAV2ConMan& make(std::unique_ptr<TKAV2VideoWindows> videoWindows = nullptr) {
        man_ = std::make_unique<TKAV2ConMan>(std::move(videoWindows));
        man_->DebugMode = true;
        man_->OnDebugMessage = [this](const std::string& line) { debug_.push_back(line); };
        dwyco_script::clearLog();
        return *man_;
    }

    // A manager whose engine has started and done its start-up work (the login).
    TKAV2ConMan& started() {
        TKAV2ConMan& m = make();
        EXPECT_TRUE(m.Initialize(true, nullptr));
        for (int i = 0; i < 10 && !service(m); ++i) {
        }
        dwyco_script::clearLog();
        debug_.clear();
        return m;
    }

    // Names of the engine calls made since the log was cleared (callbacks left out).
    static std::vector<std::string> callNames() {
        std::vector<std::string> names;
        for (const auto& c : dwyco_script::calls())
            if (!c.isCallback)
                names.push_back(c.name);
        return names;
    }

    static size_t countOf(const std::string& call) { return dwyco_script::calls(call).size(); }

    // The only call of that name; fails the test when there is not exactly one.
    static dwyco_script::Call only(const std::string& call) {
        const auto found = dwyco_script::calls(call);
        EXPECT_EQ(found.size(), 1u) << call;
        return found.empty() ? dwyco_script::Call{} : found.front();
    }

    static bool service(TKAV2ConMan& m) {
        bool done = false;
        m.Service(done);
        return done;
    }

    kavio::test::TempHome home_;
    std::unique_ptr<TKAV2ConMan> man_;
    std::vector<std::string> debug_;
};

} // namespace conman_test
