#include "KAV2Settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KWIni.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using kavio::test::readFile;
using kavio::test::TempHome;
using kavio::test::writeFile;

TKAV2Settings::DirectXCheck directX(int major) {
    return [major](int minimum) { return major >= minimum; };
}

// One stored value: where it lives, what Save writes for the default and for a changed
// value, and how to make and see the change in the object.
struct Field {
    std::string section;
    std::string key;
    std::string defaultText;
    std::string changedText;
    std::function<void(TKAV2Settings&)> change;
    std::function<bool(const TKAV2Settings&)> changed;
};

#define FLAG(section, key, member, def)                                                                      \
    Field {                                                                                                  \
        section, key, (def) ? "1" : "0", (def) ? "0" : "1", [](TKAV2Settings& s) { s.member = !(def); },     \
            [](const TKAV2Settings& s) { return s.member == !(def); }                                        \
    }
#define NUMBER(section, key, member, def, value)                                                             \
    Field {                                                                                                  \
        section, key, #def, #value, [](TKAV2Settings& s) { s.member = value; },                              \
            [](const TKAV2Settings& s) { return s.member == (value); }                                       \
    }
#define TEXT(section, key, member, def, value)                                                               \
    Field {                                                                                                  \
        section, key, def, value, [](TKAV2Settings& s) { s.member = value; },                                \
            [](const TKAV2Settings& s) { return s.member == (value); }                                       \
    }

