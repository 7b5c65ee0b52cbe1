#pragma once
// A main window on the default world whose ICQ account signs on through the held gateway
// (HELD_GATEWAY_PATH, tests/support/heldgateway), which the test drives through gateway_.
#include "MainFormFixture.h"

#include "HeldGatewayControl.h"
#include "KAVIOConMan.h"

#include <fstream>

namespace mainform_test {

class HeldIcqFixture : public MainFormFixture {
protected:
    // The gateway's id of ICQ.
    static constexpr uint32_t kIcqTransport = 0;

    void SetUp() override {
        MainFormFixture::SetUp();
        dwyco_script::setGatewayLibrary(HELD_GATEWAY_PATH);
        ASSERT_TRUE(gateway_.loaded());
        std::ofstream(KWFiles::AppFolder() + "eim.ini", std::ios::binary)
            << "ICQHost=127.0.0.1\r\nICQPort=5190\r\n";
        Settings->ICQName = "123456";
        Settings->ICQPassword = "Pa55w0rd-x9";
        Settings->UseICQ = true;
    }

    // Starts the window's ICQ account and waits until it is signed on.
    static void signOnIcq(TfrmKAV2Main& f) {
        f.UpdateExternalIM(false);
        EXPECT_TRUE(runUntil([&] { return f.ConMan->ExternalIMStatus(DWYCO_EIM_ICQ) == 1; }));
    }

    kavio::test::HeldGatewayControl gateway_{HELD_GATEWAY_PATH};
};

} // namespace mainform_test
