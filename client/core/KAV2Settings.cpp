/*
 * Holds the client's settings and moves them between the fields and kavio.ini through one table of
 * keys. Keys lists each key with its field accessor, default and use. Load reads every key except
 * the save-only ones and then applies the rules of the keys marked with one. save writes every key
 * except the load-only ones as a set of changes laid over the file. KeyOf finds a key by the
 * accessor it holds, so those rules reach a section and key without naming them again. A start-up
 * password found in the clear is hashed and written at once, and startingPWPlain_ keeps it as it
 * was while no hash can be made.
 */
#include "KAV2Settings.h"

#include <filesystem>
#include <system_error>

#include "AtomicFile.h"
#include "KAV2PasswordHash.h"
#include "KWFiles.h"
#include "KWIni.h"
#include "KWIniFile.h"
#include "UnsavedFiles.h"
#include "dwyco.h"

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

std::unique_ptr<TKAV2Settings> Settings;

namespace {

namespace fs = std::filesystem;

// The fallback skin lies in this subfolder of the skin folder, as "<SkinFolder>Default/skin".
constexpr const char* DefaultSkinSubfolder = "Default";
constexpr const char* DialogSkinFileName = "dialog.in1";
// Read at Load and by SetSkinFolder, never saved; its default depends on the folder.
constexpr const char* SkinFolderSection = "Folders";
constexpr const char* SkinFolderKey = "SkinFolder";

// An empty name is refused before the file system is asked, and the error code makes a failed
// check read as absent instead of throwing.
bool fileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(name, ec);
}

bool folderExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_directory(name, ec);
}

using Key = TKAV2SettingKey;
using Use = Key::Use;

// Each member gives its own plain function, so an accessor fits a key as a function pointer, and
// KeyOf can find a key by comparing those pointers.
template <auto Member>
auto& field(TKAV2Settings& s) {
    return s.*Member;
}

// For a member of a member: part<&S::RemoteFont, &TKAV2Font::Size> returns s.RemoteFont.Size.
template <auto Outer, auto Inner>
auto& part(TKAV2Settings& s) {
    return (s.*Outer).*Inner;
}

// The boolean default is kept as the number 1 or 0 in DefaultNumber.
Key flag(const char* section, const char* key, Key::BoolField f, bool Default, Use use = Use::LoadAndSave) {
    return {section, key, f, Default ? 1 : 0, "", use};
}

Key number(const char* section, const char* key, Key::IntField f, int32_t Default,
           Use use = Use::LoadAndSave) {
    return {section, key, f, Default, "", use};
}

Key text(const char* section, const char* key, Key::TextField f, const char* Default = "",
         Use use = Use::LoadAndSave) {
    return {section, key, f, 0, Default, use};
}

// Keys of older versions that may have held passwords: Save overwrites them with a placeholder.
Key placeholder(const char* section, const char* key) {
    // Load skips SaveOnly keys, so readKey needs no branch for a Constant.
    return {section, key, Key::Constant{"None"}, 0, "", Use::SaveOnly};
}

Key withLoadRule(Key key) {
    key.HasLoadRule = true;
    return key;
}

// Each accessor type reads with its own typed call, and a byte key keeps only the low eight bits
// of the integer read, so 258 becomes 2.
void readKey(const TKWIniFile& ini, const Key& key, TKAV2Settings& s) {
    std::visit(
        [&](auto f) {
            using F = decltype(f);
            if constexpr (std::is_same_v<F, Key::BoolField>)
                f(s) = ini.ReadBool(key.Section, key.Key, key.DefaultNumber != 0);
            else if constexpr (std::is_same_v<F, Key::IntField>)
                f(s) = ini.ReadInteger(key.Section, key.Key, key.DefaultNumber);
            else if constexpr (std::is_same_v<F, Key::ByteField>)
                f(s) = static_cast<uint8_t>(ini.ReadInteger(key.Section, key.Key, key.DefaultNumber));
            else if constexpr (std::is_same_v<F, Key::TextField>)
                f(s) = ini.ReadString(key.Section, key.Key, key.DefaultText);
        },
        key.Value);
}

