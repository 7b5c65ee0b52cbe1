#include "KAV2Settings.h"

#include <filesystem>
#include <system_error>

#include "KAV2PasswordHash.h"
#include "KWFiles.h"
#include "KWIni.h"

std::unique_ptr<TKAV2Settings> Settings;

namespace {

namespace fs = std::filesystem;

constexpr const char* DefaultSkinSubfolder = "Default";
constexpr const char* DialogSkinFileName = "dialog.in1";

bool fileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(name, ec);
}

bool folderExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_directory(name, ec);
}

struct NetworkAccount {
    const char* section;
    const char* useSection;
    std::string TKAV2Settings::*name;
    std::string TKAV2Settings::*password;
    bool TKAV2Settings::*use;
};

constexpr NetworkAccount Networks[] = {
    {"ICQ", "UseICQ", &TKAV2Settings::ICQName, &TKAV2Settings::ICQPassword, &TKAV2Settings::UseICQ},
    {"AIM", "UseAIM", &TKAV2Settings::AIMName, &TKAV2Settings::AIMPassword, &TKAV2Settings::UseAIM},
    {"MSN", "UseMSN", &TKAV2Settings::MSNName, &TKAV2Settings::MSNPassword, &TKAV2Settings::UseMSN},
    {"Yah", "UseYah", &TKAV2Settings::YahName, &TKAV2Settings::YahPassword, &TKAV2Settings::UseYah},
};

void readFont(const std::string& ini, const std::string& prefix, TKAV2Font& font) {
    font.Name = tlpIni::ReadString(ini, "Fonts", prefix + "Name", "Arial");
    font.Size = tlpIni::ReadInteger(ini, "Fonts", prefix + "Size", 9);
    font.Color.Value = tlpIni::ReadInteger(ini, "Fonts", prefix + "Color", 0);
    font.Bold = tlpIni::ReadBool(ini, "Fonts", prefix + "Bold", false);
    font.Italic = tlpIni::ReadBool(ini, "Fonts", prefix + "Ital", false);
}

void writeFont(const std::string& ini, const std::string& prefix, const TKAV2Font& font) {
    tlpIni::WriteString(ini, "Fonts", prefix + "Name", font.Name);
    tlpIni::WriteInteger(ini, "Fonts", prefix + "Size", font.Size);
    tlpIni::WriteInteger(ini, "Fonts", prefix + "Color", font.Color.Value);
    tlpIni::WriteBool(ini, "Fonts", prefix + "Bold", font.Bold);
    tlpIni::WriteBool(ini, "Fonts", prefix + "Ital", font.Italic);
}

} // namespace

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

TKAV2Settings::~TKAV2Settings() {
    if (!WriteOnFree)
        return;
    tlpIni::WriteString(IniFile, "Skins", "LastSkin", SkinFile);
    Save();
}

