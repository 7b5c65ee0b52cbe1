#pragma once
// The HTTP client a login class derives from: it builds each request from the subclass's path
// and header lines, runs it on its HTTPS worker, retries a request that brought no reply until
// three attempts were made, and parses the reply into a message of header lines that it hands to
// the subclass. Everything runs on the library's thread.
#include "BaseClass.h"
#include "HTTPMessage.h"
#include "HttpRequestThread.h"
#include "SocketObserver.h"

#include <memory>
#include <string>
#include <vector>

class COrbiHTTPClient : public CSocketObserver, public CBaseClass {
public:
    enum class State { Created = 1, Building = 2, Running = 3, Received = 4 };

    static constexpr int kMaxAttempts = 3;
    static constexpr int kReceiveSize = 2500;
    static constexpr int kPathSize = 100;

    explicit COrbiHTTPClient(IEventSink* logSink = nullptr);
    ~COrbiHTTPClient() override;

    void createWorker();
    // The worker's server: the descriptor's bytes up to a zero byte; nothing changes when the
    // descriptor is full (no room to end it).
    void setServerName(const TDesC8& host);
    void setPort(uint16_t port);
    void connect() {}
    // Builds the request from the subclass and starts it; when the header lines cannot be built
    // nothing is sent and the subclass's requestFailed runs.
    void sendRequest();
    // Starts the same request again, counting an attempt.
    void reconnect();
    // Stops the running request (its owner is going away): nothing of it reaches the subclass.
    void abortRequest();

    // Parses one reply of the buffer from start into the response: the status line must begin
    // with "HTTP"; each following line up to the empty one is split at its first ":" (blanks
    // after it skipped, a CR before the LF dropped); a line without ":" is skipped. Gives the
    // position after the empty line (or the buffer's end), or -1 when no reply starts there.
    int parseResponses(const TDesC8& buffer, int start);

    // The worker's results.
    void ConnectionFailed(int code) override;
    void MeConnected() override {}
    void meByteReceived(uint8_t byte) override;

    State getState() const { return state; }
    int getAttempts() const { return attempts; }
    const CHTTPMessage& getResponse() const { return response; }

    // Test seam: the worker's TLS trust and connection mapping.
    void setHttpsRoute(CHttpsRoute route);
    // The reply dump in the log shows this header's value as a mask (case-insensitive name).
    void hideHeaderInLog(std::string name);

protected:
    virtual void getObjectPath(TDes8& path) = 0;
    // The request's extra header lines, each ended by CR LF; false when they cannot be built.
    virtual bool getRequestHeaders(std::string& headers) = 0;
    virtual void responseReceived() = 0;
    virtual void requestFailed() = 0;

    // A new series of requests: no attempts made, nothing received.
    void resetRequests();

private:
    // Index of the line's first ":" before its end, or -1.
    static int findHeaderSeparator(const TDesC8& buffer, int lineStart, int lineEnd);
    // The start of the line after the one that ends at the LF at `lf`.
    static int getPosAfterEnter(int lf) { return lf + 1; }
    void startWorker();
    std::string replyForLog(const TDesC8& reply) const;

    TFixedBuf8<kReceiveSize> receiveBuffer;
    State state = State::Created;
    int attempts = 0;
    bool overflowLogged = false;
    std::unique_ptr<CHttpRequestThread> worker;
    CHTTPMessage response;
    std::vector<std::string> hiddenHeaders;
};
