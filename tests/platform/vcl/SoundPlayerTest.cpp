/*
 * Tests the sound output. A vcl::RecordingSoundPlayer takes over vcl::sounds() while it exists and
 * records each played path. After it is gone, vcl::sounds() plays silently. vcl::QtSoundPlayer
 * must never stay busy after a missing file, a directory or a file that is not a valid wave. Built
 * with a module path that cannot be loaded, it stays silent and writes a single log line, at the
 * first sound that exists.
 */
#include "SoundPlayer.h"
#include "QtSoundPlayer.h"
#include "RecordingSoundPlayer.h"

#include "QtTestEnvironment.h"
#include "TempDir.h"

#include <QApplication>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

TEST(SoundPlayerTest, TheRecordingPlayerServesWhileItLives) {
    {
        vcl::RecordingSoundPlayer player;
        vcl::sounds().play("/x/ring.wav");
        EXPECT_THAT(player.played, ElementsAre("/x/ring.wav"));
    }
    vcl::sounds().play("/x/ring.wav"); // the silent stand-in again
}

TEST(SoundPlayerTest, AMissingOrBadFilePlaysNothingAndBlocksNothing) {
    kavio::test::TempDir dir;
    kavio::test::writeFile(dir.path() / "bad.wav", "not a wave");
    vcl::QtSoundPlayer player;
    // Neither a missing path nor a directory may leave the player busy.
    player.play(dir.file("gone.wav"));
    EXPECT_FALSE(player.busy());
    player.play(dir.folder());
    EXPECT_FALSE(player.busy());
    player.play(dir.file("bad.wav"));
    // A bad file ends as an error, or plays nothing on a machine without a sound device.
    QApplication::processEvents();
    // Waits up to 50 rounds of 20 ms for playback of the bad file to end.
    for (int i = 0; i < 50 && player.busy(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(player.busy());
}

TEST(SoundPlayerTest, WithoutTheModuleSoundsAreSilentAndItIsLoggedOnceAtTheFirstSound) {
    kavio::test::TempDir dir;
    kavio::test::writeFile(dir.path() / "ring.wav", "RIFF");
    // The module path points into an empty temp directory, so loading it fails.
    vcl::QtSoundPlayer player(dir.file("libkavio_sound.so"));

    ::testing::internal::CaptureStderr();
    // A missing file may not trigger the load, so nothing is logged yet.
    player.play(dir.file("gone.wav"));
    const std::string beforeAnySound = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    player.play(dir.file("ring.wav"));
    player.play(dir.file("ring.wav"));
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_THAT(beforeAnySound, IsEmpty());
    EXPECT_FALSE(player.busy());
    EXPECT_THAT(log, StartsWith("kavio: sound player not loaded, sounds are silent: "));
    // Two plays of an existing file still produce only one log line.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

} // namespace
