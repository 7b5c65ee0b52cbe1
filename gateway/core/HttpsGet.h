#pragma once
// One blocking HTTPS GET on libcurl, run on the HTTPS worker's thread: HTTP/1.1, no proxy, no
// cookies, no body, no redirects followed, certificates and host names always verified. Gives
// the reply's status line and header lines, each ended by CR LF, and the empty line.
#include "HttpsRoute.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

struct CHttpsGetRequest {
    std::string server;
    uint16_t port = 0;
    std::string object;
    // Extra header lines, each ended by CR LF, sent as they stand.
    std::string headers;
    CHttpsRoute route;
};

// Reply header blocks are kept to this size: a line that does not fit is dropped whole.
constexpr int kReplyHeaderLimit = 2047;
constexpr long kConnectTimeoutMs = 20000;
constexpr long kTotalTimeoutMs = 60000;

// Why a request brought no reply.
struct CHttpsFailure {
    // libcurl's reason as it states it ("SSL peer certificate or SSH remote key was not OK").
    std::string reason;
    // The server could not be verified (its certificate or its name): trying again changes nothing.
    bool untrusted = false;
};

// The reply's header block, or nothing when no reply came (no connection, a TLS or protocol
// failure, a time-out, or `abort` set meanwhile); then failure, when given, says why. The body is
// not read.
std::optional<std::string> httpsGet(const CHttpsGetRequest& request, const std::atomic<bool>& abort,
                                    CHttpsFailure* failure = nullptr);

// True when the host is a plain DNS name (letters, digits, '-' and '.') and the path starts with
// "/" and holds only printable ASCII without blanks: what may be put into a request's address.
bool isValidHttpsTarget(const std::string& host, const std::string& path);

// libcurl's process set-up; done once, on the first call.
void initHttpsOnce();
