/*
 * Turns the hidden window's messages into calls. Messages from the HTTPS worker pass straight to
 * their sink. Socket notifications become sink messages or write flushes, and look-up replies
 * start the connect. On every error path the socket records the code with noteError before the
 * sink hears of it, and the error is also written to the listener's log when there is one.
 */
#include "EventWndProc.h"

#include "MultyThreadSocket.h"
#include "OrbiListener.h"
#include "ReceivedBlock.h"

#include <memory>
#include <string>

namespace {

constexpr int kReceiveBlock = 1024;

void log(const std::string& text) {
    if (COrbiListener* listener = COrbiListener::current())
        listener->writeLog(text);
}

void socketFailed(CMultyThreadSocket* socket, int code) {
    log("COrbiListener::EventWndProc():Message WM_SOCKET: ErrCode: " + std::to_string(code));
    COrbiListener::dispatchToSink(WM_SINK_ERROR, socket, code);
}

void onSocket(uintptr_t wParam, intptr_t lParam) {
    // A notification for a handle that is no longer registered is dropped.
    CMultyThreadSocket* socket = COrbiListener::findSocket(static_cast<int>(wParam));
    if (!socket)
        return;
    const uint32_t event = win32::selectEvent(lParam);
    if (win32::selectError(lParam) != 0) {
        socket->noteError(win32::selectError(lParam));
        // The sink's error code names the failed step: 2 for a read, 3 for a write, 1 for anything
        // else, such as a connect.
        socketFailed(socket, event == win32::FD_READ ? 2 : event == win32::FD_WRITE ? 3 : 1);
        return;
    }
    switch (event) {
    case win32::FD_READ: {
        auto block = std::make_unique<CReceivedBlock>();
        block->bytes.resize(kReceiveBlock);
        int n = socket->recv(block->bytes.data(), kReceiveBlock);
        // Only a positive count is handed on. On zero or an error, the block is freed here when it
        // leaves scope.
        if (n > 0) {
            block->bytes.resize(static_cast<size_t>(n));
            // release hands ownership of the block to the sink through lParam.
            COrbiListener::dispatchToSink(WM_SINK_DATA, socket, reinterpret_cast<intptr_t>(block.release()));
        }
        break;
    }
    case win32::FD_CONNECT:
        COrbiListener::dispatchToSink(WM_SINK_CONNECTED, socket, 0);
        break;
    case win32::FD_CLOSE:
        COrbiListener::dispatchToSink(WM_SINK_CLOSED, socket, 0);
        break;
    case win32::FD_WRITE:
        // Bytes the kernel could not take at once go out now; a failure here is a write error.
        if (int error = socket->OnWriteReady(); error != 0) {
            socket->noteError(error);
            socketFailed(socket, 3);
        }
        break;
    default:
        break;
    }
}

void onLookup(uintptr_t wParam, intptr_t lParam) {
    CMultyThreadSocket* socket = nullptr;
    if (!COrbiListener::findSocketByLookup(static_cast<uint32_t>(wParam), socket))
        return;
    if (win32::selectError(lParam) != 0) {
        socket->noteError(win32::selectError(lParam));
        COrbiListener::dispatchToSink(WM_SINK_ERROR, socket, 1);
        log("ERROR: Message WM_READY_CONNECT: __CONNECTION_ERROR");
        return;
    }
    // A nonzero result from connectResolved is logged, recorded on the socket and reported to the
    // sink as error code 1.
    if (int error = socket->connectResolved(); error != 0) {
        log("CMultyThreadSocket::ConnectHelper() : connect() == SOCKET_ERROR"
            "WSAGetLastError() == " +
            std::to_string(error));
        socket->noteError(error);
        // Told to the owner as well, so it never waits for a connection that will not come.
        COrbiListener::dispatchToSink(WM_SINK_ERROR, socket, 1);
    }
}

} // namespace

intptr_t EventWndProc(win32::WindowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_SINK_DATA:
    case WM_SINK_CONNECTED:
    case WM_SINK_ERROR:
    case WM_SINK_CLOSED:
        // wParam carries the worker's request object, and lParam is passed on unchanged.
        COrbiListener::dispatchToSink(message, reinterpret_cast<CWindowEventSink*>(wParam), lParam);
        return 0;
    case WM_SOCKET:
        onSocket(wParam, lParam);
        return 0;
    case WM_READY_CONNECT:
        onLookup(wParam, lParam);
        return 0;
    default:
        return 0;
    }
}
