/*
 * Tests RegistryKey against hive files in a per-test folder, with one file per root named after
 * it. The folder is looked up again at each open: KAVIO_REGISTRY_DIR first, else
 * XDG_CONFIG_HOME/kavio, else HOME/.config/kavio. create returns a writable key. open returns a
 * read-only key unless Access::ReadWrite is passed, and it fails for a key that does not exist.
 * The cases cover byte-exact values of two types, names that ignore case, skipped rewrites,
 * owner-only permissions, damaged lines and concurrent writers in separate processes.
 */
#include "RegistryKey.h"

#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <variant>

using ::testing::IsEmpty;

using registry::Access;
using registry::RegistryKey;
using registry::Root;

namespace {

class RegistryKeyTest : public ::testing::Test {
protected:
    kavio::test::TempHome home;
    // Path of one hive file in the test's registry folder, such as HKEY_LOCAL_MACHINE.hive.
    std::filesystem::path hive(const char* name) const { return home.registry().path() / name; }
};

TEST_F(RegistryKeyTest, ValuesRoundTripAnyBytes) {
    auto key = RegistryKey::create(Root::CurrentUser, "Software\\KAVIO\\Test");
    ASSERT_TRUE(key);
    // The length is given because the text holds a NUL that would otherwise end it; it includes =,
    // %, square brackets and line breaks, which the hive text uses for names, escapes, key headers
    // and line ends.
    const std::string awkward("a=b%[x]\\\n\r\t\"; \0end\xff\xc3\xa9", 21);
    // 10 bytes, the last a NUL.
    const std::string awkwardName("[Na=me]%\n\0", 10);
    const struct {
        std::string name, value;
    } cases[] = {{"Plain", "text"},
                 {"Empty", ""},
                 {awkwardName, awkward},
                 {"", "default value"},
                 {" spaced ", "  lead and trail  "},
                 {";not a comment", ";x"}};
    for (const auto& c : cases)
        ASSERT_TRUE(key->writeString(c.name, c.value)) << c.name;
    ASSERT_TRUE(key->writeDword("Zero", 0));
    // 0 and 0xffffffff are the two ends of the DWORD range.
    ASSERT_TRUE(key->writeDword("Max", 0xffffffffu));

    auto again = RegistryKey::open(Root::CurrentUser, "Software\\KAVIO\\Test");
    ASSERT_TRUE(again);
    for (const auto& c : cases)
        EXPECT_EQ(again->readString(c.name), c.value) << c.name;
    EXPECT_EQ(again->readDword("Zero"), 0u);
    EXPECT_EQ(again->readDword("Max"), 0xffffffffu);
    // A value of the other type does not read.
    EXPECT_FALSE(again->readDword("Plain"));
    EXPECT_FALSE(again->readString("Max"));
}

TEST_F(RegistryKeyTest, NamesCompareWithoutCaseAndKeepTheirCase) {
    auto key = RegistryKey::create(Root::LocalMachine, "SOFTWARE\\Microsoft\\DirectX");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->writeString("Version", "4.09.00.0904"));
    ASSERT_TRUE(key->writeString("VERSION", "4.08.01.0881")); // replaces, keeps the first name

    // The path may differ in case from the one the key was created with.
    auto read = RegistryKey::open(Root::LocalMachine, "software\\microsoft\\directx");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->readString("version"), "4.08.01.0881");
    EXPECT_EQ(read->valueNames(), std::vector<std::string>{"Version"});
    // Leading and trailing backslashes are ignored, and the path matches without case.
    EXPECT_TRUE(RegistryKey::keyExists(Root::LocalMachine, "\\Software\\MICROSOFT\\"));
    auto parent = RegistryKey::open(Root::LocalMachine, "software");
    ASSERT_TRUE(parent);
    // Subkey names are listed with the case they were created with.
    EXPECT_EQ(parent->subKeyNames(), std::vector<std::string>{"Microsoft"});
}

