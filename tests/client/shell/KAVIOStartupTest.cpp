#include "KAVIOStartup.h"
#include "ClientFolderRegistry.h"
#include "KAV2Settings.h"
#include "KAVIOglobal.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

using kavio::test::TempHome;
using kavio::test::writeFile;

namespace {

TEST(KAVIOStartupTest, RatesFollowTheConnectionType) {
    const struct {
        const char* type; // [Modem] ConnectionType, empty for none
        int send;
        int receive;
    } cases[] = {
        {"", 20, 30}, {"0", 20, 30}, {"1", 128, 128}, {"2", 256, 256}, {"5", 50, 70}, {"-1", 50, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TempHome home;
        std::string ini = "[Modem]\r\nKbpsSend=50\r\nKbpsRcv=70\r\n";
        if (*c.type)
            ini += std::string("ConnectionType=") + c.type + "\r\n";
        writeFile(home.app().file("kavio.ini"), ini);
        KAVIOglobal::OptionsNetworkPage = 3;

        ASSERT_EQ(KAVIOStartup::Initialize(), 0);
        ASSERT_TRUE(Settings);
        EXPECT_EQ(Settings->KbpsSend, c.send);
        EXPECT_EQ(Settings->KbpsRcv, c.receive);
        EXPECT_EQ(KAVIOglobal::OptionsNetworkPage, 0);
        Settings.reset();
    }
}

TEST(KAVIOStartupTest, NamesTheClientFolderForTheBackupProgram) {
    TempHome home;
    ASSERT_EQ(KAVIOStartup::Initialize(), 0);
    EXPECT_EQ(ClientFolderRegistry::FindClientFolder(), home.app().folder());
    Settings.reset();
}

} // namespace
