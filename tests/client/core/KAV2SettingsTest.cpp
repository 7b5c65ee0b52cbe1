/*
 * Tests TKAV2Settings against its ini file in a temporary home. Most cases walk
 * TKAV2Settings::Keys(). Each key has a section, a key name, a usage (LoadOnly, SaveOnly or
 * LoadAndSave), whether Load applies a rule of its own, its defaults, and a Value variant that
 * reaches the field. The helpers read and write fields through that variant and read the file line
 * by line to compare. Other cases cover flag parsing, network and video rules, skins, sounds, the
 * hashed starting password and the file's mode. The last group counts opens, renames and in-place
 * writes on the file through inotify.
 */
#include "KAV2Settings.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "KAV2PasswordHash.h"
#include "KWIni.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using kavio::test::readFile;
using kavio::test::TempHome;
using kavio::test::writeFile;

// The probe answers whether the given DirectX major meets the minimum asked for: directX(9)(9) is
// true, directX(7)(9) false.
TKAV2Settings::DirectXCheck directX(int major) {
    return [major](int minimum) { return major >= minimum; };
}

using Key = TKAV2SettingKey;

// Labels failures as "Section/Key".
std::string where(const Key& key) {
    return std::string(key.Section) + "/" + key.Key;
}

// changedText needs this because Load keeps only hash records in this key, so free text would not
// round-trip.
bool isStartingPassword(const Key& key) {
    // The one text key with a rule of its own: it keeps only hash records.
    return key.HasLoadRule && std::holds_alternative<Key::TextField>(key.Value);
}

// The field's value as the file writes it.
std::string valueOf(TKAV2Settings& s, const Key& key) {
    // Each alternative is called on s to reach the field. Flags print as "1"/"0", text as is, a
    // Constant as its fixed text, and other numbers in decimal.
    return std::visit(
        [&](auto f) -> std::string {
            using F = decltype(f);
            if constexpr (std::is_same_v<F, Key::BoolField>)
                return f(s) ? "1" : "0";
            else if constexpr (std::is_same_v<F, Key::TextField>)
                return f(s);
            else if constexpr (std::is_same_v<F, Key::Constant>)
                return f.Text;
            else
                return std::to_string(f(s));
        },
        key.Value);
}

// What Save writes for a value never changed.
std::string defaultText(const Key& key) {
    // Text keys use DefaultText; flags and numbers both print DefaultNumber, so a flag defaulting
    // to 1 gives "1".
    if (std::holds_alternative<Key::TextField>(key.Value))
        return key.DefaultText;
    if (auto* constant = std::get_if<Key::Constant>(&key.Value))
        return constant->Text;
    return std::to_string(key.DefaultNumber);
}

// A value other than the default that every rule of Load lets through (the networks get
// passwords, the video keys DirectX 9), and distinct between keys.
std::string changedText(const Key& key) {
    // Flags flip their default. Numbers add 7, e.g. default 20 gives "27".
    if (std::holds_alternative<Key::BoolField>(key.Value))
        return key.DefaultNumber ? "0" : "1";
    if (isStartingPassword(key)) {
        // Made once and kept, so every call returns the same record. The round-trip tests compare
        // against a second call. value_or gives empty text if no record could be made.
        static const std::string record = KAV2PasswordHash::MakeRecord("changed").value_or("");
        return record;
    }
    if (std::holds_alternative<Key::TextField>(key.Value))
        return "changed " + where(key);
    return std::to_string(key.DefaultNumber + 7);
}

// Constant keys are skipped: they have no field to set. Numbers are parsed with stoi and cast to
// the field's own type.
void setText(TKAV2Settings& s, const Key& key, const std::string& text) {
    std::visit(
        [&](auto f) {
            using F = decltype(f);
            if constexpr (std::is_same_v<F, Key::BoolField>)
                f(s) = text == "1";
            else if constexpr (std::is_same_v<F, Key::TextField>)
                f(s) = text;
            else if constexpr (std::is_same_v<F, Key::IntField> || std::is_same_v<F, Key::ByteField>)
                f(s) = static_cast<std::remove_reference_t<decltype(f(s))>>(std::stoi(text));
        },
        key.Value);
}

// The file's values by section and key, read straight from its lines, so that an empty
// value shows as written rather than as missing.
using IniKey = std::pair<std::string, std::string>;

// Strips the CR of CRLF lines. A "[name]" line starts a section, and keys before any section fall
// under "". emplace keeps the first of duplicate keys. "Other=" gives an empty value, not a
// missing one.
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

