// The client's own files when the client folder it locked is renamed away or replaced while it
// runs: refused, kept and told with that reason, nothing made or written at the path, and written
// once the folder is back in its place.
#include "HeldFolder.h"

#include "FormPlacement.h"
#include "KWIni.h"
#include "TempDir.h"
#include "UnsavedFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kavio::test::readFile;
using kavio::test::writeFile;

constexpr const char* MovedReason = ": the client folder was moved or replaced.";

class HeldFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        UnsavedFiles::Clear();
        UnsavedFiles::SetTeller([this](const std::string& text) { told.push_back(text); });
        lock = ::open(home.app().path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        HeldFolder::Hold(home.app().folder(), lock);
    }
    void TearDown() override {
        HeldFolder::Release();
        ::close(lock);
        UnsavedFiles::SetTeller(nullptr);
        UnsavedFiles::Clear();
        if (fs::exists(away())) {
            fs::remove_all(app());
            fs::rename(away(), app());
        }
    }
    const fs::path& app() const { return home.app().path(); }
    fs::path away() const { return app().string() + ".away"; }
    std::string ini() const { return home.app().file("kavio.ini"); }

    kavio::test::TempHome home;
    int lock = -1; // the instance lock's descriptor
    std::vector<std::string> told;
};

TEST_F(HeldFolderTest, RenamedAwayTheWritesAreToldKeptAndLandOnceItIsBack) {
    writeFile(ini(), "[Sounds]\r\nRing=old.wav\r\n");
    fs::rename(app(), away());
    EXPECT_FALSE(KWIni::WriteString(ini(), "Sounds", "Ring", "bell.wav"));
    FormPlacement::WriteSavedPosition("frmMain", FormPlacement::FormState::Normal, {10, 20, 310, 220});
    EXPECT_EQ(KWIni::ReadString(ini(), "Sounds", "Ring", ""), "bell.wav") << "what waits reads as set";
    EXPECT_FALSE(UnsavedFiles::Retry());

    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(
                  "The file kavio.ini could not be saved in the folder " + app().string() + MovedReason, 0),
              0u)
        << told[0];
    EXPECT_NE(told[0].find("back in its place"), std::string::npos) << told[0];
    EXPECT_EQ(UnsavedFiles::List().size(), 2u);
    EXPECT_FALSE(fs::exists(app()));
    EXPECT_EQ(readFile(away() / "kavio.ini"), "[Sounds]\r\nRing=old.wav\r\n") << "nor does a write follow it";

    fs::rename(away(), app());
    EXPECT_TRUE(UnsavedFiles::Retry());
    EXPECT_EQ(readFile(ini()), "[Sounds]\r\nRing=bell.wav\r\n");
    EXPECT_EQ(FormPlacement::ReadSavedRect("frmMain"), (FormPlacement::Rect{10, 20, 310, 220}));
}

// Another folder at the path, with files of the same names: nothing is written into it, at its top
// or below, however often the writes are tried.
TEST_F(HeldFolderTest, ReplacedTheFolderInItsPlaceTakesNothing) {
    fs::rename(app(), away());
    fs::create_directories(app() / "Skins");
    writeFile(ini(), "the other account");
    EXPECT_FALSE(KWIni::WriteString(ini(), "General", "Nick", "ours"));
    EXPECT_FALSE(UnsavedFiles::Write("A skin", home.app().file("Skins/skin.ini"), "ours"));
    EXPECT_FALSE(UnsavedFiles::Retry());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(MovedReason), std::string::npos) << told[0];
    EXPECT_EQ(readFile(ini()), "the other account");
    EXPECT_FALSE(fs::exists(app() / "Skins" / "skin.ini"));
    for (const auto& entry : fs::directory_iterator(app()))
        EXPECT_TRUE(entry.path() == app() / "Skins" || entry.path() == ini()) << entry.path();
}

// Files elsewhere are no business of the held folder.
TEST_F(HeldFolderTest, AFileOutsideTheClientFolderIsWrittenAsEver) {
    fs::rename(app(), away());
    kavio::test::TempDir other;
    EXPECT_TRUE(UnsavedFiles::Write("A file", other.file("x.ini"), "x"));
    EXPECT_EQ(readFile(other.file("x.ini")), "x");
    EXPECT_TRUE(told.empty());
}

} // namespace