void TKAV2Settings::Load() {
    const std::string& ini = IniFile;
    FirstRun = tlpIni::ReadBool(ini, "General", "FirstRun", true);
    ReuseProfile = tlpIni::ReadBool(ini, "General", "ReuseProfile", true);
    UseLocalTime = tlpIni::ReadBool(ini, "General", "UseLocalTime", false);

    NickName = tlpIni::ReadString(ini, "UserInfo", "NickName", "");
    Location = tlpIni::ReadString(ini, "UserInfo", "Location", "");
    Comment = tlpIni::ReadString(ini, "UserInfo", "Comment", "");
    Email = tlpIni::ReadString(ini, "UserInfo", "Email", "");

    for (const auto& net : Networks) {
        this->*net.name = tlpIni::ReadString(ini, net.section, "Name", "");
        this->*net.password = tlpIni::ReadString(ini, net.section, "Other", "");
    }
    // A network without a password cannot log in, so it is not started.
    for (const auto& net : Networks)
        this->*net.use =
            tlpIni::ReadBool(ini, net.useSection, "State", false) && !(this->*net.password).empty();

    MaskPasswords = tlpIni::ReadBool(ini, "General", "MaskPasswords", false);
    readFont(ini, "Remote", RemoteFont);
    readFont(ini, "Local", LocalFont);

    SaveSentMsgs = tlpIni::ReadBool(ini, "General", "SaveSentMsgs", true);
    PopupIndicator = tlpIni::ReadBool(ini, "General", "PopupIndicator", true);
    StartInvisible = tlpIni::ReadBool(ini, "General", "StartInvisible", false);
    RequiresPalAuth = tlpIni::ReadBool(ini, "General", "RequiresPalAuth", false);

    AutoAccept = tlpIni::ReadBool(ini, "CallScreening", "AutoAccept", false);
    AcceptOther = tlpIni::ReadBool(ini, "CallScreening", "AcceptOther", false);
    AutoAcceptQM = tlpIni::ReadBool(ini, "CallScreening", "AutoAcceptQM", true);
    ScreeningPWon = tlpIni::ReadBool(ini, "CallScreening", "ScreeningPWon", false);
    ScreenPW = tlpIni::ReadString(ini, "CallScreening", "ScreenPW", "");
    QMAutoRead = tlpIni::ReadBool(ini, "CallScreening", "QMAutoRead", false);
    QMSAtTop = tlpIni::ReadBool(ini, "CallScreening", "QMSAtTop", false);
    MaxSimUsers = tlpIni::ReadInteger(ini, "CallScreening", "MaxSimUsers", 5);
    MaxPrivChat = tlpIni::ReadInteger(ini, "CallScreening", "MaxPrivChat", 1);
    CallTimeOut = tlpIni::ReadInteger(ini, "CallScreening", "CallTimeOut", 30);
    NoNagMC = tlpIni::ReadBool(ini, "CallScreening", "NoNagMC", false);

    ConnectionType = tlpIni::ReadInteger(ini, "Modem", "ConnectionType", 0);
    KbpsSend = tlpIni::ReadInteger(ini, "Modem", "KbpsSend", 20);
    KbpsRcv = tlpIni::ReadInteger(ini, "Modem", "KbpsRcv", 30);

    AdultRating = tlpIni::ReadBool(ini, "PWFilters", "AdultRating", true);
    ReqPWForFilter = tlpIni::ReadBool(ini, "PWFilters", "ReqPWForFilter", false);
    loadStartingPW();

    const bool directX8 = directXAtLeast_ && directXAtLeast_(8);
    NoVideo = tlpIni::ReadBool(ini, "Video", "NoVideo", false);
    DriverName = tlpIni::ReadString(ini, "Video", "DriverName", "");
    DriverIndex = tlpIni::ReadInteger(ini, "Video", "DriverIndex", -1);
    bool dx9Default = false;
    if (DriverIndex < 0) {
        // Nothing chosen yet: take the first driver, in DirectX mode where DirectX allows it.
        DriverIndex = 0;
        dx9Default = directX8;
    }
    VideoDX9Mode = tlpIni::ReadBool(ini, "Video", "VideoDX9Mode", dx9Default);
    if (VideoDX9Mode && !directX8) {
        VideoDX9Mode = false;
        DriverIndex = 0;
    }

    AudioDisable = tlpIni::ReadBool(ini, "Audio", "Disable", false);
    AudioLevel = tlpIni::ReadInteger(ini, "Audio", "Level", 15);
    AudioDelay = tlpIni::ReadInteger(ini, "Audio", "Delay", 2);
    PlaySounds = tlpIni::ReadBool(ini, "Audio", "PlaySounds", true);

    TooFast = tlpIni::ReadBool(ini, "Obscure", "TooFast", false);
    ShowAllFrames = tlpIni::ReadBool(ini, "Obscure", "ShowAllFrames", true);
    UseOldPalUDPPorts = tlpIni::ReadBool(ini, "Obscure", "UseOldPalUDPPorts", false);
    PanicType = static_cast<uint8_t>(tlpIni::ReadInteger(ini, "Obscure", "PanicType", 2));
    BadCams = tlpIni::ReadBool(ini, "Obscure", "BadCams", false);

    ShowDirectory = tlpIni::ReadBool(ini, "Startup", "ShowDirectory", true);
    NoConMsg = tlpIni::ReadBool(ini, "PublicChat", "NoConMsg", false);
    NoDisMsg = tlpIni::ReadBool(ini, "PublicChat", "NoDisMsg", false);
    ReShowDirectory = tlpIni::ReadBool(ini, "Preferences", "ReShowDirectory", true);
    Debug = tlpIni::ReadBool(ini, "General", "Debug", false);
    NoForward = tlpIni::ReadBool(ini, "General", "NoForward", true);

    UseAdvancedColors = tlpIni::ReadBool(ini, "Colors", "UseAdvancedColors", true);
    UseStandardColors = tlpIni::ReadBool(ini, "Colors", "UseStandardColors", false);
    UseCustomColors = tlpIni::ReadBool(ini, "Colors", "UseCustomColors", false);
    TextColor.Value = tlpIni::ReadInteger(ini, "Colors", "Text", -2147483640);
    BackgroundColor.Value = tlpIni::ReadInteger(ini, "Colors", "Background", -2147483643);

    OnlyCams = tlpIni::ReadBool(ini, "DirFiltering", "OnlyCams", false);
    OnlyProfiles = tlpIni::ReadBool(ini, "DirFiltering", "OnlyProfiles", false);

    SkinFile = tlpIni::ReadString(ini, "Skins", "LastSkin", "");
    SkinFolder = tlpIni::ReadString(ini, "Folders", "SkinFolder", AppFolder + "Skins/");
}