// "<missing>" cannot be confused with an empty value written to the file.
std::string stored(const std::string& file, const Key& key) {
    auto values = iniLines(file);
    auto it = values.find({key.Section, key.Key});
    return it == values.end() ? "<missing>" : it->second;
}

// Writes the lines "key=value" grouped by section, as a hand-edited file would hold them.
void writeIni(const std::string& file, const std::vector<std::pair<std::string, std::string>>& sectionLines) {
    // Each section's lines must already end in CRLF. An empty list writes an empty file.
    std::string text;
    for (const auto& [section, lines] : sectionLines)
        text += "[" + section + "]\r\n" + lines;
    writeFile(file, text);
}

unsigned fileMode(const std::string& file) {
    struct stat st {};
    // Returns 0 when the file cannot be stat'ed.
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
    // LoadOnly keys must never be written. Keys with a load rule are not compared here, since
    // their stored text is not simply the default.
    for (const Key& key : TKAV2Settings::Keys()) {
        if (key.Usage == Key::Use::LoadOnly)
            EXPECT_EQ(stored(s->IniFile, key), "<missing>") << where(key);
        else if (!key.HasLoadRule)
            EXPECT_EQ(stored(s->IniFile, key), defaultText(key)) << where(key);
    }
}

// Two entries with the same section and key would share one line of the file.
TEST(KAV2Settings, KeysAreNamedOnce) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const Key& key : TKAV2Settings::Keys())
        EXPECT_TRUE(seen.insert({key.Section, key.Key}).second) << where(key);
}

TEST(KAV2Settings, EveryFieldRoundTripsThroughTheFile) {
    TempHome home;
    std::string file;
    {
        TKAV2Settings s(directX(9));
        file = s.IniFile;
        for (const Key& key : TKAV2Settings::Keys())
            setText(s, key, changedText(key));
        s.Save();
        for (const Key& key : TKAV2Settings::Keys())
            EXPECT_EQ(stored(file, key), key.Usage == Key::Use::LoadOnly ? "<missing>" : valueOf(s, key))
                << where(key);
        // Turns off the write the destructor would otherwise do, so the file read below is exactly
        // what Save wrote.
        s.WriteOnFree = false;
    }
    // DirectX 9 is reported so Load's video rule keeps the changed video values.
    TKAV2Settings again(directX(9));
    // Only LoadAndSave keys can come back: SaveOnly ones are not read and LoadOnly ones were never
    // written.
    for (const Key& key : TKAV2Settings::Keys())
        if (key.Usage == Key::Use::LoadAndSave)
            EXPECT_EQ(valueOf(again, key), changedText(key)) << where(key);
}

TEST(KAV2Settings, LoadReadsAHandWrittenFile) {
    TempHome home;
    std::string file = home.app().file("kavio.ini");
    std::map<std::string, std::string> sections;
    // Grouping by section in a map makes each section header appear once in the file.
    for (const Key& key : TKAV2Settings::Keys())
        if (key.Usage != Key::Use::SaveOnly)
            sections[key.Section] += std::string(key.Key) + "=" + changedText(key) + "\r\n";
    writeIni(file, {sections.begin(), sections.end()});
    TKAV2Settings s(directX(9));
    for (const Key& key : TKAV2Settings::Keys())
        if (key.Usage != Key::Use::SaveOnly)
            EXPECT_EQ(valueOf(s, key), changedText(key)) << where(key);

    // Load also works on a live object.
    writeIni(file, {});
    // With an empty file, Load on the existing object returns every rule-free key to its default
    // instead of keeping the earlier values.
    s.Load();
    for (const Key& key : TKAV2Settings::Keys())
        if (key.Usage != Key::Use::SaveOnly && !key.HasLoadRule)
            EXPECT_EQ(valueOf(s, key), defaultText(key)) << where(key);
}

