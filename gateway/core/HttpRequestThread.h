#pragma once
// One HTTPS GET per start, on a thread of its own, whose outcome comes back to the library's
// thread through the event window: the reply's header block as a data message, then a closed
// message (a failure posts only the closed message). The window hands both to this object, which
// passes the bytes to its observer's meByteReceived and the end as ConnectionFailed (0).
//
// A new start or the destruction aborts the running request and joins its thread; messages of
// an earlier request that are still queued are dropped, so none reaches a freed object or is
// taken for a later request's reply.
#include "EventLoop.h"
#include "HttpsGet.h"
#include "SocketObserver.h"
#include "WindowEventSink.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class CHttpRequestThread : public CWindowEventSink {
public:
    // The observer is not owned. Takes the calling thread's loop and the listener's event window.
    explicit CHttpRequestThread(CSocketObserver* observer);
    ~CHttpRequestThread() override;
    CHttpRequestThread(const CHttpRequestThread&) = delete;
    CHttpRequestThread& operator=(const CHttpRequestThread&) = delete;

    void setServer(std::string server) { request.server = std::move(server); }
    void setPort(uint16_t port) { request.port = port; }
    void setObject(std::string object) { request.object = std::move(object); }
    // Header lines, each ended by CR LF; never logged (they carry credentials).
    void setHeaders(std::string headers) { request.headers = std::move(headers); }
    void setRoute(CHttpsRoute route) { request.route = std::move(route); }

    // Starts the request with the fields as they are now.
    void start();
    // Aborts the running request, if any, and waits for its thread.
    void stop();

    const std::string& getServer() const { return request.server; }
    uint16_t getPort() const { return request.port; }
    const std::string& getObject() const { return request.object; }
    // Why the last request that ended brought no reply.
    const CHttpsFailure& lastFailure() const { return failure; }

    // The event window's calls.
    void OnReceive(const uint8_t* bytes, int length) override;
    void OnConnect() override {}
    void OnClose() override;
    void OnConnectError(int) override {}

private:
    static void run(CHttpsGetRequest request, win32::EventLoop* loop, win32::WindowHandle window,
                    CHttpRequestThread* self, std::weak_ptr<int> token,
                    std::shared_ptr<std::atomic<bool>> abort);

    CHttpsGetRequest request;
    win32::EventLoop* loop;
    win32::WindowHandle window;
    CSocketObserver* observer;
    CHttpsFailure failure;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> abort;
    // Alive while the running request's messages may still be delivered.
    std::shared_ptr<int> token;
};