// A byte field is written as an integer, and a Constant writes its fixed text, "None" for the
// placeholders.
void writeKey(TKWIniFile& ini, const Key& key, TKAV2Settings& s) {
    std::visit(
        [&](auto f) {
            using F = decltype(f);
            if constexpr (std::is_same_v<F, Key::BoolField>)
                ini.WriteBool(key.Section, key.Key, f(s));
            else if constexpr (std::is_same_v<F, Key::IntField>)
                ini.WriteInteger(key.Section, key.Key, f(s));
            else if constexpr (std::is_same_v<F, Key::ByteField>)
                ini.WriteInteger(key.Section, key.Key, f(s));
            else if constexpr (std::is_same_v<F, Key::TextField>)
                ini.WriteString(key.Section, key.Key, f(s));
            else
                ini.WriteString(key.Section, key.Key, f.Text);
        },
        key.Value);
}

} // namespace

// AppFolder and IniFile are set first because SetSkinFolder and Load both read the file they name.
TKAV2Settings::TKAV2Settings(DirectXCheck directXVersionAtLeast)
    : directXAtLeast_(std::move(directXVersionAtLeast)) {
    AppFolder = GetAppFolder();
    IniFile = AppFolder + "kavio.ini";
    AppTitle = "KAVIO";
    ProductName = "KAVIO";
    Version = "7.6";
    AboutNotice = "Copyright (C) KAVIO Inc. All rights reserved.";
    SetSkinFolder("");
    Load();
}

// Only this path writes LastSkin, and only when WriteOnFree is set.
TKAV2Settings::~TKAV2Settings() {
    if (WriteOnFree)
        save(true);
}

