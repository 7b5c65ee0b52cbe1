#pragma once
// The gateway's own store of account and option settings: a text file of "key:value" lines ended
// by CR LF, held in memory as a map and written back whole when the store goes away.
//
// No account is built in: the default login and password of every network are empty, so a store
// without a file holds no credentials. The file holds passwords, so it is only ever written as a
// new owner-only (0600) file renamed over the old one.
#include "TransportSettings.h"

#include <map>
#include <string>

class CSettingsFile {
public:
    // Section numbers of setDefaults.
    static constexpr int SectionIcq = 0;
    static constexpr int SectionMsn = 1;
    static constexpr int SectionAim = 2;
    static constexpr int SectionYahoo = 3;
    static constexpr int SectionOptions = 10;

    // A store with no file: the network defaults, and nothing is ever written.
    CSettingsFile();
    // Reads the file; one that cannot be read gives the network defaults.
    explicit CSettingsFile(std::string fileName);
    // Saves.
    ~CSettingsFile();
    CSettingsFile(const CSettingsFile&) = delete;
    CSettingsFile& operator=(const CSettingsFile&) = delete;

    // Writes every entry, whether or not anything changed. False when the file could not be
    // written; the old file then stays as it was.
    bool save() const;

    // The value up to its first CR or LF.
    void setString(const std::string& key, const std::string& value);
    // Stored as decimal text.
    void setInt(const std::string& key, int value);
    // Empty when the key is absent.
    std::string getString(const std::string& key) const;
    // The leading decimal digits of the value; 0 when there are none or the key is absent.
    int getInt(const std::string& key) const;

    // The five switches, stored as 1 or 0.
    void setKeepAlive(bool on) { setInt("Keep_alive", on ? 1 : 0); }
    int getKeepAlive() const { return getInt("Keep_alive"); }
    void setWithGroups(bool on) { setInt("With_groups", on ? 1 : 0); }
    int getWithGroups() const { return getInt("With_groups"); }
    void setOnlineOnly(bool on) { setInt("Online_only", on ? 1 : 0); }
    int getOnlineOnly() const { return getInt("Online_only"); }
    void setSoundOnMessage(bool on) { setInt("Sound_on_message", on ? 1 : 0); }
    int getSoundOnMessage() const { return getInt("Sound_on_message"); }
    void setSaveHistory(bool on) { setInt("Save_history", on ? 1 : 0); }
    int getSaveHistory() const { return getInt("Save_history"); }

    // Sections 0 to 3: that network's host, login, password and port (ICQ and AIM also code page
    // 0); section 10: all five switches 0; any other section: nothing.
    void setDefaults(int section);

    // Writes the settings' network's host, login, password, port and attempts (ICQ and AIM also
    // the code page); a network id outside 0 to 3 writes nothing.
    void storeTransportSettings(const CTransportSettings& settings);
    // The settings of a network, with the built-in values for what is empty or 0. Any other id
    // gives id -1, empty texts, port -1, status 1, attempts 1, code page 0.
    CTransportSettings readTransportSettings(int networkId) const;

    const std::string& getFileName() const { return fileName; }

private:
    void setNetworkDefaults();
    void parse(const std::string& content);

    std::string fileName;
    std::map<std::string, std::string> values;
};
