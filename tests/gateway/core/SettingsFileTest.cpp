/*
 * Tests CSettingsFile, a key-to-text store read from and saved to "key:value" lines. A missing
 * file yields network defaults, while an existing file yields only what it holds. Values can be
 * read as leading-digit integers or as option switches. The object saves on destruction to an
 * owner-only file without leaving a temporary behind, and it cuts each value at its first line
 * break. Transport settings are stored and read back per network id, with gaps filled from
 * defaults.
 */
#include "SettingsFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::writeFile;

// stat follows links, and the mask keeps only the permission bits.
mode_t modeOf(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_mode & 0777;
}

TEST(SettingsFile, MissingFileGivesNetworkDefaultsWithoutAccounts) {
    TempDir dir;
    // A path that does not exist yields default hosts, ports and code pages, but empty logins and
    // passwords.
    CSettingsFile settings(dir.file("absent.cfg"));
    EXPECT_EQ(settings.getString("ICQ_host"), "login.icq.com");
    EXPECT_EQ(settings.getInt("ICQ_port"), 5190);
    EXPECT_EQ(settings.getInt("MSN_port"), 1863);
    EXPECT_EQ(settings.getInt("AOL_port"), 5190);
    EXPECT_EQ(settings.getInt("Yahoo_port"), 5050);
    EXPECT_EQ(settings.getString("AOL_codepage"), "0");
    EXPECT_EQ(settings.getString("MSN_codepage"), "");
    for (const char* k : {"ICQ_login", "ICQ_passwd", "MSN_login", "MSN_passwd", "AOL_login", "AOL_passwd",
                          "Yahoo_login", "Yahoo_passwd"})
        EXPECT_EQ(settings.getString(k), "") << k;
    EXPECT_EQ(settings.getString("Keep_alive"), ""); // the switches are not network defaults

    // A settings object without a path still has the defaults, but save fails because there is no
    // file to write.
    CSettingsFile noFile;
    EXPECT_EQ(noFile.getString("Yahoo_host"), "scs.msg.yahoo.com");
    EXPECT_FALSE(noFile.save());
}

TEST(SettingsFile, ParsesKeyColonValueLines) {
    TempDir dir;
    const std::string file = dir.file("gateway.cfg");
    // Each line splits at its first colon, so the url keeps its later colons. A line without a
    // colon or an empty line is skipped, an empty key is accepted, the last duplicate wins, and a
    // bare LF or a missing final line end still ends a value.
    writeFile(file, "MSN_login:me@example.com\r\n"
                    "no colon here\r\n"
                    "url:http://host:8080/x\r\n"
                    "dup:first\r\n"
                    "\r\n"
                    ":empty key\r\n"
                    "dup:second\n"
                    "last:no line end");
    CSettingsFile settings(file);
    EXPECT_EQ(settings.getString("MSN_login"), "me@example.com");
    EXPECT_EQ(settings.getString("url"), "http://host:8080/x");
    EXPECT_EQ(settings.getString("dup"), "second");
    EXPECT_EQ(settings.getString(""), "empty key");
    EXPECT_EQ(settings.getString("last"), "no line end");
    EXPECT_EQ(settings.getString("no colon here"), "");
    // A file that exists gives no defaults.
    EXPECT_EQ(settings.getString("ICQ_host"), "");
}

TEST(SettingsFile, NumbersReadLeadingDigits) {
    CSettingsFile settings;
    const struct {
        const char* value;
        int expected;
    } cases[] = {{"42", 42}, {"12ab", 12}, {"ab12", 0}, {"-5", 0}, {"", 0}, {"000123", 123}};
    for (const auto& c : cases) {
        settings.setString("n", c.value);
        EXPECT_EQ(settings.getInt("n"), c.expected) << c.value;
    }
    EXPECT_EQ(settings.getInt("absent"), 0);
    // setInt stores the number as decimal text.
    settings.setInt("n", 5050);
    EXPECT_EQ(settings.getString("n"), "5050");
}

