#include "ShareFolder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using kavio::test::TempDir;
using kavio::test::writeFile;

namespace fs = std::filesystem;

namespace {

// An install's prefix: the program in bin, and what lies in share beside it.
class ShareFolderTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(prefix_.path() / "bin"); }

    std::string programFolder() const { return prefix_.folder() + "bin/"; }
    std::string find(const char* variable = nullptr) const {
        return ShareFolder::Find(variable, programFolder(), source_.path().string());
    }

    TempDir prefix_;
    TempDir source_;
};

TEST_F(ShareFolderTest, AnInstalledProgramFindsItsShareFolderBesideIt) {
    fs::create_directories(prefix_.path() / "share" / ShareFolder::InstalledName / "help");
    EXPECT_EQ(find(), prefix_.folder() + "share/" + ShareFolder::InstalledName + "/");
}

// Under --prefix ~/.local, share/kavio is the default client folder, perhaps one an earlier
// install wrote into: it is never taken for the share folder.
TEST_F(ShareFolderTest, AClientFolderBesideTheProgramIsNeverTheShareFolder) {
    fs::create_directories(prefix_.path() / "share" / "kavio" / "Skins");
    writeFile(prefix_.path() / "share" / "kavio" / "kavio.ini", "[General]\r\nFirstRun=0\r\n");
    EXPECT_EQ(find(), source_.folder());
}

TEST_F(ShareFolderTest, TheVariableWinsAndAnUnknownProgramFolderFallsBackToTheSource) {
    fs::create_directories(prefix_.path() / "share" / ShareFolder::InstalledName);
    EXPECT_EQ(find("/elsewhere/share"), "/elsewhere/share/");
    EXPECT_EQ(find(""), prefix_.folder() + "share/" + ShareFolder::InstalledName + "/") << "empty is unset";
    EXPECT_EQ(ShareFolder::Find(nullptr, "", source_.path().string()), source_.folder());
}

} // namespace
