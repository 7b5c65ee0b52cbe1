#pragma once
// A test of a client-folder write refused with each errno of the table, hearing what is told.
#include "TempDir.h"
#include "UnsavedFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace kavio::test {

struct RefusalCase {
    const char* name;
    int error;
    const char* reason;
};

inline const auto Refusals = ::testing::Values(
    RefusalCase{"Full", ENOSPC, "the disk is full"}, RefusalCase{"ReadOnly", EROFS, "the disk is read-only"},
    RefusalCase{"NotOurs", EACCES, "permission to write there was denied"});

inline std::string RefusalName(const ::testing::TestParamInfo<RefusalCase>& info) {
    return info.param.name;
}

class RefusedTelling : public ::testing::TestWithParam<RefusalCase> {
protected:
    TempHome home;
    std::vector<std::string> told;
    void SetUp() override {
        UnsavedFiles::Clear();
        UnsavedFiles::SetTeller([this](const std::string& text) { told.push_back(text); });
    }
    void TearDown() override {
        UnsavedFiles::SetTeller(nullptr);
        UnsavedFiles::Clear();
    }
    // The told text's first sentence for what, in the client folder.
    std::string toldStart(const std::string& what) const {
        return what + " could not be saved in the folder " + home.app().path().string() + ": " +
               GetParam().reason + ".";
    }
};

} // namespace kavio::test