// Start-up writes the same values every time; an unchanged value must not rewrite the hive.
TEST_F(RegistryKeyTest, UnchangedValueLeavesTheHiveFileAlone) {
    auto key = RegistryKey::create(Root::LocalMachine, "SOFTWARE\\KAVIO");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->writeString("Path", "/home/u/unwise.exe"));
    ASSERT_TRUE(key->writeDword("Count", 1));
    // The inode shows whether the hive file was replaced; 0 means stat failed.
    const auto inode = [this] {
        struct stat st {};
        return ::stat(hive("HKEY_LOCAL_MACHINE.hive").c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t first = inode();
    ASSERT_NE(first, 0u);

    // The same values under other cases of the names are no change, so the file keeps its inode.
    EXPECT_TRUE(key->writeString("PATH", "/home/u/unwise.exe"));
    EXPECT_TRUE(key->writeDword("count", 1));
    EXPECT_EQ(inode(), first);

    // Another value, or the same text as another type, is a change.
    const struct {
        const char* name;
        std::variant<std::string, std::uint32_t> data;
    } changes[] = {{"Path", std::string("/home/v/unwise.exe")}, {"Count", std::string("1")}, {"New", 0u}};
    for (const auto& c : changes) {
        const ino_t before = inode();
        if (const auto* text = std::get_if<std::string>(&c.data))
            ASSERT_TRUE(key->writeString(c.name, *text));
        else
            ASSERT_TRUE(key->writeDword(c.name, std::get<std::uint32_t>(c.data)));
        // Each change replaces the hive file, so it gets a new inode.
        EXPECT_NE(inode(), before) << c.name;
    }
    auto read = RegistryKey::open(Root::LocalMachine, "SOFTWARE\\KAVIO");
    EXPECT_EQ(read->readString("Path"), "/home/v/unwise.exe");
    // Count now holds a string.
    EXPECT_EQ(read->readString("Count"), "1");
    EXPECT_EQ(read->readDword("New"), 0u);
}

TEST_F(RegistryKeyTest, HivesAreSeparate) {
    ASSERT_TRUE(RegistryKey::create(Root::CurrentUser, "Software\\KAVIO")->writeString("A", "cu"));
    // Writing under the current user creates nothing under the local machine.
    EXPECT_FALSE(RegistryKey::open(Root::LocalMachine, "Software\\KAVIO"));
    ASSERT_TRUE(RegistryKey::create(Root::LocalMachine, "Software\\KAVIO")->writeString("A", "lm"));
    EXPECT_EQ(RegistryKey::open(Root::CurrentUser, "Software\\KAVIO")->readString("A"), "cu");
    EXPECT_EQ(RegistryKey::open(Root::LocalMachine, "Software\\KAVIO")->readString("A"), "lm");
}

TEST_F(RegistryKeyTest, DeleteAndListValues) {
    auto key = RegistryKey::create(Root::CurrentUser, "K");
    ASSERT_TRUE(key);
    EXPECT_THAT(key->valueNames(), IsEmpty());
    ASSERT_TRUE(key->writeString("One", "1"));
    ASSERT_TRUE(key->writeDword("Two", 2));
    ASSERT_TRUE(key->writeString("Three", "3"));
    // Names come back in the order they were first written.
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"One", "Two", "Three"}));

    // Deleting matches the name without case.
    EXPECT_TRUE(key->deleteValue("two"));
    EXPECT_FALSE(key->deleteValue("Two")); // already gone
    EXPECT_FALSE(key->valueExists("Two"));
    EXPECT_TRUE(key->valueExists("ONE"));
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"One", "Three"}));
    // The key stays when its last value goes.
    EXPECT_TRUE(key->deleteValue("One"));
    EXPECT_TRUE(key->deleteValue("Three"));
    EXPECT_TRUE(RegistryKey::keyExists(Root::CurrentUser, "K"));
}

TEST_F(RegistryKeyTest, MissingHiveReadsAsEmptyAndCreatesNothing) {
    const auto folder = home.registry().path() / "not" / "yet";
    ::setenv("KAVIO_REGISTRY_DIR", folder.c_str(), 1);
    // Opening a key in a hive that does not exist fails instead of creating the file.
    EXPECT_FALSE(RegistryKey::open(Root::LocalMachine,
                                   "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KAVIO"));
    EXPECT_FALSE(RegistryKey::keyExists(Root::CurrentUser, "Software"));
    EXPECT_TRUE(RegistryKey::keyExists(Root::CurrentUser, "")); // the root always exists
    // Reads create neither the hive nor its folder.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(RegistryKeyTest, ReadOnlyKeysRefuseWrites) {
    ASSERT_TRUE(RegistryKey::create(Root::CurrentUser, "K"));
    // open without an access argument gives a read-only key.
    auto key = RegistryKey::open(Root::CurrentUser, "K");
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->writeString("A", "x"));
    EXPECT_FALSE(key->writeDword("A", 1));
    EXPECT_FALSE(key->valueExists("A"));
    auto writable = RegistryKey::open(Root::CurrentUser, "K", Access::ReadWrite);
    ASSERT_TRUE(writable);
    EXPECT_TRUE(writable->writeString("A", "x"));
    // The read-only key also refuses to delete, and it sees the value written through the other
    // handle.
    EXPECT_FALSE(key->deleteValue("A"));
    EXPECT_EQ(key->readString("A"), "x");
}