void TKAV2Settings::Save() {
    tightenFileMode();
    const std::string& ini = IniFile;
    tlpIni::WriteBool(ini, "General", "FirstRun", FirstRun);
    tlpIni::WriteBool(ini, "General", "ReuseProfile", ReuseProfile);
    tlpIni::WriteBool(ini, "General", "UseLocalTime", UseLocalTime);

    tlpIni::WriteString(ini, "UserInfo", "NickName", NickName);
    tlpIni::WriteString(ini, "UserInfo", "Location", Location);
    tlpIni::WriteString(ini, "UserInfo", "Comment", Comment);
    tlpIni::WriteString(ini, "UserInfo", "Email", Email);

    for (const auto& net : Networks) {
        tlpIni::WriteString(ini, net.section, "Name", this->*net.name);
        tlpIni::WriteString(ini, net.section, "Other", this->*net.password);
    }
    for (const auto& net : Networks)
        tlpIni::WriteBool(ini, net.useSection, "State", this->*net.use);

    tlpIni::WriteBool(ini, "General", "MaskPasswords", MaskPasswords);
    writeFont(ini, "Remote", RemoteFont);
    writeFont(ini, "Local", LocalFont);

    tlpIni::WriteBool(ini, "General", "SaveSentMsgs", SaveSentMsgs);
    tlpIni::WriteBool(ini, "General", "PopupIndicator", PopupIndicator);
    tlpIni::WriteBool(ini, "General", "StartInvisible", StartInvisible);
    tlpIni::WriteBool(ini, "General", "RequiresPalAuth", RequiresPalAuth);

    tlpIni::WriteBool(ini, "CallScreening", "AutoAccept", AutoAccept);
    tlpIni::WriteBool(ini, "CallScreening", "AcceptOther", AcceptOther);
    tlpIni::WriteBool(ini, "CallScreening", "AutoAcceptQM", AutoAcceptQM);
    tlpIni::WriteBool(ini, "CallScreening", "ScreeningPWon", ScreeningPWon);
    tlpIni::WriteString(ini, "CallScreening", "ScreenPW", ScreenPW);
    tlpIni::WriteBool(ini, "CallScreening", "QMAutoRead", QMAutoRead);
    tlpIni::WriteBool(ini, "CallScreening", "QMSAtTop", QMSAtTop);
    tlpIni::WriteInteger(ini, "CallScreening", "MaxSimUsers", MaxSimUsers);
    tlpIni::WriteInteger(ini, "CallScreening", "MaxPrivChat", MaxPrivChat);
    tlpIni::WriteInteger(ini, "CallScreening", "CallTimeOut", CallTimeOut);
    // Keys of older versions that may have held passwords are overwritten with a placeholder.
    tlpIni::WriteString(ini, "CallScreening", "Screening", "None");
    tlpIni::WriteString(ini, "CallScreening", "ScreeningPW", "None");

    tlpIni::WriteInteger(ini, "Modem", "ConnectionType", ConnectionType);
    tlpIni::WriteInteger(ini, "Modem", "KbpsSend", KbpsSend);
    tlpIni::WriteInteger(ini, "Modem", "KbpsRcv", KbpsRcv);

    tlpIni::WriteBool(ini, "PWFilters", "AdultRating", AdultRating);
    tlpIni::WriteBool(ini, "PWFilters", "ReqPWForFilter", ReqPWForFilter);
    // A password still in the clear (no hash could be made) is left as the file has it.
    if (!startingPWPlain_)
        tlpIni::WriteString(ini, "PWFilters", "StartingPW", StartingPW);
    tlpIni::WriteString(ini, "PWFilters", "Starting", "None");
    tlpIni::WriteString(ini, "PWFilters", "Password", "None");

    tlpIni::WriteBool(ini, "Video", "NoVideo", NoVideo);
    tlpIni::WriteString(ini, "Video", "DriverName", DriverName);
    tlpIni::WriteInteger(ini, "Video", "DriverIndex", DriverIndex);
    tlpIni::WriteBool(ini, "Video", "VideoDX9Mode", VideoDX9Mode);

    tlpIni::WriteBool(ini, "Audio", "Disable", AudioDisable);
    tlpIni::WriteInteger(ini, "Audio", "Level", AudioLevel);
    tlpIni::WriteInteger(ini, "Audio", "Delay", AudioDelay);
    tlpIni::WriteBool(ini, "Audio", "PlaySounds", PlaySounds);

    tlpIni::WriteBool(ini, "Obscure", "TooFast", TooFast);
    tlpIni::WriteBool(ini, "Obscure", "ShowAllFrames", ShowAllFrames);
    tlpIni::WriteBool(ini, "Obscure", "UseOldPalUDPPorts", UseOldPalUDPPorts);
    tlpIni::WriteInteger(ini, "Obscure", "PanicType", PanicType);

    tlpIni::WriteBool(ini, "Startup", "ShowDirectory", ShowDirectory);
    tlpIni::WriteBool(ini, "PublicChat", "NoConMsg", NoConMsg);
    tlpIni::WriteBool(ini, "PublicChat", "NoDisMsg", NoDisMsg);
    tlpIni::WriteBool(ini, "Preferences", "ReShowDirectory", ReShowDirectory);
    tlpIni::WriteBool(ini, "General", "Debug", Debug);
    tlpIni::WriteBool(ini, "General", "NoForward", NoForward);

    tlpIni::WriteBool(ini, "Colors", "UseAdvancedColors", UseAdvancedColors);
    tlpIni::WriteBool(ini, "Colors", "UseStandardColors", UseStandardColors);
    tlpIni::WriteBool(ini, "Colors", "UseCustomColors", UseCustomColors);
    tlpIni::WriteInteger(ini, "Colors", "Text", TextColor.Value);
    tlpIni::WriteInteger(ini, "Colors", "Background", BackgroundColor.Value);

    tlpIni::WriteBool(ini, "DirFiltering", "OnlyCams", OnlyCams);
    tlpIni::WriteBool(ini, "DirFiltering", "OnlyProfiles", OnlyProfiles);
}

