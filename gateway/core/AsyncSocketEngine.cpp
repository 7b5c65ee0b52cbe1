/*
 * Connects one CEngineSocket to a stored server name and port, passes writes through, and turns
 * socket errors and stall-watch timeouts into a single failure path. Every failure goes through
 * fail, which records the LinkFailure, disconnects (closing the socket, resetting state and
 * stopping the stall watch) and only then calls the observer's ConnectionFailed. The stall watch
 * learns of sent bytes from Write, of queued bytes through a callback into the socket, and of
 * received units through received. The state becomes kConnected only when the socket calls
 * setConnected.
 */
#include "AsyncSocketEngine.h"

#include "EngineSocket.h"
#include "OrbiListener.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Nonzero, so fail reports 4 to the observer rather than the 2 kept for the peer's close.
constexpr int kStalled = 1; // ends as a failure other than the peer's close

// Without a current listener the line is dropped.
void log(const char* text) {
    if (COrbiListener* listener = COrbiListener::current())
        listener->writeLog(text);
}

// UnitUnfinished, and any value the switch does not list, falls through to the text after it.
const char* stallText(CStallWatch::Stall stall) {
    switch (stall) {
    case CStallWatch::Stall::Unanswered:
        return "CAsyncSocketEngine: no answer to a keep-alive for a minute; the connection is lost";
    case CStallWatch::Stall::Unacknowledged:
        return "CAsyncSocketEngine: no acknowledgement of a message for a minute; the connection is lost";
    case CStallWatch::Stall::AnswerOverdue:
        return "CAsyncSocketEngine: no whole unit has come in the five minutes after a request the server "
               "answers, though bytes still arrive; the connection is lost";
    case CStallWatch::Stall::UnitUnfinished:
        break;
    }
    return "CAsyncSocketEngine: a unit begun and nothing received for a minute; the connection is lost";
}

} // namespace

// Both stall-watch callbacks capture this; socket is declared before stallWatch, so it already
// exists when the watch is built.
CAsyncSocketEngine::CAsyncSocketEngine(CSocketObserver& observer)
    : observer(&observer), socket(std::make_unique<CEngineSocket>(*this)),
      stallWatch(
          [this](CStallWatch::Stall stall) {
              log(stallText(stall));
              // The failure is recorded as Quiet, not as one read from the socket's error.
              fail(kStalled, LinkFailure::Quiet);
          },
          [this] { return socket->queuedBytes(); }) {}

// Closes the socket without telling the observer.
CAsyncSocketEngine::~CAsyncSocketEngine() {
    Disconnect();
}

// The third argument is ignored and the result is always 0.
int CAsyncSocketEngine::SetServer(const TDesC8& name, int port, int) {
    SetPort(port);
    SetServerName(name);
    return 0;
}

bool CAsyncSocketEngine::Connect() {
    // Reset on each attempt, so a failure read later belongs to this connection.
    lastFailure = LinkFailure::Other;
    // A socket that cannot be created returns false without calling the observer.
    if (!socket->create()) {
        log("Socket create Failed!!!");
        return false;
    }
    socket->setWindow(COrbiListener::getEventWindow());
    // The name ends at its first zero byte.
    const char* bytes = reinterpret_cast<const char*>(serverName.Ptr());
    // Cut at the buffer's length or its first zero byte, whichever comes first: content "host\0xy"
    // of length 7 gives "host".
    std::string name =
        bytes ? std::string(bytes, strnlen(bytes, static_cast<size_t>(serverName.Length()))) : "";
    // A connect refused at once is reported to the observer as 4, yet Connect still returns true.
    if (!socket->connect(name, static_cast<uint16_t>(port)))
        errorNotification(1);
    return true;
}

void CAsyncSocketEngine::Disconnect() {
    // Also a socket still connecting or already failed is closed, so none is left behind.
    socket->close();
    // Back to 0, so IsConnected is false and awaitAnswer is ignored until setConnected.
    state = 0;
    stallWatch.stop();
}

int CAsyncSocketEngine::Write(const TDesC8& data) {
    int n = socket->send(data.Ptr(), data.Length());
    if (n < 0) {
        // The errno is stored in the socket first, because errorNotification reads it back through
        // lastError.
        socket->noteError(errno);
        errorNotification(1);
        return -1;
    }
    // Only successful counts reach the stall watch.
    stallWatch.sent(static_cast<size_t>(n));
    return n;
}

void CAsyncSocketEngine::awaitAnswer(AwaitedAnswer what) {
    if (state == kConnected)
        stallWatch.awaitAnswer(what);
}

void CAsyncSocketEngine::errorNotification(int code) {
    // Code 0 means the peer closed; any other code takes the failure from the socket's last error
    // and whether the link had been established.
    fail(code, code == 0 ? LinkFailure::Closed : linkFailureOf(socket->lastError(), state == kConnected));
}

void CAsyncSocketEngine::fail(int code, LinkFailure why) {
    lastFailure = why;
    Disconnect();
    // Last step, since the observer may free the engine; no member is touched after it.
    observer->ConnectionFailed(code == 0 ? 2 : 4);
}