TEST(KAV2Settings, FlagsReadOneAsTrueThreeAsDefaultAndAnythingElseAsFalse) {
    struct Case {
        std::string firstRun, debug;
        bool wantFirstRun, wantDebug;
    };
    // "1" is true for both flags. "3", non-numeric text and an empty value give each flag's
    // default (FirstRun true, Debug false). Other numbers such as 0, 2 and 7 give false.
    const Case cases[] = {
        {"3", "3", true, false},  {"1", "1", true, true},        {"0", "2", false, false},
        {"7", "7", false, false}, {"true", "true", true, false}, {"", "", true, false},
    };
    for (const auto& c : cases) {
        // A fresh home per case, so each case reads only its own file.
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
    // MSN has a name but an empty Other, and AIM has no section at all. Both stay off despite
    // State=1. ICQ, whose Other is set, stays on.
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
    // Built without a probe, the DX9 mode stays off even with no file.
    TKAV2Settings noProbe; // no DirectX on this platform
    EXPECT_FALSE(noProbe.VideoDX9Mode);
}

TEST(KAV2Settings, PanicTypeKeepsEightBits) {
    TempHome home;
    writeIni(home.app().file("kavio.ini"), {{"Obscure", "PanicType=257\r\n"}});
    TKAV2Settings s;
    // Only the low eight bits are kept: 257 is 256 + 1, so 1.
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
    // LoadOnly keys are read into the fields, but Save below leaves the file's values as they were
    // even though the fields changed. The skin is written only when the object is freed.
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
    // The four old password keys are overwritten with "None" by Save, whatever they held.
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
        // No Save is called: the destructor writes both the skin and the nickname.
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
    // An existing folder is taken as given.
    s.SetSkinFolder(app + "mine/");
    EXPECT_EQ(s.SkinFolder, app + "mine/");
    // A missing folder falls back to the app's Skins/ folder while the file names none.
    s.SetSkinFolder(app + "nowhere/");
    EXPECT_EQ(s.SkinFolder, app + "Skins/");
    tlpIni::WriteString(s.IniFile, "Folders", "SkinFolder", app + "other/");
    // Once the file names a skin folder, a missing folder falls back to that one instead.
    s.SetSkinFolder(app + "nowhere/");
    EXPECT_EQ(s.SkinFolder, app + "other/");

    s.SetSkinFolder(app + "mine/");
    s.SkinFile = app + "mine/green/skin.skn"; // a kept file with another extension
    // The kept file's extension is replaced by .ini. Calling GetSkinFile also sets DialogSkinFile,
    // so this order is needed.
    EXPECT_EQ(s.GetSkinFile(), app + "mine/green/skin.ini");
    EXPECT_EQ(s.DialogSkinFile, app + "mine/green/dialog.in1") << "the dialog skin is the skin's own";

    s.SkinFile.clear(); // falls back to the last skin of the file
    tlpIni::WriteString(s.IniFile, "Skins", "LastSkin", app + "mine/green/skin.skn");
    EXPECT_EQ(s.GetSkinFile(), app + "mine/green/skin.ini");

    s.SkinFile = app + "mine/gone/skin.ini"; // missing: the default skin
    // A skin whose folder is missing gives Default/skin.ini under the current skin folder.
    EXPECT_EQ(s.GetSkinFile(), app + "mine/Default/skin.ini");
}

TEST(KAV2Settings, SoundFileOnlyWhenItExists) {
    TempHome home;
    const std::string wav = home.app().file("ring.wav");
    writeFile(wav, "RIFF");
    TKAV2Settings s;
    tlpIni::WriteString(s.IniFile, "Sounds", "CallAppeared", wav);
    tlpIni::WriteString(s.IniFile, "Sounds", "CallEnded", home.app().file("gone.wav"));
    // A bare name is resolved against the client folder. An existing file is returned in full; a
    // missing file or unknown key gives "".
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
        // With no password set, only empty input passes.
        EXPECT_TRUE(s.CheckStartingPW(""));
        EXPECT_FALSE(s.CheckStartingPW("anything"));

        ASSERT_TRUE(s.SetStartingPW("Open Sesame"));
        EXPECT_TRUE(s.HasStartingPW());
        EXPECT_TRUE(s.CheckStartingPW("Open Sesame"));
        EXPECT_FALSE(s.CheckStartingPW("open sesame"));
        EXPECT_FALSE(s.CheckStartingPW(""));
        s.Save();
        firstRecord = tlpIni::ReadString(file, "PWFilters", "StartingPW", "");
        // Save writes the record with 100000 rounds and never the plain text.
        EXPECT_EQ(firstRecord.rfind("pbkdf2-sha256$100000$", 0), 0u) << firstRecord;
        EXPECT_EQ(readFile(file).find("Open Sesame"), std::string::npos);

        ASSERT_TRUE(s.SetStartingPW("Open Sesame"));
        s.Save();
        // Setting the same password again gives a different record, because the salt is new.
        EXPECT_NE(tlpIni::ReadString(file, "PWFilters", "StartingPW", ""), firstRecord) << "fresh salt";
    }
    {
        TKAV2Settings s;
        EXPECT_TRUE(s.HasStartingPW());
        EXPECT_TRUE(s.CheckStartingPW("Open Sesame"));
        // A trailing space is enough to fail.
        EXPECT_FALSE(s.CheckStartingPW("Open Sesame "));
        ASSERT_TRUE(s.SetStartingPW("")); // removes it
        EXPECT_FALSE(s.HasStartingPW());
    }
    // The second object's removal was written when it was freed, so a new load finds no password.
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
        // By the time the checks have run, the file holds a record and no longer the plain text.
        std::string record = tlpIni::ReadString(file, "PWFilters", "StartingPW", "");
        EXPECT_EQ(record.rfind("pbkdf2-sha256$", 0), 0u) << record;
        EXPECT_EQ(readFile(file).find("letmein"), std::string::npos);
        EXPECT_TRUE(s.CheckStartingPW("letmein"));
    }
    EXPECT_EQ(readFile(file).find("letmein"), std::string::npos);
    TKAV2Settings s;
    EXPECT_TRUE(s.CheckStartingPW("letmein"));
    // The stored record's own text, typed as a password, does not match.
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
    // Save narrows an existing file's mode to 0600 as well, not only a newly made file's.
    s.Save();
    EXPECT_EQ(fileMode(file), 0600u);
}

} // namespace

