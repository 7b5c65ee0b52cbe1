/*
 * Tests the listener's orbi.log output. Mode 0 never creates the file. Modes 1 to 3 write each
 * entry as soon as the call returns, and modes 2 and 3 also put a ctime-style stamp with
 * milliseconds in front. The file is owner-only and is started afresh by each new listener. A
 * symlink in its place is left alone, and a failed open loses only that entry. The fixture fixes
 * the time zone, runs inside a temporary folder and starts a virtual clock, so the stamps and file
 * paths are known in advance.
 */
#include "ContactElement.h"
#include "LogElement.h"
#include "MessageElement.h"
#include "OrbiListener.h"
#include "ServeUntil.h"
#include "StaticResolver.h"
#include "TempDir.h"
#include "VirtualClock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

using kavio::test::readFile;
using kavio::test::TempDir;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

namespace {

// Runs the test inside a fresh folder, as orbi.log lies in the current directory.
using kavio::test::InFolder;

constexpr int64_t kSunDec13 = 1607847526; // Sun Dec 13 08:18:46 2020 UTC
constexpr int64_t kSunDec6 = 1607295909;  // Sun Dec  6 23:05:09 2020 UTC

struct OrbiLog : ::testing::Test {
    // The stamps are built from local time, so forcing UTC here lets the expected strings hold on
    // any machine.
    OrbiLog() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    TempDir dir;
    // Members are built in declaration order, so the temporary folder exists before the test
    // changes into it.
    InFolder in{dir.path()};
    // Starting 7 ms past the whole second gives the ":7" in the expected stamps of the
    // byte-for-byte test.
    std::shared_ptr<win32::VirtualClock> clock =
        std::make_shared<win32::VirtualClock>(system_clock::time_point(seconds(kSunDec13) + milliseconds(7)));
    win32::EventLoop loop{clock, std::make_shared<win32::StaticResolver>()};

    std::string log() const { return readFile(dir.file("orbi.log")); }
    bool exists() const { return std::filesystem::exists(dir.file("orbi.log")); }
};

} // namespace

TEST_F(OrbiLog, ModeZeroNeverCreatesTheFile) {
    COrbiListener listener(nullptr, 0);
    listener.logText("abc");
    listener.logError("x");
    listener.writeLog("raw");
    EXPECT_FALSE(exists());
}

TEST_F(OrbiLog, EntriesAreWrittenByteForByteInEachMode) {
    struct Case {
        int mode;
        std::string expected;
    };
    // The mode 1 text has three entries in order: the logText entry, the logError entry with its "
    // ERROR: " header, and the raw writeLog text, each followed by a blank line.
    const std::string lines = "log>\r\nabc\r\n\r\n\r\n ERROR: \r\n\r\nx\r\n\r\nSocket fault\r\n\r\n";
    // Modes 2 and 3 differ from mode 1 only by one stamp at the very start, so the later error and
    // raw entries get no stamp of their own.
    const Case cases[] = {
        {1, lines},
        {2, "Sun Dec 13 08:18:46:7\tlog>\r\nabc\r\n\r\n\r\n ERROR: \r\n\r\nx\r\n\r\nSocket fault\r\n\r\n"},
        {3, "Sun Dec 13 08:18:46:7\tlog>\r\nabc\r\n\r\n\r\n ERROR: \r\n\r\nx\r\n\r\nSocket fault\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case builds a new listener on the same file, and the expected text holds only this
        // case's entries, so a new listener replaces what the previous case left.
        COrbiListener listener(nullptr, c.mode);
        EXPECT_EQ(listener.getLogMode(), c.mode);
        CContactElement owner(0);
        listener.logText(CLogElement(owner, "abc"));
        CMessageElement error;
        error.setText("x");
        listener.logError(error);
        listener.writeLog("Socket fault");
        // Each entry is in the file as soon as the call returns.
        EXPECT_EQ(log(), c.expected);
    }
}

TEST_F(OrbiLog, TimeStampsFollowCtimeWithMillisecondsWithoutLeadingZeros) {
    COrbiListener listener(nullptr, 2);
    struct Case {
        system_clock::time_point at;
        std::string expected;
    };
    const Case cases[] = {
        {system_clock::time_point(seconds(kSunDec13) + milliseconds(8)), "Sun Dec 13 08:18:46:8\t"},
        {system_clock::time_point(seconds(kSunDec13) + milliseconds(0)), "Sun Dec 13 08:18:46:0\t"},
        {system_clock::time_point(seconds(kSunDec13) + milliseconds(999)), "Sun Dec 13 08:18:46:999\t"},
        {system_clock::time_point(seconds(kSunDec6) + milliseconds(45)), "Sun Dec  6 23:05:09:45\t"},
    };
    for (const Case& c : cases) {
        // The listener reads wall time from this clock, so each case gives an exact stamp.
        // Milliseconds carry no padding (0 gives ":0", 45 gives ":45"), and a one-digit day is
        // space-padded as in ctime.
        clock->setWallTime(c.at);
        std::string stamp;
        listener.timeStamp(stamp);
        EXPECT_EQ(stamp, c.expected);
    }
}

// lstat reports the directory entry itself rather than a link's target, and the mask keeps only
// the permission bits.
static mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 0777;
}

TEST_F(OrbiLog, TheFileIsOwnerOnlyAndANewInitialisationStartsItAfresh) {
    kavio::test::writeFile(dir.file("orbi.log"), "left from an earlier run");
    ::chmod(dir.file("orbi.log").c_str(), 0644);
    {
        COrbiListener listener(nullptr, 1);
        EXPECT_EQ(log(), "left from an earlier run"); // untouched until the first entry
        listener.logText("first");
        // The old file's mode goes with its text.
        EXPECT_EQ(modeOf(dir.file("orbi.log")), 0600u);
    }
    // Once the listener is gone, the file holds only the new entry, and the old text has been
    // dropped.
    EXPECT_EQ(log(), "log>\r\nfirst\r\n\r\n");
    // Removing the file lets the second block check that a newly created file also gets mode 0600.
    std::filesystem::remove(dir.file("orbi.log"));
    {
        COrbiListener listener(nullptr, 1);
        listener.logText("second");
    }
    EXPECT_EQ(modeOf(dir.file("orbi.log")), 0600u);
    EXPECT_EQ(log(), "log>\r\nsecond\r\n\r\n");
}

TEST_F(OrbiLog, ALinkInThePlaceOfTheFileIsNotFollowed) {
    kavio::test::writeFile(dir.file("other.txt"), "someone else's");
    ::chmod(dir.file("other.txt").c_str(), 0644);
    std::filesystem::create_symlink(dir.file("other.txt"), dir.file("orbi.log"));
    COrbiListener listener(nullptr, 1);
    listener.logText("message text");
    // The link's target keeps its text and its 0644 mode, and the link itself is still in place.
    EXPECT_EQ(readFile(dir.file("other.txt")), "someone else's");
    EXPECT_EQ(modeOf(dir.file("other.txt")), 0644u);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("orbi.log")));
}

TEST_F(OrbiLog, AFailedOpenDropsTheEntryAndTheNextOneTriesAgain) {
    // A directory with the log's name makes opening the file fail.
    std::filesystem::create_directory(dir.file("orbi.log")); // a folder in the way
    COrbiListener listener(nullptr, 1);
    listener.logText("lost");
    std::filesystem::remove(dir.file("orbi.log"));
    listener.logText("kept");
    // Only "kept" is present, so the failed entry was dropped and the listener tried to open the
    // file again for the next entry.
    EXPECT_EQ(log(), "log>\r\nkept\r\n\r\n");
}