// Built on the first call and never changed afterwards, so the accessor addresses KeyOf compares
// stay fixed.
const std::vector<TKAV2SettingKey>& TKAV2Settings::Keys() {
    using S = TKAV2Settings;
    // In the order Save writes them, which lays out a new file.
    static const std::vector<Key> keys = {
        flag("General", "FirstRun", field<&S::FirstRun>, true),
        flag("General", "ReuseProfile", field<&S::ReuseProfile>, true),
        flag("General", "UseLocalTime", field<&S::UseLocalTime>, false),
        text("UserInfo", "NickName", field<&S::NickName>),
        text("UserInfo", "Location", field<&S::Location>),
        text("UserInfo", "Comment", field<&S::Comment>),
        text("UserInfo", "Email", field<&S::Email>),
        text("ICQ", "Name", field<&S::ICQName>),
        text("ICQ", "Other", field<&S::ICQPassword>),
        text("AIM", "Name", field<&S::AIMName>),
        text("AIM", "Other", field<&S::AIMPassword>),
        text("MSN", "Name", field<&S::MSNName>),
        text("MSN", "Other", field<&S::MSNPassword>),
        text("Yah", "Name", field<&S::YahName>),
        text("Yah", "Other", field<&S::YahPassword>),
        withLoadRule(flag("UseICQ", "State", field<&S::UseICQ>, false)),
        withLoadRule(flag("UseAIM", "State", field<&S::UseAIM>, false)),
        withLoadRule(flag("UseMSN", "State", field<&S::UseMSN>, false)),
        withLoadRule(flag("UseYah", "State", field<&S::UseYah>, false)),
        flag("General", "MaskPasswords", field<&S::MaskPasswords>, false),
        text("Fonts", "RemoteName", part<&S::RemoteFont, &TKAV2Font::Name>, "Arial"),
        number("Fonts", "RemoteSize", part<&S::RemoteFont, &TKAV2Font::Size>, 9),
        number(
            "Fonts", "RemoteColor", [](S& s) -> int32_t& { return s.RemoteFont.Color.Value; }, 0),
        flag("Fonts", "RemoteBold", part<&S::RemoteFont, &TKAV2Font::Bold>, false),
        flag("Fonts", "RemoteItal", part<&S::RemoteFont, &TKAV2Font::Italic>, false),
        text("Fonts", "LocalName", part<&S::LocalFont, &TKAV2Font::Name>, "Arial"),
        number("Fonts", "LocalSize", part<&S::LocalFont, &TKAV2Font::Size>, 9),
        number(
            "Fonts", "LocalColor", [](S& s) -> int32_t& { return s.LocalFont.Color.Value; }, 0),
        flag("Fonts", "LocalBold", part<&S::LocalFont, &TKAV2Font::Bold>, false),
        flag("Fonts", "LocalItal", part<&S::LocalFont, &TKAV2Font::Italic>, false),
        flag("General", "SaveSentMsgs", field<&S::SaveSentMsgs>, true),
        flag("General", "PopupIndicator", field<&S::PopupIndicator>, true),
        flag("General", "StartInvisible", field<&S::StartInvisible>, false),
        flag("General", "RequiresPalAuth", field<&S::RequiresPalAuth>, false),
        flag("CallScreening", "AutoAccept", field<&S::AutoAccept>, false),
        flag("CallScreening", "AcceptOther", field<&S::AcceptOther>, false),
        flag("CallScreening", "AutoAcceptQM", field<&S::AutoAcceptQM>, true),
        flag("CallScreening", "ScreeningPWon", field<&S::ScreeningPWon>, false),
        text("CallScreening", "ScreenPW", field<&S::ScreenPW>),
        flag("CallScreening", "QMAutoRead", field<&S::QMAutoRead>, false),
        flag("CallScreening", "QMSAtTop", field<&S::QMSAtTop>, false),
        number("CallScreening", "MaxSimUsers", field<&S::MaxSimUsers>, 5),
        number("CallScreening", "MaxPrivChat", field<&S::MaxPrivChat>, 1),
        number("CallScreening", "CallTimeOut", field<&S::CallTimeOut>, 30),
        flag("CallScreening", "NoNagMC", field<&S::NoNagMC>, false, Use::LoadOnly),
        placeholder("CallScreening", "Screening"),
        placeholder("CallScreening", "ScreeningPW"),
        number("Modem", "ConnectionType", field<&S::ConnectionType>, 0),
        number("Modem", "KbpsSend", field<&S::KbpsSend>, 20),
        number("Modem", "KbpsRcv", field<&S::KbpsRcv>, 30),
        flag("PWFilters", "AdultRating", field<&S::AdultRating>, true),
        flag("PWFilters", "ReqPWForFilter", field<&S::ReqPWForFilter>, false),
        withLoadRule(text("PWFilters", "StartingPW", field<&S::StartingPW>)),
        placeholder("PWFilters", "Starting"),
        placeholder("PWFilters", "Password"),
        flag("Video", "NoVideo", field<&S::NoVideo>, false),
        text("Video", "DriverName", field<&S::DriverName>),
        withLoadRule(number("Video", "DriverIndex", field<&S::DriverIndex>, -1)),
        withLoadRule(flag("Video", "VideoDX9Mode", field<&S::VideoDX9Mode>, false)),
        flag("Audio", "Disable", field<&S::AudioDisable>, false),
        number("Audio", "Level", field<&S::AudioLevel>, 15),
        number("Audio", "Delay", field<&S::AudioDelay>, 2),
        flag("Audio", "PlaySounds", field<&S::PlaySounds>, true),
        flag("Obscure", "TooFast", field<&S::TooFast>, false),
        flag("Obscure", "ShowAllFrames", field<&S::ShowAllFrames>, true),
        flag("Obscure", "UseOldPalUDPPorts", field<&S::UseOldPalUDPPorts>, false),
        {"Obscure", "PanicType", Key::ByteField{field<&S::PanicType>}, 2},
        flag("Obscure", "BadCams", field<&S::BadCams>, false, Use::LoadOnly),
        flag("Startup", "ShowDirectory", field<&S::ShowDirectory>, true),
        flag("PublicChat", "NoConMsg", field<&S::NoConMsg>, false),
        flag("PublicChat", "NoDisMsg", field<&S::NoDisMsg>, false),
        flag("Preferences", "ReShowDirectory", field<&S::ReShowDirectory>, true),
        flag("General", "Debug", field<&S::Debug>, false),
        flag("General", "NoForward", field<&S::NoForward>, true),
        flag("Colors", "UseAdvancedColors", field<&S::UseAdvancedColors>, true),
        flag("Colors", "UseStandardColors", field<&S::UseStandardColors>, false),
        flag("Colors", "UseCustomColors", field<&S::UseCustomColors>, false),
        number(
            "Colors", "Text", [](S& s) -> int32_t& { return s.TextColor.Value; }, -2147483640),
        number(
            "Colors", "Background", [](S& s) -> int32_t& { return s.BackgroundColor.Value; }, -2147483643),
        flag("DirFiltering", "OnlyCams", field<&S::OnlyCams>, false),
        flag("DirFiltering", "OnlyProfiles", field<&S::OnlyProfiles>, false),
        // Written only when the object goes (see the destructor).
        text("Skins", "LastSkin", field<&S::SkinFile>, "", Use::LoadOnly),
    };
    return keys;
}