// Every value that Save writes.
const std::vector<Field>& fields() {
    static const std::vector<Field> table = {
        FLAG("General", "FirstRun", FirstRun, true),
        FLAG("General", "ReuseProfile", ReuseProfile, true),
        FLAG("General", "UseLocalTime", UseLocalTime, false),
        TEXT("UserInfo", "NickName", NickName, "", "Nick"),
        TEXT("UserInfo", "Location", Location, "", "Berlin"),
        TEXT("UserInfo", "Comment", Comment, "", "hello there"),
        TEXT("UserInfo", "Email", Email, "", "me@example.org"),
        TEXT("ICQ", "Name", ICQName, "", "12345"),
        TEXT("ICQ", "Other", ICQPassword, "", "icqpw"),
        TEXT("AIM", "Name", AIMName, "", "aimname"),
        TEXT("AIM", "Other", AIMPassword, "", "aimpw"),
        TEXT("MSN", "Name", MSNName, "", "me@msn.example"),
        TEXT("MSN", "Other", MSNPassword, "", "msnpw"),
        TEXT("Yah", "Name", YahName, "", "yahname"),
        TEXT("Yah", "Other", YahPassword, "", "yahpw"),
        FLAG("UseICQ", "State", UseICQ, false),
        FLAG("UseAIM", "State", UseAIM, false),
        FLAG("UseMSN", "State", UseMSN, false),
        FLAG("UseYah", "State", UseYah, false),
        FLAG("General", "MaskPasswords", MaskPasswords, false),
        TEXT("Fonts", "RemoteName", RemoteFont.Name, "Arial", "Courier New"),
        NUMBER("Fonts", "RemoteSize", RemoteFont.Size, 9, 14),
        NUMBER("Fonts", "RemoteColor", RemoteFont.Color.Value, 0, 255),
        FLAG("Fonts", "RemoteBold", RemoteFont.Bold, false),
        FLAG("Fonts", "RemoteItal", RemoteFont.Italic, false),
        TEXT("Fonts", "LocalName", LocalFont.Name, "Arial", "Verdana"),
        NUMBER("Fonts", "LocalSize", LocalFont.Size, 9, 11),
        NUMBER("Fonts", "LocalColor", LocalFont.Color.Value, 0, 16711680),
        FLAG("Fonts", "LocalBold", LocalFont.Bold, false),
        FLAG("Fonts", "LocalItal", LocalFont.Italic, false),
        FLAG("General", "SaveSentMsgs", SaveSentMsgs, true),
        FLAG("General", "PopupIndicator", PopupIndicator, true),
        FLAG("General", "StartInvisible", StartInvisible, false),
        FLAG("General", "RequiresPalAuth", RequiresPalAuth, false),
        FLAG("CallScreening", "AutoAccept", AutoAccept, false),
        FLAG("CallScreening", "AcceptOther", AcceptOther, false),
        FLAG("CallScreening", "AutoAcceptQM", AutoAcceptQM, true),
        FLAG("CallScreening", "ScreeningPWon", ScreeningPWon, false),
        TEXT("CallScreening", "ScreenPW", ScreenPW, "", "screen"),
        FLAG("CallScreening", "QMAutoRead", QMAutoRead, false),
        FLAG("CallScreening", "QMSAtTop", QMSAtTop, false),
        NUMBER("CallScreening", "MaxSimUsers", MaxSimUsers, 5, 8),
        NUMBER("CallScreening", "MaxPrivChat", MaxPrivChat, 1, 4),
        NUMBER("CallScreening", "CallTimeOut", CallTimeOut, 30, 45),
        NUMBER("Modem", "ConnectionType", ConnectionType, 0, 3),
        NUMBER("Modem", "KbpsSend", KbpsSend, 20, 300),
        NUMBER("Modem", "KbpsRcv", KbpsRcv, 30, 400),
        FLAG("PWFilters", "AdultRating", AdultRating, true),
        FLAG("PWFilters", "ReqPWForFilter", ReqPWForFilter, false),
        FLAG("Video", "NoVideo", NoVideo, false),
        TEXT("Video", "DriverName", DriverName, "", "USB Camera"),
        NUMBER("Video", "DriverIndex", DriverIndex, 0, 3),
        FLAG("Video", "VideoDX9Mode", VideoDX9Mode, false),
        FLAG("Audio", "Disable", AudioDisable, false),
        NUMBER("Audio", "Level", AudioLevel, 15, 7),
        NUMBER("Audio", "Delay", AudioDelay, 2, 5),
        FLAG("Audio", "PlaySounds", PlaySounds, true),
        FLAG("Obscure", "TooFast", TooFast, false),
        FLAG("Obscure", "ShowAllFrames", ShowAllFrames, true),
        FLAG("Obscure", "UseOldPalUDPPorts", UseOldPalUDPPorts, false),
        NUMBER("Obscure", "PanicType", PanicType, 2, 1),
        FLAG("Startup", "ShowDirectory", ShowDirectory, true),
        FLAG("PublicChat", "NoConMsg", NoConMsg, false),
        FLAG("PublicChat", "NoDisMsg", NoDisMsg, false),
        FLAG("Preferences", "ReShowDirectory", ReShowDirectory, true),
        FLAG("General", "Debug", Debug, false),
        FLAG("General", "NoForward", NoForward, true),
        FLAG("Colors", "UseAdvancedColors", UseAdvancedColors, true),
        FLAG("Colors", "UseStandardColors", UseStandardColors, false),
        FLAG("Colors", "UseCustomColors", UseCustomColors, false),
        NUMBER("Colors", "Text", TextColor.Value, -2147483640, 65280),
        NUMBER("Colors", "Background", BackgroundColor.Value, -2147483643, 16777215),
        FLAG("DirFiltering", "OnlyCams", OnlyCams, false),
        FLAG("DirFiltering", "OnlyProfiles", OnlyProfiles, false),
    };
    return table;
}

#undef FLAG
#undef NUMBER
#undef TEXT

// The file's values by section and key, read straight from its lines, so that an empty
// value shows as written rather than as missing.
using IniKey = std::pair<std::string, std::string>;

std::map<IniKey, std::string> iniLines(const std::string& file) {
    std::map<IniKey, std::string> values;
    std::istringstream in(readFile(file));
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        else if (auto eq = line.find('='); eq != std::string::npos)
            values.emplace(std::pair{section, line.substr(0, eq)}, line.substr(eq + 1));
    }
    return values;
}

