// Linked into every test program. ctest gives each test a folder of its own (KAVIO_TEST_FOLDERS,
// cmake/TestFolders.cmake.in) holding its client, registry, temporary and runtime folders; they
// are made anew here, before the test starts, so a test never finds what an earlier run left, and
// listing the tests (ctest -N) touches nothing. Run by hand without it, nothing is made.
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

const bool ownFoldersMade = [] {
    const char* own = std::getenv("KAVIO_TEST_FOLDERS");
    if (!own || own[0] != '/')
        return false;
    namespace fs = std::filesystem;
    const fs::path folder(own);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder / "tmp", ignored);
    fs::create_directories(folder / "run", ignored);
    // The runtime folder is the user's alone, as a session's is.
    fs::permissions(folder / "run", fs::perms::owner_all, ignored);
    // Made once, for the program ctest started: a program it starts in turn makes nothing anew.
    ::unsetenv("KAVIO_TEST_FOLDERS");
    return true;
}();

} // namespace
