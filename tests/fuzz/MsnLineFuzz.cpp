// Arbitrary bytes into the MSN notification-server and switchboard receivers, as the socket
// hands them over one by one, on connections that are open. The first byte picks the receiver
// (bit 0) and, for the switchboard, whether it answers a call (bit 1).
//
// This program's socket engines never open a socket: the addresses in the input go nowhere.
#include "DiscardingEngine.h"
#include "MSNMain.h"
#include "MSNNotificationServer.h"
#include "MSNSwitchboardServer.h"
#include "SocketEngine.h"
#include "TransportManager.h"

#include <cstddef>
#include <cstdint>

namespace {} // namespace

std::unique_ptr<CSocketEngine> CSocketEngine::create(CSocketObserver&) {
    return std::make_unique<fuzz::DiscardingEngine>();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static CTransportManager manager(nullptr, CTransportFactory{});
    const CTransportSettings settings(1, "127.0.0.1", 1863, "fuzz@example.com", "pw", 1, 0, 0);
    CMSNMain main(manager, settings);
    if (data[0] & 1) {
        CMSNNotificationServer ns(manager, settings, main);
        ns.connect();
        ns.MeConnected();
        for (size_t i = 1; i < size; ++i)
            ns.meByteReceived(data[i]);
        ns.ConnectionFailed(4);
    } else {
        const auto mode =
            (data[0] & 2) ? CMSNSwitchboardServer::Mode::Answering : CMSNSwitchboardServer::Mode::Calling;
        CMSNSwitchboardServer sb(manager, settings, main, mode);
        sb.go();
        sb.MeConnected();
        for (size_t i = 1; i < size; ++i)
            sb.meByteReceived(data[i]);
        sb.ConnectionFailed(4);
    }
    return 0;
}
