#include "EngineSocket.h"

#include "AsyncSocketEngine.h"
#include "LinkWatch.h"
#include "OrbiListener.h"

CEngineSocket::CEngineSocket(CAsyncSocketEngine& engine) : engine(&engine) {
    window = COrbiListener::getEventWindow();
}

void CEngineSocket::OnReceive(const uint8_t* bytes, int length) {
    std::weak_ptr<const char> life = engine->lifeToken();
    CSocketObserver& observer = engine->getObserver();
    bool unitFinished = false;
    for (int at = 0; at < length;) {
        at += observer.meBytesReceived(bytes + at, length - at);
        if (life.expired())
            return;
        unitFinished = unitFinished || !observer.meHoldsPartialUnit();
    }
    engine->received(unitFinished, observer.meHoldsPartialUnit());
}

void CEngineSocket::OnConnect() {
    std::weak_ptr<const char> life = engine->lifeToken();
    if (!watchLink(getSocket())) {
        if (COrbiListener* listener = COrbiListener::current())
            listener->writeLog("CEngineSocket: the link watch could not be set; a dead link is found late");
    }
    engine->setConnected();
    engine->getObserver().MeConnected();
    if (!life.expired())
        connected = true;
}

void CEngineSocket::OnClose() {
    std::weak_ptr<const char> life = engine->lifeToken();
    engine->errorNotification(0);
    if (!life.expired())
        connected = false;
}

void CEngineSocket::OnConnectError(int code) {
    close();
    engine->errorNotification(code);
}
