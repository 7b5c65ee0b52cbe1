#pragma once
// Every user setting of the client, bound to kavio.ini in the client's folder.
// One instance lives from start-up to exit; windows read and write its fields directly
// and call Save when the user confirms. The file is written back when the object dies.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <vector>

#include "KAV2Color.h"
#include "KAV2Font.h"
#include "KAV2SettingKey.h"

class TKAV2Settings {
public:
    // Answers whether the installed DirectX major version is at least the given one.
    // Without one there is no DirectX, which is the truth on this platform.
    using DirectXCheck = std::function<bool(int minimum)>;

    explicit TKAV2Settings(DirectXCheck directXVersionAtLeast = {});
    ~TKAV2Settings();
    TKAV2Settings(const TKAV2Settings&) = delete;
    TKAV2Settings& operator=(const TKAV2Settings&) = delete;

    // Reads kavio.ini once; a missing file gives every default.
    void Load();
    // Writes every value but the read-only ones in one replace of the file.
    void Save();

    // Every key of kavio.ini that Load and Save handle, in the order Save writes them.
    static const std::vector<TKAV2SettingKey>& Keys();
    // The key whose field is this one; throws std::logic_error when no key has it.
    static const TKAV2SettingKey& KeyOf(const TKAV2SettingKey::Field& value);

    std::string GetAppFolder() const;
    std::string GetFullTitle() const;
    void SetSkinFolder(const std::string& folder);
    std::string GetSkinFile();
    std::string GetSoundFile(const std::string& soundEvent) const;
    // A sound file as [Sounds] names it: a relative name lies in the client folder.
    std::string SoundFilePath(const std::string& file) const;

    // The start-up password (also the content-filter password) is kept only as a salted hash.
    // With none set, only the empty text matches.
    bool CheckStartingPW(const std::string& text);
    // An empty text removes the password. False (nothing changed) when no hash could be made.
    // Takes effect in the file with the next Save.
    bool SetStartingPW(const std::string& text);
    bool HasStartingPW() const { return !StartingPW.empty(); }

    // One external network's account fields (1 ICQ, 2 AIM, 3 MSN, 4 Yahoo); none for another
    // number.
    struct ExternalAccount {
        std::string& name;
        std::string& password;
        bool& use;
    };
    std::optional<ExternalAccount> ExternalAccountOf(int Network);

    // Cleared after an account restore: the restored kavio.ini must not be overwritten at exit.
    bool WriteOnFree = true;

    std::string AppFolder;
    std::string AppTitle;
    std::string ProductName;
    std::string IniFile;
    std::string Version;
    std::string AboutNotice;
    std::string SkinFolder;
    std::string SkinFile;
    std::string DialogSkinFile;
    bool ReuseProfile = true;
    bool FirstRun = true;
    std::string NickName;
    std::string Comment;
    std::string Location;
    std::string Email;
    std::string ICQName;
    std::string ICQPassword;
    std::string AIMName;
    std::string AIMPassword;
    std::string MSNName;
    std::string MSNPassword;
    std::string YahName;
    std::string YahPassword;
    bool UseICQ = false;
    bool UseAIM = false;
    bool UseMSN = false;
    bool UseYah = false;
    TKAV2Font RemoteFont;
    TKAV2Font LocalFont;
    bool MaskPasswords = false;
    bool RequiresPalAuth = false;
    bool NoForward = true;
    bool AutoAccept = false;
    bool AcceptOther = false;
    bool AutoAcceptQM = true;
    bool ScreeningPWon = false;
    bool QMSAtTop = false;
    bool QMAutoRead = false;
    std::string ScreenPW;
    int32_t MaxSimUsers = 5;
    int32_t MaxPrivChat = 1;
    int32_t CallTimeOut = 30;
    // Read from the file but never written back.
    bool NoNagMC = false;
    int32_t ConnectionType = 0;
    int32_t KbpsSend = 20;
    int32_t KbpsRcv = 30;
    bool AdultRating = true;
    bool ReqPWForFilter = false;
    bool NoVideo = false;
    std::string DriverName;
    int32_t DriverIndex = 0;
    bool VideoDX9Mode = false;
    bool AudioDisable = false;
    int32_t AudioLevel = 15;
    int32_t AudioDelay = 2;
    bool PlaySounds = true;
    bool TooFast = false;
    bool ShowAllFrames = true;
    bool UseOldPalUDPPorts = false;
    bool ShowDirectory = true;
    // Filled from server.lif; never kept in kavio.ini.
    std::string ServerPassword;
    bool NoConMsg = false;
    bool NoDisMsg = false;
    bool ReShowDirectory = true;
    bool Debug = false;
    bool OnlyCams = false;
    bool OnlyProfiles = false;
    bool StartInvisible = false;
    bool UseAdvancedColors = true;
    bool UseStandardColors = false;
    bool UseCustomColors = false;
    TKAV2Color BackgroundColor{-2147483643}; // system colour 5, window
    TKAV2Color TextColor{-2147483640};       // system colour 8, window text
    bool SaveSentMsgs = true;
    bool UseLocalTime = false;
    bool PopupIndicator = true;
    uint8_t PanicType = 2;
    // Read from the file but never written back.
    bool BadCams = false;

private:
    void save(bool withLastSkin);
    bool upgradePlainStartingPW(const std::string& plain);

    DirectXCheck directXAtLeast_;
    // The stored record: empty (none), a hash record, or, only while no hash could be
    // made, a password found in the clear in an older file.
    std::string StartingPW;
    bool startingPWPlain_ = false;
};

// The program's one settings object, created by the start-up routine and freed when the
// main window goes (which writes the file back).
extern std::unique_ptr<TKAV2Settings> Settings;