TEST(SettingsFile, SwitchesAndOptionDefaults) {
    CSettingsFile settings;
    settings.setKeepAlive(true);
    settings.setWithGroups(true);
    settings.setOnlineOnly(false);
    settings.setSoundOnMessage(true);
    settings.setSaveHistory(true);
    // Switches are stored as the text "1" or "0".
    EXPECT_EQ(settings.getString("Keep_alive"), "1");
    EXPECT_EQ(settings.getString("Online_only"), "0");
    EXPECT_EQ(settings.getWithGroups(), 1);
    EXPECT_EQ(settings.getSoundOnMessage(), 1);
    // Resetting the options section sets each switch shown back to 0, whatever it held before.
    settings.setDefaults(CSettingsFile::SectionOptions);
    EXPECT_EQ(settings.getKeepAlive(), 0);
    EXPECT_EQ(settings.getWithGroups(), 0);
    EXPECT_EQ(settings.getSaveHistory(), 0);
    EXPECT_EQ(settings.getString("Sound_on_message"), "0");
}

TEST(SettingsFile, SavesWholeOwnerOnlyAndReadsBack) {
    TempDir dir;
    const std::string file = dir.file("gateway.cfg");
    writeFile(file, "old:1\r\n");
    ::chmod(file.c_str(), 0644);
    {
        // Destroying this object saves to the path it was built with.
        CSettingsFile settings(file);
        settings.setString("Yahoo_passwd", "pa:ss");
        settings.setInt("Yahoo_port", 5050);
    } // saved when it goes
    // Keys come out in byte order, with uppercase before lowercase, one "key:value\r\n" each.
    // Reading back splits at the first colon, so "pa:ss" survives whole.
    EXPECT_EQ(readFile(file), "Yahoo_passwd:pa:ss\r\nYahoo_port:5050\r\nold:1\r\n");
    // Saving tightens the earlier 0644 mode to owner-only.
    EXPECT_EQ(modeOf(file), 0600u);
    // Only the file itself: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    CSettingsFile again(file);
    EXPECT_EQ(again.getString("Yahoo_passwd"), "pa:ss");
    EXPECT_EQ(again.getInt("Yahoo_port"), 5050);
    EXPECT_EQ(again.getString("old"), "1");

    // A new file is owner-only as well.
    const std::string fresh = dir.file("fresh.cfg");
    { CSettingsFile created(fresh); }
    EXPECT_EQ(modeOf(fresh), 0600u);
    CSettingsFile reread(fresh);
    // Saving an object built on a missing path writes the defaults to the file, so reading it back
    // gives a default host.
    EXPECT_EQ(reread.getString("MSN_host"), "messenger.hotmail.com");

    CSettingsFile nowhere(dir.file("missing-folder/x.cfg"));
    // The parent folder does not exist, so save reports failure.
    EXPECT_FALSE(nowhere.save());
}

TEST(SettingsFile, AValueEndsAtItsFirstLineBreakSoItCannotAddAKey) {
    TempDir dir;
    const std::string file = dir.file("gateway.cfg");
    {
        CSettingsFile settings(file);
        settings.storeTransportSettings(
            CTransportSettings(0, "icq.example", 5190, "123", "pw\r\nKeep_alive:1", 1, 3, 0));
        settings.setString("MSN_login", "me\nMSN_host:evil.example");
        settings.setString("Yahoo_login", "you\rYahoo_host:evil.example");
    }
    EXPECT_EQ(readFile(file).find("evil"), std::string::npos);
    CSettingsFile again(file);
    EXPECT_EQ(again.getString("ICQ_passwd"), "pw");
    // The smuggled switch never became a key, so the switch still reads as 0.
    EXPECT_EQ(again.getKeepAlive(), 0);
    EXPECT_EQ(again.getString("MSN_login"), "me");
    EXPECT_EQ(again.getString("MSN_host"), "messenger.hotmail.com");
    EXPECT_EQ(again.getString("Yahoo_login"), "you");
}

