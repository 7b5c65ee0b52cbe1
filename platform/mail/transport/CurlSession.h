#pragma once
// One libcurl transfer to a mail server, set up the same way for SMTP and POP3: TLS upgraded
// whenever the server offers it and always verified, the proxy, the time-outs, the trail with
// logins masked, progress events, and a cancel flag read while the transfer runs.
#include "MailTypes.h"
#include "TrailMasker.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

typedef void CURL;

namespace kmail {

// The host and optional port as given, when they make a valid server name.
bool IsValidServer(const std::string& server);

class CurlSession {
public:
    // scheme is "smtp" or "pop3". secrets are hidden wherever they show in the trail.
    CurlSession(const std::string& scheme, const ServerSettings& settings, const MailEvents& events,
                const std::atomic<bool>* cancel, std::vector<std::string> secrets);
    ~CurlSession();
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // Nothing when the handle and every common option could be set up, else the failure.
    const MailResult* SetupError() const { return setupError_.ok ? nullptr : &setupError_; }
    CURL* Easy() const { return easy_; }

    // Runs the transfer between the start and end events; a failure also raises OnError.
    MailResult Perform();
    // Closes the connection (its QUIT shows in the trail) before the events go.
    void Close();

    // Called by libcurl.
    void Debug(int type, const char* data, size_t size);
    int Progress(long long downloadNow, long long uploadTotal, long long uploadNow);

private:
    void fail(int code, std::string text);
    void trail(const std::vector<std::string>& lines) const;

    CURL* easy_ = nullptr;
    MailEvents events_;
    const std::atomic<bool>* cancel_;
    TrailMasker masker_;
    MailResult setupError_{true, false, 0, {}};
    std::string lastLine_;
    std::string lastRefusal_;
    long long lastBytes_ = -1;
    bool bodySent_ = false;
    char errorBuffer_[256] = {};
};

} // namespace kmail
