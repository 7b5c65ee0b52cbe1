#pragma once
// A sink that owns one non-blocking TCP socket of the library's loop: it connects (a dotted
// address at once, a host name after an asynchronous look-up), sends and receives. Its
// notifications go to its window, the listener's event window.
#include "AsyncSocket.h"
#include "WindowEventSink.h"

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMultyThreadSocket : public CWindowEventSink {
public:
    CMultyThreadSocket() = default;
    ~CMultyThreadSocket() override;

    // A new socket on the calling thread's loop, replacing (and closing) one held before.
    bool create();
    // Keeps the port and the host (names of 100 bytes or more are refused) and starts connecting.
    // False when the start failed: no socket, no window, a name too long, a connect refused at
    // once, or a look-up that could not start.
    bool connect(const std::string& host, uint16_t port);
    // Closes the socket, whether or not it ever connected, and drops unsent bytes.
    void close();
    // Bytes a socket keeps for write readiness at most: a peer that stops reading must not make
    // memory grow without end.
    static constexpr size_t kMaxPending = 1 << 20;

    // Takes all the bytes: sends what the kernel takes now and queues the rest for write
    // readiness. The length, or -1 (errno set) when the send failed; ENOBUFS when the queue
    // would pass kMaxPending, and then nothing is taken.
    int send(const uint8_t* bytes, int length);
    // Count read, 0 when the peer has closed, -2 when there is no socket, -1 for other errors.
    int recv(uint8_t* buffer, int size);
    // Write readiness: sends queued bytes. 0, or the errno of a send that failed.
    int OnWriteReady();
    // The host look-up has answered: connects to its address. 0, or the errno of a connect that
    // failed at once (win32::kHostNotFound when the look-up found no address).
    int connectResolved();

    void OnReceive(const uint8_t*, int) override {}
    void OnConnect() override { connected = true; }
    void OnClose() override { connected = false; }

    void setWindow(win32::WindowHandle handle) { window = handle; }
    int getSocket() const { return socket ? socket->handle() : -1; }
    uint32_t getLookupHandle() const { return lookupHandle; }
    bool isConnected() const { return connected; }
    // The error of the socket's last failure (an errno value, or win32::kHostNotFound for a
    // look-up that found nothing); 0 when none came since create.
    int lastError() const { return error; }
    void noteError(int code) { error = code; }
    size_t pendingBytes() const { return pending.size() - pendingOffset; }

protected:
    bool connected = false;
    win32::WindowHandle window = 0;

private:
    bool start();

    win32::EventLoop* loop = nullptr;
    std::unique_ptr<win32::AsyncSocket> socket;
    int registeredHandle = -1;
    sockaddr_in address{};
    std::string host;
    uint16_t port = 0;
    uint32_t lookupHandle = 0;
    std::vector<uint8_t> pending;
    size_t pendingOffset = 0;
    int error = 0;
};