TEST(SettingsFile, TransportSettingsRoundTrip) {
    CSettingsFile settings;
    // The status argument (4) is not stored, so the read below takes the status key set
    // afterwards.
    settings.storeTransportSettings(
        CTransportSettings(2, "aim.example", 443, "screen", "secret", 4, 7, 1251));
    settings.setInt("AOL_status", 5);
    const CTransportSettings aim = settings.readTransportSettings(2);
    EXPECT_EQ(aim.getNetworkId(), 2);
    EXPECT_EQ(aim.getHost(), "aim.example");
    EXPECT_EQ(aim.getPort(), 443);
    EXPECT_EQ(aim.getLogin(), "screen");
    EXPECT_EQ(aim.getPassword(), "secret");
    EXPECT_EQ(aim.getStatus(), 5); // the status key is only read
    EXPECT_EQ(aim.getAttempts(), 7);
    EXPECT_EQ(aim.getCodePage(), 1251);

    // For network 1 the code page is neither stored nor read back, so it reads as 0.
    settings.storeTransportSettings(CTransportSettings(1, "msn.example", 1863, "a@b", "pw", 1, 2, 1252));
    EXPECT_EQ(settings.getString("MSN_codepage"), ""); // MSN keeps no code page
    EXPECT_EQ(settings.readTransportSettings(1).getCodePage(), 0);

    const size_t before = settings.getString("ICQ_host").size();
    // An unknown id stores nothing, as the unchanged length of network 0's host shows.
    settings.storeTransportSettings(CTransportSettings(7, "x", 1, "x", "x", 1, 1, 0));
    EXPECT_EQ(settings.getString("ICQ_host").size(), before);
}

TEST(SettingsFile, ReadTransportSettingsFillsGaps) {
    CSettingsFile settings;
    // An empty host, a zero port and a zero code page count as gaps, so reading fills them from
    // the defaults.
    settings.setString("ICQ_host", "");
    settings.setInt("ICQ_port", 0);
    settings.setInt("ICQ_codepage", 0);
    const CTransportSettings icq = settings.readTransportSettings(0);
    EXPECT_EQ(icq.getHost(), "login.icq.com");
    EXPECT_EQ(icq.getPort(), 5190);
    EXPECT_EQ(icq.getLogin(), "");
    EXPECT_EQ(icq.getPassword(), "");
    // Unset status and attempts for network 0 read as 1 and 3.
    EXPECT_EQ(icq.getStatus(), 1);
    EXPECT_EQ(icq.getAttempts(), 3);
    EXPECT_EQ(icq.getCodePage(), 65001); // not a code page: the machine's, UTF-8

    // A number that is not a known code page also falls back to 65001.
    settings.setInt("ICQ_codepage", 123456);
    EXPECT_EQ(settings.readTransportSettings(0).getCodePage(), 65001);
    settings.setInt("ICQ_codepage", 1252);
    EXPECT_EQ(settings.readTransportSettings(0).getCodePage(), 1252);

    // Network 3 gets its default port and no code page.
    EXPECT_EQ(settings.readTransportSettings(3).getPort(), 5050);
    EXPECT_EQ(settings.readTransportSettings(3).getCodePage(), 0);

    // An unknown id gives network id -1, no host, port -1 and a status and attempt count of 1.
    const CTransportSettings other = settings.readTransportSettings(4);
    EXPECT_EQ(other.getNetworkId(), -1);
    EXPECT_EQ(other.getHost(), "");
    EXPECT_EQ(other.getPort(), -1);
    EXPECT_EQ(other.getStatus(), 1);
    EXPECT_EQ(other.getAttempts(), 1);
    EXPECT_EQ(other.getCodePage(), 0);
}

} // namespace