std::string TKAV2Settings::GetAppFolder() const {
    return KWFiles::AddBackslash(KWFiles::AppFolder());
}

std::string TKAV2Settings::GetFullTitle() const {
    return AppTitle + " " + Version;
}

void TKAV2Settings::SetSkinFolder(const std::string& folder) {
    if (folderExists(folder)) {
        SkinFolder = folder;
        return;
    }
    std::string stored = tlpIni::ReadString(IniFile, "Folders", "SkinFolder", "");
    SkinFolder = folderExists(stored) ? stored : AppFolder + "Skins/";
}

std::string TKAV2Settings::GetSkinFile() {
    std::string name = SkinFile.empty() ? tlpIni::ReadString(IniFile, "Skins", "LastSkin", "") : SkinFile;
    if (!fileExists(name))
        name = SkinFolder + DefaultSkinSubfolder + "/skin";
    SkinFile = fs::path(name).replace_extension().string() + ".ini";
    // The dialog skin belongs to the skin: it lies beside its skin.ini.
    DialogSkinFile = fs::path(SkinFile).replace_filename(DialogSkinFileName).string();
    return SkinFile;
}

std::string TKAV2Settings::GetSoundFile(const std::string& soundEvent) const {
    std::string file = tlpIni::ReadString(IniFile, "Sounds", soundEvent, "");
    // The shipped defaults name their tones relative to the client folder.
    if (!file.empty() && fs::path(file).is_relative())
        file = AppFolder + file;
    return fileExists(file) ? file : std::string();
}

bool TKAV2Settings::CheckStartingPW(const std::string& text) {
    if (StartingPW.empty())
        return text.empty();
    if (!startingPWPlain_)
        return KAV2PasswordHash::CheckRecord(StartingPW, text);
    // Only while no hash could be made at load: compare the clear value, then retry the upgrade.
    bool match = KAV2PasswordHash::SameText(StartingPW, text);
    if (match)
        upgradePlainStartingPW(text);
    return match;
}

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

void TKAV2Settings::loadStartingPW() {
    StartingPW = tlpIni::ReadString(IniFile, "PWFilters", "StartingPW", "");
    startingPWPlain_ = !StartingPW.empty() && !KAV2PasswordHash::IsRecord(StartingPW);
    // An older file keeps the password in the clear: replace it by its hash at once.
    if (startingPWPlain_)
        upgradePlainStartingPW(std::string(StartingPW));
}

bool TKAV2Settings::upgradePlainStartingPW(const std::string& plain) {
    if (!SetStartingPW(plain))
        return false;
    tightenFileMode();
    return tlpIni::WriteString(IniFile, "PWFilters", "StartingPW", StartingPW);
}

void TKAV2Settings::tightenFileMode() const {
    std::error_code ec;
    auto status = fs::symlink_status(IniFile, ec);
    if (ec || !fs::is_regular_file(status))
        return;
    // Anything beyond read and write for the owner goes: the file holds passwords.
    constexpr auto wide = fs::perms::all & ~(fs::perms::owner_read | fs::perms::owner_write);
    if ((status.permissions() & wide) != fs::perms::none)
        fs::permissions(IniFile, wide, fs::perm_options::remove | fs::perm_options::nofollow, ec);
}
