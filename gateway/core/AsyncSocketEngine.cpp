#include "AsyncSocketEngine.h"

#include "EngineSocket.h"
#include "OrbiListener.h"

#include <cstring>
#include <string>

namespace {

constexpr int kStalled = 1; // ends as a failure other than the peer's close

} // namespace

CAsyncSocketEngine::CAsyncSocketEngine(CSocketObserver& observer)
    : observer(&observer), socket(std::make_unique<CEngineSocket>(*this)), stallWatch([this] {
          if (COrbiListener* listener = COrbiListener::current())
              listener->writeLog(
                  "CAsyncSocketEngine: no whole unit received for a minute; the connection is lost");
          errorNotification(kStalled);
      }) {}

CAsyncSocketEngine::~CAsyncSocketEngine() {
    Disconnect();
}

int CAsyncSocketEngine::SetServer(const TDesC8& name, int port, int) {
    SetPort(port);
    SetServerName(name);
    return 0;
}

bool CAsyncSocketEngine::Connect() {
    if (!socket->create()) {
        if (COrbiListener* listener = COrbiListener::current())
            listener->writeLog("Socket create Failed!!!");
        return false;
    }
    socket->setWindow(COrbiListener::getEventWindow());
    // The name ends at its first zero byte.
    const char* bytes = reinterpret_cast<const char*>(serverName.Ptr());
    std::string name =
        bytes ? std::string(bytes, strnlen(bytes, static_cast<size_t>(serverName.Length()))) : "";
    if (!socket->connect(name, static_cast<uint16_t>(port)))
        errorNotification(1);
    return true;
}

void CAsyncSocketEngine::Disconnect() {
    // Also a socket still connecting or already failed is closed, so none is left behind.
    socket->close();
    state = 0;
    stallWatch.stop();
}

int CAsyncSocketEngine::Write(const TDesC8& data) {
    int n = socket->send(data.Ptr(), data.Length());
    if (n < 0) {
        errorNotification(1);
        return -1;
    }
    return n;
}

void CAsyncSocketEngine::errorNotification(int code) {
    Disconnect();
    observer->ConnectionFailed(code == 0 ? 2 : 4);
}
