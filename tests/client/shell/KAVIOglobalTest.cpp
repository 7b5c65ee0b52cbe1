/*
 * Checks the KAVIOglobal helpers. It splits pipe-separated text into a line list and reads the
 * DirectX version from the registry, comparing its second part. It shows skinned message boxes
 * whose answers are queued in a vcl::ScriptedDialogs, and it spot-checks the fixed emoticon table
 * and privacy text. Tests that touch the registry or settings run under a TempHome, and the one
 * that creates the global Settings resets it before returning.
 */
#include "KAVIOglobal.h"
#include "DialogService.h"
#include "KAV2Settings.h"
#include "RegistryKey.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::IsEmpty;

using kavio::test::TempHome;

namespace {

using Lines = std::vector<std::string>;

TEST(KAVIOglobalTest, SetPipeTextSplitsAtEveryPipe) {
    const struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"a||b", {"a", "", "b"}},
        {"Nick|Town|Hello", {"Nick", "Town", "Hello"}},
        {"a|", {"a"}}, // a break at the very end starts no line
        {"|a", {"", "a"}},
        {"", {}},
        {"one\r\ntwo|three", {"one", "two", "three"}},
    };
    // SetPipeText replaces the list's contents: a pipe and a CRLF each end a line, a break at the
    // very end adds no empty line, and an empty text leaves the list empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The stale entry proves the old contents are dropped rather than appended to.
        Lines list{"left over"};
        KAVIOglobal::SetPipeText(list, c.text);
        EXPECT_EQ(list, c.lines);
    }
}

TEST(KAVIOglobalTest, DirectXVersionAtLeastReadsTheSecondPart) {
    TempHome home;
    EXPECT_EQ(KAVIOglobal::GetDirectXVersion(), "");
    // With no DirectX key, the version reads as "" and even a minimum of 0 fails.
    EXPECT_FALSE(KAVIOglobal::DirectXVersionAtLeast(0)) << "no key: every minimum fails";

    // The key now exists but has no Version value yet, which still fails every minimum.
    auto key = registry::RegistryKey::create(registry::Root::LocalMachine, "Software\\Microsoft\\DirectX");
    ASSERT_TRUE(key);
    EXPECT_FALSE(KAVIOglobal::DirectXVersionAtLeast(0)) << "no value: every minimum fails";

    // The comparison uses the second dot-separated part. "4.08.01.0881" gives 8, so a minimum of 8
    // passes and 9 fails. "4.09" gives 9. "4" has no second part, "4.x9.00" has a non-numeric one
    // and "4..00" an empty one, so these fail even for 0.
    const struct {
        const char* version;
        int minimum;
        bool atLeast;
    } cases[] = {
        {"4.08.01.0881", 8, true}, {"4.08.01.0881", 9, false}, {"4.09.00.0904", 9, true}, {"4.09", 9, true},
        {"4", 0, false},           {"4.x9.00", 0, false},      {"4..00", 0, false},       {"", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " >= " + std::to_string(c.minimum));
        // The same value is overwritten each round, so each case sees only its own version string.
        ASSERT_TRUE(key->writeString("Version", c.version));
        EXPECT_EQ(KAVIOglobal::GetDirectXVersion(), c.version);
        EXPECT_EQ(KAVIOglobal::DirectXVersionAtLeast(c.minimum), c.atLeast);
    }
}

TEST(KAVIOglobalTest, SkinMessageBoxPromptReturnsTheCheckStateWhicheverButton) {
    TempHome home;
    Settings = std::make_unique<TKAV2Settings>();
    Settings->DialogSkinFile = "/skins/dialog1.in1";
    vcl::ScriptedDialogs dialogs;
    const struct {
        int button;
        bool checked;
    } answers[] = {{vcl::mrOk, true}, {vcl::mrCancel, true}, {vcl::mrYes, false}, {vcl::mrNo, true}};
    // Answers are queued in order and consumed one per call. Cancel with the box checked still
    // returns true: the result is the check state, not the button.
    for (const auto& a : answers)
        dialogs.answerMessageBox(a.button, a.checked);
    for (const auto& a : answers)
        EXPECT_EQ(KAVIOglobal::SkinMessageBoxPrompt("Please Note", "Offline pals", vcl::mbOK | vcl::mbCancel,
                                                    KAVIOglobal::piInformation),
                  a.checked);

    ASSERT_EQ(dialogs.messageBoxes().size(), 4u);
    // The first request shows what the prompt passes: the fixed checkbox text, unchecked at first,
    // the skin file, and piInformation mapped to the Information icon.
    const vcl::MessageBoxRequest& shown = dialogs.messageBoxes().front();
    EXPECT_EQ(shown.caption, "Please Note");
    EXPECT_EQ(shown.text, "Offline pals");
    EXPECT_EQ(shown.checkBoxText, "Don't Show me this again");
    EXPECT_FALSE(shown.checked);
    EXPECT_EQ(shown.skinFile, "/skins/dialog1.in1");
    EXPECT_EQ(shown.icon, vcl::MsgIcon::Information);
    EXPECT_EQ(shown.buttons, unsigned{vcl::mbOK | vcl::mbCancel});
    // All four queued answers were taken, one by each call.
    EXPECT_THAT(dialogs.unanswered(), IsEmpty());
    Settings.reset();
}

// SkinMessageBox ignores its caption, appends a newline to the text, maps mtConfirmation to the
// Question icon, returns the button chosen, and shows no checkbox.
TEST(KAVIOglobalTest, SkinMessageBoxShowsTheTextAndReturnsTheButton) {
    vcl::ScriptedDialogs dialogs;
    dialogs.answerMessageBox(vcl::mrNo);
    EXPECT_EQ(KAVIOglobal::SkinMessageBox("Ignored caption", "Delete it?", vcl::mbYes | vcl::mbNo,
                                          KAVIOglobal::mtConfirmation),
              vcl::mrNo);
    ASSERT_EQ(dialogs.messageBoxes().size(), 1u);
    const vcl::MessageBoxRequest& shown = dialogs.messageBoxes().front();
    EXPECT_EQ(shown.text, "Delete it?\n");
    EXPECT_EQ(shown.icon, vcl::MsgIcon::Question);
    EXPECT_EQ(shown.buttons, unsigned{vcl::mbYes | vcl::mbNo});
    EXPECT_THAT(shown.checkBoxText, IsEmpty());
}

// Indices 0, 16 and 29 spot-check the table; entry 16 holds a backslash, written escaped.
TEST(KAVIOglobalTest, EmoticonTableAndPrivacyNote) {
    EXPECT_STREQ(KAVIOglobal::EmoticonCodes[0], ":-)");
    EXPECT_STREQ(KAVIOglobal::EmoticonCodes[16], ":-\\");
    EXPECT_STREQ(KAVIOglobal::EmoticonCodes[29], "(?)");
    EXPECT_EQ(KAVIOglobal::GetPrivacyText(),
              "KAVIO Inc. PRIVACY POLICY: All information entered here is optional.  KAVIO Inc. never makes "
              "its mailing list available to third parties. Only your Nickname, Location, and Comment are "
              "displayed in the public directory. In order to send video email from KAVIO, you must enter a "
              "valid email address.");
}

} // namespace