// Equal means the same variant alternative with the same function pointer, or, for a Constant, the
// same text pointer. The first match in table order wins, and a field held by no key throws
// logic_error.
const TKAV2SettingKey& TKAV2Settings::KeyOf(const TKAV2SettingKey::Field& value) {
    for (const Key& key : Keys())
        if (key.Value == value)
            return key;
    throw std::logic_error("no settings key holds this field");
}

// Ids other than the four networks give nothing, which Load's loop from ICQ to Yahoo skips.
std::optional<TKAV2Settings::ExternalAccount> TKAV2Settings::ExternalAccountOf(int Network) {
    switch (Network) {
    case DWYCO_EIM_ICQ:
        return ExternalAccount{ICQName, ICQPassword, UseICQ};
    case DWYCO_EIM_AIM:
        return ExternalAccount{AIMName, AIMPassword, UseAIM};
    case DWYCO_EIM_MSN:
        return ExternalAccount{MSNName, MSNPassword, UseMSN};
    case DWYCO_EIM_YAHOO:
        return ExternalAccount{YahName, YahPassword, UseYah};
    default:
        return std::nullopt;
    }
}

void TKAV2Settings::Load() {
    // A file that cannot be opened reads as empty, so every key takes its default.
    std::optional<TKWIniFile> opened = TKWIniFile::Open(IniFile);
    const TKWIniFile ini = opened ? std::move(*opened) : TKWIniFile();
    for (const Key& key : Keys())
        if (key.Usage != Use::SaveOnly)
            readKey(ini, key, *this);

    // A network without a password cannot log in, so it is not started.
    for (int network = DWYCO_EIM_ICQ; network <= DWYCO_EIM_YAHOO; ++network)
        if (const auto account = ExternalAccountOf(network))
            account->use = account->use && !account->password.empty();

    // An empty password is neither plain nor a record, and any value that parses as a record is
    // taken as a hash.
    startingPWPlain_ = !StartingPW.empty() && !KAV2PasswordHash::IsRecord(StartingPW);
    // An older file keeps the password in the clear: replace it by its hash at once.
    if (startingPWPlain_)
        upgradePlainStartingPW(std::string(StartingPW));

    // Without a check supplied, DirectX 8 counts as absent.
    const bool directX8 = directXAtLeast_ && directXAtLeast_(8);
    if (DriverIndex < 0) {
        // Nothing chosen yet: take the first driver, in DirectX mode where DirectX allows it.
        DriverIndex = 0;
        // The key is read again with a default that follows DirectX, replacing the table's fixed
        // false default; a file that holds the key keeps its own value.
        const Key& dx9 = KeyOf(Key::BoolField{field<&TKAV2Settings::VideoDX9Mode>});
        VideoDX9Mode = ini.ReadBool(dx9.Section, dx9.Key, directX8);
    }
    // This also runs after the branch above: DX9 mode on a system below DirectX 8 is turned off
    // and the first driver taken.
    if (VideoDX9Mode && !directX8) {
        VideoDX9Mode = false;
        DriverIndex = 0;
    }

    // The key is not in the table because its default depends on AppFolder. Reading it here
    // replaces what SetSkinFolder chose in the constructor, without checking that the folder
    // exists.
    SkinFolder = ini.ReadString(SkinFolderSection, SkinFolderKey, AppFolder + "Skins/");
}

void TKAV2Settings::Save() {
    // Leaves LastSkin out; only the destructor writes it.
    save(false);
}

void TKAV2Settings::save(bool withLastSkin) {
    AtomicFile::NarrowToOwner(IniFile);
    // The values alone: they land on the file as it stands, which keeps the other windows' keys,
    // and a file that cannot be read is left alone rather than replaced by the settings alone.
    TKWIniFile changes;
    // Taken once so that each key in the loop can be compared against it.
    const Key::TextField startingPW = field<&TKAV2Settings::StartingPW>;
    for (const Key& key : Keys()) {
        if (key.Usage == Use::LoadOnly)
            continue;
        // A password still in the clear (no hash could be made) is left as the file has it.
        if (key.Value == Key::Field{startingPW} && startingPWPlain_)
            continue;
        writeKey(changes, key, *this);
    }
    if (withLastSkin) {
        // The key is LoadOnly, so the loop above skips it; it is written here only when asked.
        const Key& lastSkin = KeyOf(Key::TextField{field<&TKAV2Settings::SkinFile>});
        changes.WriteString(lastSkin.Section, lastSkin.Key, SkinFile);
    }
    // A refused write keeps the values (with the single values written meanwhile) until it lands.
    UnsavedFiles::WriteChanges("The settings", IniFile, changes.Changes());
}