namespace {

// Counts what happens to one file of a folder: opens (every read opens it) and the renames
// onto its name that an atomic replace ends with.
class FileWatch {
public:
    // Watches the folder, not the file, so events carry the file's name and a rename onto that
    // name shows up as IN_MOVED_TO. Non-blocking, so take() drains the queue without waiting.
    FileWatch(const std::string& folder, std::string name) : name_(std::move(name)) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_MOVED_TO | IN_MODIFY);
    }
    ~FileWatch() { ::close(fd_); }

    struct Counts {
        int opens = 0;
        int replaces = 0;
        int writesInPlace = 0;
    };
    // Counts only events queued since the last take, which lets each test phase be measured
    // separately.
    Counts take() {
        Counts c;
        // Aligned so the first event header can be read in place through the cast below.
        alignas(inotify_event) char buf[65536];
        // Reads until read returns 0 or -1; with the non-blocking descriptor an empty queue gives
        // -1 rather than blocking.
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                // Events about the folder itself have no name (len 0) and are skipped.
                if (e->len && name_ == e->name) {
                    c.opens += (e->mask & IN_OPEN) != 0;
                    c.replaces += (e->mask & IN_MOVED_TO) != 0;
                    c.writesInPlace += (e->mask & IN_MODIFY) != 0;
                }
                // Events vary in length: the header plus len bytes of name. A 16-byte name
                // advances sizeof(inotify_event) + 16.
                p += sizeof(inotify_event) + e->len;
            }
        return c;
    }

private:
    int fd_ = -1;
    std::string name_;
};

TEST(KAV2Settings, LoadReadsTheFileOnceAndSaveReplacesItOnce) {
    TempHome home;
    writeIni(home.app().file("kavio.ini"), {{"General", "FirstRun=0\r\n"}, {"Forms", "Left=3\r\n"}});
    TKAV2Settings s;
    // Created after the constructor, so the constructor's own load is not counted.
    FileWatch watch(home.app().folder(), "kavio.ini");
    s.Load();
    FileWatch::Counts load = watch.take();
    EXPECT_EQ(load.opens, 1);
    EXPECT_EQ(load.replaces, 0);

    s.NickName = "Zed";
    s.Save();
    FileWatch::Counts save = watch.take();
    // Save reads the file once, keeping sections it does not own such as Forms/Left. It then
    // renames a new file into place once, with no write into the old one.
    EXPECT_EQ(save.opens, 1) << "the other windows' sections are read to be kept";
    EXPECT_EQ(save.replaces, 1);
    EXPECT_EQ(save.writesInPlace, 0);
    EXPECT_EQ(tlpIni::ReadString(s.IniFile, "Forms", "Left", ""), "3");
}

TEST(KAV2Settings, FreeingReplacesTheFileOnce) {
    TempHome home;
    std::string file;
    auto s = std::make_unique<TKAV2Settings>();
    file = s->IniFile;
    s->SkinFile = "/skins/a.ini";
    FileWatch watch(home.app().folder(), "kavio.ini");
    // Freeing alone replaces the file once, with the skin written into it.
    s.reset();
    EXPECT_EQ(watch.take().replaces, 1);
    EXPECT_EQ(tlpIni::ReadString(file, "Skins", "LastSkin", ""), "/skins/a.ini");
}

} // namespace
