// The client's own files when the client folder it locked is renamed away or replaced while it
// runs: refused, kept and told with that reason, nothing made or written at the path, and written
// once the folder is back in its place.
#include "HeldFolder.h"

#include "FormPlacement.h"
#include "HeldClientFolder.h"
#include "KWFiles.h"
#include "KWIni.h"
#include "MovedAccountFolder.h"
#include "TempDir.h"
#include "UnsavedFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <optional>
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

// A write follows no link below the held folder: it goes into the client folder itself or nowhere.
TEST_F(HeldFolderTest, AWriteFollowsNoLinkBelowTheFolder) {
    kavio::test::TempDir elsewhere;
    fs::create_directory_symlink(elsewhere.path(), app() / "Skins");
    EXPECT_FALSE(UnsavedFiles::Write("A skin", home.app().file("Skins/skin.ini"), "ours"));
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

// Files elsewhere are no business of the held folder.
TEST_F(HeldFolderTest, AFileOutsideTheClientFolderIsWrittenAsEver) {
    fs::rename(app(), away());
    kavio::test::TempDir other;
    EXPECT_TRUE(UnsavedFiles::Write("A file", other.file("x.ini"), "x"));
    EXPECT_EQ(readFile(other.file("x.ini")), "x");
    EXPECT_TRUE(told.empty());
}

// A client whose folder's path stops leading to it reads its own files through the folder it
// holds, wherever that is, never the files at the path, and neither writes nor removes anything.
class HeldFolderMoved : public ::testing::TestWithParam<kavio::test::FolderMove> {
protected:
    void SetUp() override {
        UnsavedFiles::Clear();
        writeFile(account.File("kavio.ini"), "[General]\r\nNick=ann\r\n");
        writeFile(account.File("palnames.dat"), "0123-Pal\r\n");
        writeFile(account.Other() / "kavio.ini", "[General]\r\nNick=bob\r\n[Other]\r\nOnly=bob\r\n");
        writeFile(account.Other() / "palnames.dat", "bob's pals\r\n");
        held.emplace(account.Folder());
    }
    void TearDown() override {
        held.reset();
        UnsavedFiles::Clear();
    }

    kavio::test::MovedAccountFolder account;
    std::optional<kavio::test::HeldClientFolder> held;
};

TEST_P(HeldFolderMoved, ItsOwnFilesAreReadAndNothingAtThePathIsTouched) {
    const std::string ini = account.File("kavio.ini");
    const std::string pals = account.File("palnames.dat");
    account.Move(GetParam());
    const std::string others = GetParam() == kavio::test::FolderMove::RenamedAway ? "" : readFile(ini);

    EXPECT_EQ(KWIni::ReadString(ini, "General", "Nick", ""), "ann");
    EXPECT_EQ(KWIni::ReadString(ini, "Other", "Only", "none"), "none");
    EXPECT_EQ(KWFiles::ReadTextFile(pals), "0123-Pal\r\n");
    EXPECT_FALSE(KWIni::WriteString(ini, "General", "Nick", "ann2"));
    KWFiles::DeleteFileQuiet(pals);
    EXPECT_EQ(KWIni::ReadString(ini, "General", "Nick", ""), "ann2") << "what waits reads as set";
    if (GetParam() == kavio::test::FolderMove::RenamedAway) {
        EXPECT_FALSE(fs::exists(account.Folder()));
    } else {
        EXPECT_EQ(readFile(ini), others);
        EXPECT_EQ(readFile(pals), "bob's pals\r\n");
    }

    account.Back();
    EXPECT_TRUE(UnsavedFiles::Retry());
    EXPECT_EQ(readFile(ini), "[General]\r\nNick=ann2\r\n");
    EXPECT_EQ(readFile(pals), "0123-Pal\r\n") << "a removal refused while away is not made later";
    KWFiles::DeleteFileQuiet(pals);
    EXPECT_FALSE(fs::exists(pals));
}

INSTANTIATE_TEST_SUITE_P(Moves, HeldFolderMoved,
                         ::testing::Values(kavio::test::FolderMove::RenamedAway,
                                           kavio::test::FolderMove::Replaced, kavio::test::FolderMove::Linked,
                                           kavio::test::FolderMove::NewParent));

} // namespace
