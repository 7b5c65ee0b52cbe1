/*
 * Tests how the client folder is found in and written to the registry uninstall entries. The
 * folder comes from an uninstall string that ends in unwise.exe in any letter case, and the keys
 * in UninstallKeys are read in index order. Registering a folder writes the value that finding
 * reads back.
 */
#include "ClientFolderRegistry.h"

#include "RegistryKey.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace ClientFolderRegistry;

// Only '/' counts as a separator. The backslash path keeps its backslashes: the file name is cut
// off and a "/" is added. Values that do not end in unwise.exe give "", as an empty value does.
TEST(ClientFolderRegistry, FolderFromUninstallString) {
    struct Case {
        const char* Value;
        const char* Folder;
    } Cases[] = {
        {"/opt/KAVIO/unwise.exe", "/opt/KAVIO/"},
        {"/opt/KAVIO/UNWISE.EXE", "/opt/KAVIO/"},
        {"C:\\Program Files\\KAVIO\\UNWISE.EXE", "C:\\Program Files\\KAVIO\\/"},
        {"/opt/KAVIO/uninstall", ""},
        {"", ""},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(FolderFromUninstallString(c.Value), c.Folder) << c.Value;
}

// An empty value is passed over, as the fifth case shows with key 2. In the last case, though, the
// non-empty "/cur/setup" at key 0 gives "" rather than falling through to key 2.
TEST(ClientFolderRegistry, KeysAreTriedInOrder) {
    struct Case {
        std::vector<std::pair<int, std::string>> Seeded; // key index, value
        std::string Folder;
    } Cases[] = {
        {{}, ""},
        {{{2, "/Opt/Five/unwise.exe"}}, "/Opt/Five/"},
        {{{1, "/six/unwise.exe"}, {2, "/five/unwise.exe"}}, "/six/"},
        {{{0, "/cur/unwise.exe"}, {1, "/six/unwise.exe"}}, "/cur/"},
        {{{0, ""}, {2, "/five/unwise.exe"}}, "/five/"},
        {{{0, "/cur/setup"}, {2, "/five/unwise.exe"}}, ""},
    };
    for (const auto& c : Cases) {
        // Each case builds its own TempHome, and the expectations assume that keys seeded in one
        // case are not seen in the next.
        kavio::test::TempHome Home;
        for (const auto& [Index, Value] : c.Seeded)
            ASSERT_TRUE(registry::RegistryKey::create(registry::Root::LocalMachine, UninstallKeys[Index])
                            ->writeString(UninstallValue, Value));
        EXPECT_EQ(FindClientFolder(), c.Folder);
    }
}

TEST(ClientFolderRegistry, TheClientRegistersItsFolder) {
    kavio::test::TempHome Home;
    ASSERT_TRUE(RegisterClientFolder(Home.app().folder()));
    auto Key = registry::RegistryKey::open(registry::Root::LocalMachine, UninstallKeys[0]);
    ASSERT_TRUE(Key);
    // The registered value is the folder path without a trailing slash, with "/unwise.exe"
    // appended. Finding it again must then give folder(), the form with the trailing slash.
    EXPECT_EQ(Key->readString(UninstallValue), Home.app().path().string() + "/unwise.exe");
    EXPECT_EQ(FindClientFolder(), Home.app().folder());
}