std::string stored(const TKAV2Settings& s, const Field& f) {
    auto values = iniLines(s.IniFile);
    auto it = values.find({f.section, f.key});
    return it == values.end() ? "<missing>" : it->second;
}

// Writes the lines "key=value" grouped by section, as a hand-edited file would hold them.
void writeIni(const std::string& file, const std::vector<std::pair<std::string, std::string>>& sectionLines) {
    std::string text;
    for (const auto& [section, lines] : sectionLines)
        text += "[" + section + "]\r\n" + lines;
    writeFile(file, text);
}

unsigned fileMode(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(KAV2Settings, MissingFileGivesDefaultsAndSaveWritesThem) {
    TempHome home;
    auto s = std::make_unique<TKAV2Settings>();
    EXPECT_EQ(s->AppFolder, home.app().folder());
    EXPECT_EQ(s->IniFile, home.app().file("kavio.ini"));
    EXPECT_EQ(s->GetFullTitle(), "KAVIO 7.6");
    EXPECT_TRUE(s->FirstRun);
    EXPECT_EQ(s->KbpsSend, 20);
    EXPECT_EQ(s->KbpsRcv, 30);
    EXPECT_TRUE(s->AdultRating);
    EXPECT_EQ(s->MaxSimUsers, 5);
    EXPECT_EQ(s->CallTimeOut, 30);
    EXPECT_EQ(s->DriverIndex, 0);
    EXPECT_FALSE(s->VideoDX9Mode);
    EXPECT_FALSE(s->HasStartingPW());
    EXPECT_EQ(s->SkinFolder, home.app().folder() + "Skins/");
    EXPECT_FALSE(fs::exists(s->IniFile)) << "reading alone creates no file";

    s->Save();
    for (const auto& f : fields())
        EXPECT_EQ(stored(*s, f), f.defaultText) << f.section << "/" << f.key;
    auto written = iniLines(s->IniFile);
    EXPECT_EQ(written[IniKey("PWFilters", "StartingPW")], "");
}

TEST(KAV2Settings, EveryFieldRoundTripsThroughTheFile) {
    TempHome home;
    {
        TKAV2Settings s(directX(9));
        for (const auto& f : fields())
            f.change(s);
        s.Save();
        for (const auto& f : fields())
            EXPECT_EQ(stored(s, f), f.changedText) << f.section << "/" << f.key;
    }
    TKAV2Settings again(directX(9));
    for (const auto& f : fields())
        EXPECT_TRUE(f.changed(again)) << f.section << "/" << f.key;

    // Load also works on a live object.
    for (const auto& f : fields())
        tlpIni::WriteString(again.IniFile, f.section, f.key, f.defaultText);
    again.Load();
    for (const auto& f : fields())
        EXPECT_FALSE(f.changed(again)) << f.section << "/" << f.key;
}

TEST(KAV2Settings, LoadReadsAHandWrittenFile) {
    TempHome home;
    std::string file = home.app().file("kavio.ini");
    std::map<std::string, std::string> sections;
    for (const auto& f : fields())
        sections[f.section] += f.key + "=" + f.changedText + "\r\n";
    writeIni(file, {sections.begin(), sections.end()});
    TKAV2Settings s(directX(9));
    for (const auto& f : fields())
        EXPECT_TRUE(f.changed(s)) << f.section << "/" << f.key;
}

TEST(KAV2Settings, FlagsReadOneAsTrueThreeAsDefaultAndAnythingElseAsFalse) {
    struct Case {
        std::string firstRun, debug;
        bool wantFirstRun, wantDebug;
    };
    const Case cases[] = {
        {"3", "3", true, false},  {"1", "1", true, true},        {"0", "2", false, false},
        {"7", "7", false, false}, {"true", "true", true, false}, {"", "", true, false},
    };
    for (const auto& c : cases) {
        TempHome home;
        writeIni(home.app().file("kavio.ini"),
                 {{"General", "FirstRun=" + c.firstRun + "\r\nDebug=" + c.debug + "\r\n"}});
        TKAV2Settings s;
        EXPECT_EQ(s.FirstRun, c.wantFirstRun) << "FirstRun=" << c.firstRun;
        EXPECT_EQ(s.Debug, c.wantDebug) << "Debug=" << c.debug;
    }
}

TEST(KAV2Settings, NetworkWithoutPasswordIsNotUsed) {
    TempHome home;
    writeIni(home.app().file("kavio.ini"), {{"MSN", "Name=me\r\nOther=\r\n"},
                                            {"UseMSN", "State=1\r\n"},
                                            {"ICQ", "Name=1\r\nOther=pw\r\n"},
                                            {"UseICQ", "State=1\r\n"},
                                            {"UseAIM", "State=1\r\n"}});
    TKAV2Settings s;
    EXPECT_FALSE(s.UseMSN);
    EXPECT_FALSE(s.UseAIM);
    EXPECT_TRUE(s.UseICQ);
}

TEST(KAV2Settings, VideoModeFollowsTheSavedIndexAndDirectX) {
    struct Case {
        std::string lines;
        int directXMajor;
        int wantIndex;
        bool wantDX9;
    };
    const Case cases[] = {
        {"DriverIndex=-1\r\n", 9, 0, true},                   // nothing saved: DirectX decides
        {"", 9, 0, true},                                     // key missing is the same
        {"DriverIndex=-1\r\n", 7, 0, false},                  // DirectX too old
        {"DriverIndex=2\r\n", 9, 2, false},                   // a saved index defaults to VFW
        {"DriverIndex=2\r\nVideoDX9Mode=1\r\n", 9, 2, true},  // kept as saved
        {"DriverIndex=2\r\nVideoDX9Mode=1\r\n", 0, 0, false}, // DirectX gone: back to the first driver
        {"DriverIndex=-1\r\nVideoDX9Mode=0\r\n", 9, 0, false},
    };
    for (const auto& c : cases) {
        TempHome home;
        writeIni(home.app().file("kavio.ini"), {{"Video", c.lines}});
        TKAV2Settings s(directX(c.directXMajor));
        EXPECT_EQ(s.DriverIndex, c.wantIndex) << c.lines << " DirectX " << c.directXMajor;
        EXPECT_EQ(s.VideoDX9Mode, c.wantDX9) << c.lines << " DirectX " << c.directXMajor;
    }
    TempHome home;
    TKAV2Settings noProbe; // no DirectX on this platform
    EXPECT_FALSE(noProbe.VideoDX9Mode);
}

TEST(KAV2Settings, PanicTypeKeepsEightBits) {
    TempHome home;
    writeIni(home.app().file("kavio.ini"), {{"Obscure", "PanicType=257\r\n"}});
    TKAV2Settings s;
    EXPECT_EQ(s.PanicType, 1);
}

TEST(KAV2Settings, ReadOnlyKeysAreReadButNotWrittenAndOldPasswordKeysAreBlanked) {
    TempHome home;
    std::string file = home.app().file("kavio.ini");
    writeIni(file, {{"CallScreening", "NoNagMC=1\r\nScreening=secret1\r\nScreeningPW=secret2\r\n"},
                    {"Obscure", "BadCams=1\r\n"},
                    {"PWFilters", "Starting=secret3\r\nPassword=secret4\r\n"},
                    {"Skins", "LastSkin=/x/a.ini\r\n"},
                    {"Folders", "SkinFolder=/x/\r\n"},
                    {"Sounds", "CallAppeared=/x/ring.wav\r\n"}});
    TKAV2Settings s;
    EXPECT_TRUE(s.NoNagMC);
    EXPECT_TRUE(s.BadCams);
    EXPECT_EQ(s.SkinFile, "/x/a.ini");
    EXPECT_EQ(s.SkinFolder, "/x/");
    s.NoNagMC = false;
    s.BadCams = false;
    s.SkinFile = "/y/b.ini";
    s.SkinFolder = "/y/";
    s.Save();
    EXPECT_EQ(tlpIni::ReadString(file, "CallScreening", "NoNagMC", ""), "1");
    EXPECT_EQ(tlpIni::ReadString(file, "Obscure", "BadCams", ""), "1");
    EXPECT_EQ(tlpIni::ReadString(file, "Skins", "LastSkin", ""), "/x/a.ini");
    EXPECT_EQ(tlpIni::ReadString(file, "Folders", "SkinFolder", ""), "/x/");
    EXPECT_EQ(tlpIni::ReadString(file, "Sounds", "CallAppeared", ""), "/x/ring.wav");
    for (auto [section, key] : {std::pair{"CallScreening", "Screening"},
                                {"CallScreening", "ScreeningPW"},
                                {"PWFilters", "Starting"},
                                {"PWFilters", "Password"}})
        EXPECT_EQ(tlpIni::ReadString(file, section, key, ""), "None") << section << "/" << key;
}

TEST(KAV2Settings, FreeingWritesTheSkinAndEverySetting) {
    TempHome home;
    std::string file;
    {
        TKAV2Settings s;
        file = s.IniFile;
        s.SkinFile = "/skins/blue/skin.ini";
        s.NickName = "Zed";
    }
    EXPECT_EQ(tlpIni::ReadString(file, "Skins", "LastSkin", ""), "/skins/blue/skin.ini");
    EXPECT_EQ(tlpIni::ReadString(file, "UserInfo", "NickName", ""), "Zed");
}

TEST(KAV2Settings, SkinFolderAndSkinFile) {
    TempHome home;
    const std::string app = home.app().folder();
    fs::create_directories(app + "mine/green");
    fs::create_directories(app + "other");
    writeFile(app + "mine/green/skin.skn", "x");

    TKAV2Settings s;
    s.SetSkinFolder(app + "mine/");
    EXPECT_EQ(s.SkinFolder, app + "mine/");
    s.SetSkinFolder(app + "nowhere/");
    EXPECT_EQ(s.SkinFolder, app + "Skins/");
    tlpIni::WriteString(s.IniFile, "Folders", "SkinFolder", app + "other/");
    s.SetSkinFolder(app + "nowhere/");
    EXPECT_EQ(s.SkinFolder, app + "other/");

    s.SetSkinFolder(app + "mine/");
    s.SkinFile = app + "mine/green/skin.skn"; // a kept file with another extension
    EXPECT_EQ(s.GetSkinFile(), app + "mine/green/skin.ini");
    EXPECT_EQ(s.DialogSkinFile, app + "mine/green/dialog.in1") << "the dialog skin is the skin's own";

    s.SkinFile.clear(); // falls back to the last skin of the file
    tlpIni::WriteString(s.IniFile, "Skins", "LastSkin", app + "mine/green/skin.skn");
    EXPECT_EQ(s.GetSkinFile(), app + "mine/green/skin.ini");

    s.SkinFile = app + "mine/gone/skin.ini"; // missing: the default skin
    EXPECT_EQ(s.GetSkinFile(), app + "mine/Default/skin.ini");
}

TEST(KAV2Settings, SoundFileOnlyWhenItExists) {
    TempHome home;
    const std::string wav = home.app().file("ring.wav");
    writeFile(wav, "RIFF");
    TKAV2Settings s;
    tlpIni::WriteString(s.IniFile, "Sounds", "CallAppeared", wav);
    tlpIni::WriteString(s.IniFile, "Sounds", "CallEnded", home.app().file("gone.wav"));
    tlpIni::WriteString(s.IniFile, "Sounds", "QMAppeared", "ring.wav"); // relative to the client folder
    tlpIni::WriteString(s.IniFile, "Sounds", "RoomEnter", "gone.wav");
    EXPECT_EQ(s.GetSoundFile("CallAppeared"), wav);
    EXPECT_EQ(s.GetSoundFile("QMAppeared"), wav);
    EXPECT_EQ(s.GetSoundFile("CallEnded"), "");
    EXPECT_EQ(s.GetSoundFile("RoomEnter"), "");
    EXPECT_EQ(s.GetSoundFile("Unknown"), "");
}

TEST(KAV2Settings, StartingPasswordIsCheckedAgainstASaltedHash) {
    TempHome home;
    std::string file;
    std::string firstRecord;
    {
        TKAV2Settings s;
        file = s.IniFile;
        EXPECT_FALSE(s.HasStartingPW());
        EXPECT_TRUE(s.CheckStartingPW(""));
        EXPECT_FALSE(s.CheckStartingPW("anything"));

        ASSERT_TRUE(s.SetStartingPW("Open Sesame"));
        EXPECT_TRUE(s.HasStartingPW());
        EXPECT_TRUE(s.CheckStartingPW("Open Sesame"));
        EXPECT_FALSE(s.CheckStartingPW("open sesame"));
        EXPECT_FALSE(s.CheckStartingPW(""));
        s.Save();
        firstRecord = tlpIni::ReadString(file, "PWFilters", "StartingPW", "");
        EXPECT_EQ(firstRecord.rfind("pbkdf2-sha256$100000$", 0), 0u) << firstRecord;
        EXPECT_EQ(readFile(file).find("Open Sesame"), std::string::npos);

        ASSERT_TRUE(s.SetStartingPW("Open Sesame"));
        s.Save();
        EXPECT_NE(tlpIni::ReadString(file, "PWFilters", "StartingPW", ""), firstRecord) << "fresh salt";
    }
    {
        TKAV2Settings s;
        EXPECT_TRUE(s.HasStartingPW());
        EXPECT_TRUE(s.CheckStartingPW("Open Sesame"));
        EXPECT_FALSE(s.CheckStartingPW("Open Sesame "));
        ASSERT_TRUE(s.SetStartingPW("")); // removes it
        EXPECT_FALSE(s.HasStartingPW());
    }
    TKAV2Settings s;
    EXPECT_FALSE(s.HasStartingPW());
    EXPECT_TRUE(s.CheckStartingPW(""));
}

TEST(KAV2Settings, PlainStartingPasswordOfAnOlderFileBecomesAHash) {
    TempHome home;
    std::string file = home.app().file("kavio.ini");
    writeIni(file, {{"PWFilters", "StartingPW=letmein\r\n"}});
    {
        TKAV2Settings s;
        EXPECT_TRUE(s.HasStartingPW());
        EXPECT_FALSE(s.CheckStartingPW("wrong"));
        EXPECT_TRUE(s.CheckStartingPW("letmein"));
        std::string record = tlpIni::ReadString(file, "PWFilters", "StartingPW", "");
        EXPECT_EQ(record.rfind("pbkdf2-sha256$", 0), 0u) << record;
        EXPECT_EQ(readFile(file).find("letmein"), std::string::npos);
        EXPECT_TRUE(s.CheckStartingPW("letmein"));
    }
    EXPECT_EQ(readFile(file).find("letmein"), std::string::npos);
    TKAV2Settings s;
    EXPECT_TRUE(s.CheckStartingPW("letmein"));
    EXPECT_FALSE(s.CheckStartingPW("pbkdf2-sha256"));
}

TEST(KAV2Settings, FileIsForItsOwnerOnly) {
    TempHome home;
    {
        TKAV2Settings s;
        s.Save();
        EXPECT_EQ(fileMode(s.IniFile), 0600u);
    }
    std::string file = home.app().file("kavio.ini");
    ASSERT_EQ(::chmod(file.c_str(), 0754), 0);
    TKAV2Settings s;
    s.Save();
    EXPECT_EQ(fileMode(file), 0600u);
}

} // namespace