TEST_F(RegistryKeyTest, FolderFollowsTheEnvironmentAtEachOpen) {
    ASSERT_TRUE(RegistryKey::create(Root::CurrentUser, "K")->writeString("Where", "first"));
    kavio::test::TempDir other;
    const auto config = other.path() / "config";
    ::unsetenv("KAVIO_REGISTRY_DIR");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // With KAVIO_REGISTRY_DIR unset, the next open uses XDG_CONFIG_HOME/kavio, which is empty, so
    // K is not there.
    EXPECT_FALSE(RegistryKey::keyExists(Root::CurrentUser, "K"));
    ASSERT_TRUE(RegistryKey::create(Root::CurrentUser, "K")->writeString("Where", "second"));
    EXPECT_TRUE(std::filesystem::exists(config / "kavio" / "HKEY_CURRENT_USER.hive"));

    ::unsetenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    // HOME is saved so it can be put back.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", other.path().c_str(), 1);
    // With XDG_CONFIG_HOME unset as well, the folder is HOME/.config/kavio.
    ASSERT_TRUE(RegistryKey::create(Root::CurrentUser, "K")->writeString("Where", "third"));
    EXPECT_TRUE(std::filesystem::exists(other.path() / ".config" / "kavio" / "HKEY_CURRENT_USER.hive"));
    ::setenv("HOME", savedHome.c_str(), 1);

    ::setenv("KAVIO_REGISTRY_DIR", home.registry().path().c_str(), 1);
    // Back in the first folder the first value is found, so nothing carried over from the other
    // folders.
    EXPECT_EQ(RegistryKey::open(Root::CurrentUser, "K")->readString("Where"), "first");
}

TEST_F(RegistryKeyTest, FilesAreOwnerOnly) {
    // Two folder levels that do not exist yet, so the write must create both.
    const auto folder = home.registry().path() / "deep" / "hives";
    ::setenv("KAVIO_REGISTRY_DIR", folder.c_str(), 1);
    ASSERT_TRUE(RegistryKey::create(Root::CurrentUser, "K")->writeString("Secret", "x"));
    struct stat st {};
    ASSERT_EQ(::stat((folder / "HKEY_CURRENT_USER.hive").c_str(), &st), 0);
    // Owner read and write only, 0600; both created folders get 0700.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(folder.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // No temporary file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 2); // the hive and its lock file
}

TEST_F(RegistryKeyTest, DamagedLinesCostOnlyThemselves) {
    // Bad has a broken escape, one line has no =, Num is not hex and one header lacks its bracket,
    // so the line under it belongs to no key; Fine's %41 reads as "A".
    kavio::test::writeFile(hive("HKEY_CURRENT_USER.hive"), "[K]\nGood=sz:yes\nBad=sz:%G1\nnoequals\n"
                                                           "Num=dword:zz\nAlso=dword:0000002a\n[broken\n"
                                                           "Orphan=sz:x\n[K2]\nFine=sz:%41\n");
    auto key = RegistryKey::open(Root::CurrentUser, "K", Access::ReadWrite);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"Good", "Also"}));
    // dword:0000002a is hex, so it reads as 42.
    EXPECT_EQ(key->readDword("Also"), 42u);
    EXPECT_EQ(RegistryKey::open(Root::CurrentUser, "K2")->readString("Fine"), "A");
    // Writing K rewrites the file, and K2 must survive that.
    ASSERT_TRUE(key->writeString("New", "v"));
    EXPECT_EQ(RegistryKey::open(Root::CurrentUser, "K2")->readString("Fine"), "A");
}

TEST_F(RegistryKeyTest, ConcurrentWritersKeepEveryValue) {
    // 6 children times (25 DWORD names plus 1 string name) gives 156 distinct names.
    constexpr int kChildren = 6;
    constexpr int kWrites = 25;
    ASSERT_TRUE(RegistryKey::create(Root::CurrentUser, "Shared"));
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // _exit in the child skips the exit handlers it shares with the parent and gtest, and its
        // status carries the result.
        if (pid == 0) {
            bool ok = true;
            auto key = RegistryKey::open(Root::CurrentUser, "Shared", Access::ReadWrite);
            ok = ok && key;
            for (int i = 0; ok && i < kWrites; ++i) {
                // Each child writes only its own names and rewrites its string after each DWORD,
                // so a write that drops another process's change shows as a missing name or a
                // wrong value.
                ok = key->writeDword("c" + std::to_string(c) + "v" + std::to_string(i), std::uint32_t(i)) &&
                     key->writeString("c" + std::to_string(c), std::to_string(i));
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto key = RegistryKey::open(Root::CurrentUser, "Shared");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->valueNames().size(), std::size_t(kChildren * (kWrites + 1)));
    for (int c = 0; c < kChildren; ++c) {
        // Each child's last string write is kWrites - 1, that is "24".
        EXPECT_EQ(key->readString("c" + std::to_string(c)), std::to_string(kWrites - 1));
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(key->readDword("c" + std::to_string(c) + "v" + std::to_string(i)), std::uint32_t(i));
    }
}

} // namespace