std::string TKAV2Settings::GetAppFolder() const {
    return KWFiles::AddBackslash(KWFiles::AppFolder());
}

// With the constructor's values this gives "KAVIO 7.6".
std::string TKAV2Settings::GetFullTitle() const {
    return AppTitle + " " + Version;
}

// A folder that exists is taken as given. Otherwise the stored folder is used if it exists, and
// "<AppFolder>Skins/" if not, whether or not that folder exists.
void TKAV2Settings::SetSkinFolder(const std::string& folder) {
    if (folderExists(folder)) {
        SkinFolder = folder;
        return;
    }
    std::string stored = tlpIni::ReadString(IniFile, SkinFolderSection, SkinFolderKey, "");
    SkinFolder = folderExists(stored) ? stored : AppFolder + "Skins/";
}

// A SkinFile already set wins over the stored LastSkin, and a name that is no regular file falls
// back to the default skin. The result always ends in .ini: "<SkinFolder>Default/skin" becomes
// "<SkinFolder>Default/skin.ini".
std::string TKAV2Settings::GetSkinFile() {
    const Key& lastSkin = KeyOf(Key::TextField{field<&TKAV2Settings::SkinFile>});
    std::string name =
        SkinFile.empty() ? tlpIni::ReadString(IniFile, lastSkin.Section, lastSkin.Key, "") : SkinFile;
    if (!fileExists(name))
        name = SkinFolder + DefaultSkinSubfolder + "/skin";
    SkinFile = fs::path(name).replace_extension().string() + ".ini";
    // The dialog skin belongs to the skin: it lies beside its skin.ini.
    DialogSkinFile = fs::path(SkinFile).replace_filename(DialogSkinFileName).string();
    return SkinFile;
}

std::string TKAV2Settings::GetSoundFile(const std::string& soundEvent) const {
    // A sound not named in the file, or one naming no existing file, gives an empty name.
    const std::string file = SoundFilePath(tlpIni::ReadString(IniFile, "Sounds", soundEvent, ""));
    return fileExists(file) ? file : std::string();
}

// An absolute path comes back as it is; "Sounds/ring.wav" becomes AppFolder followed by
// "Sounds/ring.wav".
std::string TKAV2Settings::SoundFilePath(const std::string& file) const {
    // The shipped defaults name their tones relative to the client folder.
    if (!file.empty() && fs::path(file).is_relative())
        return AppFolder + file;
    return file;
}

bool TKAV2Settings::CheckStartingPW(const std::string& text) {
    // With no password set, only empty text passes.
    if (StartingPW.empty())
        return text.empty();
    if (!startingPWPlain_)
        return KAV2PasswordHash::CheckRecord(StartingPW, text);
    // Only while no hash could be made at load: compare the clear value, then retry the upgrade.
    bool match = KAV2PasswordHash::SameText(StartingPW, text);
    // A match hands the typed text on, so the hash is written to the file as soon as the module
    // can make one.
    if (match)
        upgradePlainStartingPW(text);
    return match;
}

// Empty text clears the password and succeeds without the module. A failed MakeRecord leaves
// StartingPW and startingPWPlain_ as they were and returns false. The value stays in the object
// until Save or upgradePlainStartingPW writes it.
bool TKAV2Settings::SetStartingPW(const std::string& text) {
    if (text.empty()) {
        StartingPW.clear();
        startingPWPlain_ = false;
        return true;
    }
    auto record = KAV2PasswordHash::MakeRecord(text);
    if (!record)
        return false;
    StartingPW = std::move(*record);
    startingPWPlain_ = false;
    return true;
}

// Writes only this key, straight into the file, so a hash made at load or at a check lands without
// a full save. Returns false if no record can be made or the write fails.
bool TKAV2Settings::upgradePlainStartingPW(const std::string& plain) {
    if (!SetStartingPW(plain))
        return false;
    AtomicFile::NarrowToOwner(IniFile);
    // This section and key must match the table's StartingPW entry, which it spells out again
    // here.
    return tlpIni::WriteString(IniFile, "PWFilters", "StartingPW", StartingPW);
}
