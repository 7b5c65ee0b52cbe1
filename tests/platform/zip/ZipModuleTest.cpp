// The archive module loaded with the first archive: without a usable module every read and write
// fails with a text that says so, no archive appears, and the program logs it once. Clearing
// stale build folders at start needs no module.
#include "ZipModule.h"
#include "ZipReader.h"
#include "ZipWriter.h"

#include "TempDir.h"
#include "UnusableModules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace kzip;
using kavio::test::TempDir;
using kavio::test::UnusableModule;
using kavio::test::UnusableModuleFolder;
using kavio::test::UnusableModules;
using kavio::test::writeFile;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// Each instance gets a module whose file comes from its parameter, inside a folder of its own, and
// keeps it in force for the whole test, so every call below meets the same unusable module.
class WithoutTheArchiveModule : public ::testing::TestWithParam<UnusableModule> {
protected:
    UnusableModuleFolder dir;
    ZipModule module{ZipModuleKind, GetParam().path(dir, ZipModuleFile)};
    ZipModule::InForce inForce{&module};
};

// Three failing calls (write, open, read) must together leave one log line, checked by counting
// newlines in the captured stderr.
TEST_P(WithoutTheArchiveModule, EveryReadAndWriteFailsSayingSoAndItIsLoggedOnce) {
    writeFile(dir.path() / "a.txt", "data");
    const std::string archive = dir.file("out.kvb");

    ::testing::internal::CaptureStderr();
    const ZipResult written = ZipWriter().write(archive, {{"a.txt", dir.file("a.txt")}});
    ZipReader reader;
    const ZipResult opened = reader.open(archive);
    // Read is tried on a default entry after the failed open, so it must fail without any archive
    // to read.
    const ZipResult read = reader.read(
        ZipEntryInfo{}, [](std::string_view) { return true; }, 100);
    const std::string log = ::testing::internal::GetCapturedStderr();

    const auto noModule = StartsWith("The archive support could not be loaded: ");
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.cancelled);
    EXPECT_THAT(written.error, noModule);
    EXPECT_FALSE(opened.ok);
    EXPECT_THAT(opened.error, noModule);
    EXPECT_THAT(reader.entries(), IsEmpty());
    EXPECT_FALSE(read.ok);
    // A failed write must not leave even a partial archive at the target path.
    EXPECT_FALSE(std::filesystem::exists(archive));
    EXPECT_THAT(log, StartsWith("kavio: archive support not loaded, backups cannot be made or restored: "));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

// A module that hands over a table of the next version.
std::string otherVersion(const TempDir&, const std::string&) {
    // Both arguments are ignored: this case always names the same prepared module file.
    return OTHER_VERSION_ZIP_MODULE;
}

// Adds the other-version case to the shared unusable kinds; each case is named by its parameter's
// name.
INSTANTIATE_TEST_SUITE_P(Modules, WithoutTheArchiveModule,
                         ::testing::ValuesIn(UnusableModules({{"OtherVersion", &otherVersion}})),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveModule, ClearingStaleBuildFoldersLoadsNothing) {
    TempDir dir;
    // The module path names a file never created in the folder, so any load would fail and record
    // an error.
    ZipModule missing{ZipModuleKind, dir.file(ZipModuleFile)};
    ZipModule::InForce inForce{&missing};
    std::filesystem::create_directory(dir.path() / ".kvbAbC123");
    writeFile(dir.path() / ".kvbAbC123" / "archive.zip", "partial");

    ::testing::internal::CaptureStderr();
    RemoveStaleBuildFolders(dir.folder());
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".kvbAbC123"));
    EXPECT_THAT(missing.Error(), IsEmpty()) << "never tried";
}

} // namespace
