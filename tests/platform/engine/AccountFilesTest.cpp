/*
 * Checks that the engine keeps account state in files in its app folder: pals, ignore, always,
 * never, info and auth. Each file is written when a call changes the state and read back by the
 * next dwyco_init. Unchanged state and dwyco_exit write nothing. Unparsable lines in a file are
 * dropped, and an unset KAVIO_HOME falls back to XDG_DATA_HOME/kavio.
 */
#include "EngineFixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::Not;

using engine_test::EngineFixture;
using kavio::test::readFile;
namespace fs = std::filesystem;

namespace {

class EngineAccountFilesTest : public EngineFixture {
protected:
    fs::path file(const std::string& name) const { return home_.app().path() / name; }
    // The uid is binary, so the engine's pointer and length are used instead of a terminating
    // null.
    std::string myUid() const {
        const char* p = nullptr;
        int len = 0;
        dwyco_get_my_uid(&p, &len);
        return std::string(p, static_cast<size_t>(len));
    }
};

TEST_F(EngineAccountFilesTest, AccountStateIsWrittenOnChangeAndReadBackByANewEngine) {
    ASSERT_TRUE(dwyco_init());
    const std::string me = myUid();
    ASSERT_EQ(me.size(), 10u);
    const std::string pal = uid('\x11'), foe = uid('\x22');

    dwyco_pal_add(pal.data(), 10);
    // One uppercase-or-lowercase-agnostic hex line per uid, each ended by CRLF, as produced by
    // hexText.
    EXPECT_EQ(readFile(file("pals")), dwyco_script::hexText(pal) + "\r\n");
    dwyco_ignore(foe.data(), 10);
    dwyco_always_visible(pal.data(), 10, 1);
    dwyco_never_visible(foe.data(), 10, 1);
    dwyco_set_invisible_state(1);
    dwyco_set_user_data("about me", "nick", "me@example.org", "nick", "Berlin", 0);
    EXPECT_THAT(readFile(file("info")), HasSubstr("handle=nick\r\n"));
    EXPECT_TRUE(fs::exists(file("ignore")));
    EXPECT_TRUE(fs::exists(file("always")));
    EXPECT_TRUE(fs::exists(file("never")));

    struct stat st {};
    ASSERT_EQ(::stat(file("auth").c_str(), &st), 0);
    // auth must be readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file may be left behind next to the account files.
    for (const auto& entry : fs::directory_iterator(home_.app().path()))
        EXPECT_THAT(entry.path().string(), Not(HasSubstr(".tmp"))) << entry.path();

    dwyco_exit();
    dwyco_script::reset(); // nothing of the first run survives but the files
    ASSERT_TRUE(dwyco_init());
    EXPECT_EQ(myUid(), me);
    EXPECT_TRUE(dwyco_is_pal(pal.data(), 10));
    EXPECT_FALSE(dwyco_is_pal(foe.data(), 10));
    EXPECT_TRUE(dwyco_is_ignored(foe.data(), 10));
    EXPECT_TRUE(dwyco_is_always_visible(pal.data(), 10));
    EXPECT_TRUE(dwyco_is_never_visible(foe.data(), 10));
    EXPECT_EQ(dwyco_get_invisible_state(), 1);
    int cant = -1;
    // For one's own uid, column "000" holds the handle and "001" the location passed to
    // dwyco_set_user_data ("nick", "Berlin").
    DWYCO_LIST info = dwyco_uid_to_info(me.data(), 10, &cant);
    EXPECT_EQ(cant, 0);
    EXPECT_EQ(text(info, 0, "000"), "nick");
    EXPECT_EQ(text(info, 0, "001"), "Berlin");
    dwyco_list_release(info);

    DWYCO_LIST pals = dwyco_pal_get_list();
    ASSERT_EQ(rows(pals), 1);
    // The "" column gives the raw 10-byte uid, not its hex text.
    EXPECT_EQ(text(pals, 0, ""), pal);
    dwyco_list_release(pals);
}

TEST_F(EngineAccountFilesTest, FilesAreNotWrittenAtExitNorWhenNothingChanged) {
    ASSERT_TRUE(dwyco_init());
    const std::string pal = uid('\x33');
    dwyco_pal_add(pal.data(), 10);
    // The file is removed behind the engine's back, so it would reappear only if the next call
    // wrote.
    fs::remove(file("pals"));
    dwyco_pal_add(pal.data(), 10); // already a pal: no change, no write
    EXPECT_FALSE(fs::exists(file("pals")));
    dwyco_exit();
    EXPECT_FALSE(fs::exists(file("pals")));
}

TEST_F(EngineAccountFilesTest, RemovalsAreWrittenAndBadLinesDropped) {
    // The first line is not a uid and is dropped, leaving one row.
    kavio::test::writeFile(file("ignore"), "not a uid\r\n" + dwyco_script::hexText(uid('\x44')) + "\r\n");
    ASSERT_TRUE(dwyco_init());
    DWYCO_LIST list = dwyco_ignore_list_get();
    ASSERT_EQ(rows(list), 1);
    EXPECT_EQ(text(list, 0, ""), uid('\x44'));
    dwyco_list_release(list);
    dwyco_unignore(uid('\x44').data(), 10);
    // Removing the only entry leaves an empty file rather than no file.
    EXPECT_EQ(readFile(file("ignore")), "");
    // A wrong length or a null uid changes nothing.
    dwyco_ignore(uid('\x55').data(), 9);
    dwyco_ignore(nullptr, 10);
    EXPECT_EQ(readFile(file("ignore")), "");
}

TEST_F(EngineAccountFilesTest, FolderFallsBackToXdgDataHome) {
    kavio::test::TempDir data;
    // The environment is saved here and restored before any assertion, so a failure cannot leave
    // it changed for later tests.
    const std::string oldHome = std::getenv("KAVIO_HOME");
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    ::unsetenv("KAVIO_HOME");
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    const bool started = dwyco_init();
    dwyco_exit();
    ::setenv("KAVIO_HOME", oldHome.c_str(), 1);
    if (oldXdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(started);
    // The account folder is named kavio under XDG_DATA_HOME.
    EXPECT_TRUE(fs::exists(data.path() / "kavio" / "auth"));
}

} // namespace
