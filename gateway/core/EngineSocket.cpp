/*
 * Passes socket notifications to a CAsyncSocketEngine: received bytes go to its observer and then
 * to the engine, and connects and closes go to the engine and to a local connected flag. Each
 * handler takes the engine's life token first. After calling out, it checks the token before it
 * touches any field again.
 */
#include "EngineSocket.h"

#include "AsyncSocketEngine.h"
#include "LinkWatch.h"
#include "OrbiListener.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

CEngineSocket::CEngineSocket(CAsyncSocketEngine& engine) : engine(&engine) {
    window = COrbiListener::getEventWindow();
}

void CEngineSocket::OnReceive(const uint8_t* bytes, int length) {
    std::weak_ptr<const char> life = engine->lifeToken();
    CSocketObserver& observer = engine->getObserver();
    bool unitFinished = false;
    for (int at = 0; at < length;) {
        // The observer returns how many bytes it consumed, and the loop feeds it the rest until
        // all length bytes are taken. A callback may end the engine's life; once the token has
        // expired, neither the engine nor this object is touched again.
        at += observer.meBytesReceived(bytes + at, length - at);
        if (life.expired())
            return;
        // This is set once any chunk leaves the observer holding no partial unit, even if a later
        // chunk starts another unit.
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

size_t CEngineSocket::queuedBytes() const {
    int unacknowledged = 0;
    const int fd = getSocket();
    // SIOCOUTQ gives the bytes still in the kernel's send queue. A closed socket, a failed call or
    // a negative count adds nothing.
    if (fd < 0 || ::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged < 0)
        unacknowledged = 0;
    return pendingBytes() + static_cast<size_t>(unacknowledged);
}
