/*
 * Wraps one libcurl easy handle for a single mail transfer. The constructor checks the server and
 * proxy names and then sets every common option. A failure there is kept in setupError_ and leaves
 * the handle null, so callers add their protocol options only when Easy() is set. Perform either
 * reports the setup failure without start or end events, or runs the transfer. During the run
 * libcurl calls Debug, which feeds the masked trail and remembers the last refusal, and Progress,
 * which raises transfer events and reads the cancel flag. Perform closes the handle itself, so a
 * session runs once.
 */
#include "CurlSession.h"

#include <curl/curl.h>

#include <mutex>

namespace kmail {

namespace {

// curl_global_init must run before any handle is made and must not run on several threads at once,
// hence call_once.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ASCII letters, digits, hyphen and dot only, so an IPv6 literal in brackets is not accepted.
bool isHostByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// libcurl's debug callback: hands the raw block to the session given as user data and returns 0,
// as libcurl requires.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    static_cast<CurlSession*>(user)->Debug(static_cast<int>(type), data, size);
    return 0;
}

// A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which Perform reports as
// cancelled.
int onProgress(void* user, curl_off_t, curl_off_t downloadNow, curl_off_t uploadTotal, curl_off_t uploadNow) {
    return static_cast<CurlSession*>(user)->Progress(downloadNow, uploadTotal, uploadNow);
}

// HttpTunnel and None both map to an HTTP proxy; the constructor switches the tunnel on
// separately.
long curlProxyType(ProxyType type) {
    switch (type) {
    case ProxyType::Socks4:
        return CURLPROXY_SOCKS4;
    case ProxyType::Socks5:
        return CURLPROXY_SOCKS5;
    default:
        return CURLPROXY_HTTP;
    }
}

} // namespace

// The host is everything before the first colon and the port everything after it. Example:
// "mail.host.net:587" passes with port 587, while "host:", ":25", "host:0", "host:70000" and
// "host:25:1" all fail. The five-digit cap keeps std::stoi from overflowing.
bool IsValidServer(const std::string& server) {
    const size_t colon = server.find(':');
    const std::string host = server.substr(0, colon);
    if (host.empty() || host.front() == '.' || host.front() == '-')
        return false;
    for (char c : host) {
        if (!isHostByte(c))
            return false;
    }
    if (colon == std::string::npos)
        return true;
    const std::string port = server.substr(colon + 1);
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port) {
        if (c < '0' || c > '9')
            return false;
    }
    const int number = std::stoi(port);
    return number > 0 && number < 65536;
}

CurlSession::CurlSession(const std::string& scheme, const ServerSettings& settings, const MailEvents& events,
                         const std::atomic<bool>* cancel, std::vector<std::string> secrets)
    : events_(events), cancel_(cancel), masker_(std::move(secrets)) {
    if (!IsValidServer(settings.server)) {
        setupError_ = {false, false, CURLE_URL_MALFORMAT, "Invalid mail server: " + settings.server};
        return;
    }
    const ProxySettings& proxy = settings.proxy;
    // The proxy port comes from its own field, so a host carrying ":port" is refused, as are ports
    // outside 1 to 65535.
    if (proxy.type != ProxyType::None &&
        (!IsValidServer(proxy.host) || proxy.host.find(':') != std::string::npos || proxy.port <= 0 ||
         proxy.port > 65535)) {
        setupError_ = {false, false, CURLE_URL_MALFORMAT, "Invalid firewall host: " + proxy.host};
        return;
    }
    initCurlOnce();
    easy_ = curl_easy_init();
    if (!easy_) {
        setupError_ = {false, false, CURLE_FAILED_INIT, "The mail transfer could not be set up."};
        return;
    }
    const std::string url = scheme + "://" + settings.server + "/";
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    // Only the given scheme is permitted on this handle.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, scheme.c_str());
    // Keeps libcurl from using signals, as a program with several threads needs.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // The connection ends with the transfer, so its QUIT shows in the trail.
    curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
    // libcurl writes a readable message here when the transfer fails; the buffer is a member, so
    // it lives as long as the handle.
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    // STARTTLS or STLS whenever the server lists it; peers are always verified.
    curl_easy_setopt(easy_, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.extraCaPem.empty()) {
        // CURL_BLOB_COPY makes libcurl copy the bytes, so the local blob may go out of scope after
        // the call.
        curl_blob blob{const_cast<char*>(settings.extraCaPem.data()), settings.extraCaPem.size(),
                       CURL_BLOB_COPY};
        curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, settings.timeouts.connectMs);
    curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, settings.timeouts.responseSeconds);
    // Together with the next option, a transfer that moves fewer than 1 byte a second for
    // stallSeconds is dropped.
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, settings.timeouts.stallSeconds);
    // Verbose output is what makes libcurl call the debug function that fills the trail.
    curl_easy_setopt(easy_, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy_, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(easy_, CURLOPT_DEBUGDATA, this);
    // Progress calls are off by default; turning them on drives Progress and with it the cancel
    // check.
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    if (proxy.type != ProxyType::None) {
        curl_easy_setopt(easy_, CURLOPT_PROXY, proxy.host.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
        curl_easy_setopt(easy_, CURLOPT_PROXYTYPE, curlProxyType(proxy.type));
        if (proxy.type == ProxyType::HttpTunnel)
            curl_easy_setopt(easy_, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!proxy.user.empty()) {
            curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
            curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
        }
    }
}

CurlSession::~CurlSession() {
    Close();
}

// Sets easy_ to null, so a second call, such as the destructor's after Perform, does nothing.
void CurlSession::Close() {
    if (easy_)
        curl_easy_cleanup(easy_);
    easy_ = nullptr;
}

void CurlSession::trail(const std::vector<std::string>& lines) const {
    if (!events_.OnTrail)
        return;
    for (const std::string& line : lines)
        events_.OnTrail(line);
}

// A block may hold several lines. The masker splits and masks them, and each line comes back with
// a two-character direction prefix.
void CurlSession::Debug(int type, const char* data, size_t size) {
    const std::string_view text(data, size);
    switch (type) {
    case CURLINFO_TEXT:
        trail(masker_.Note(text));
        break;
    case CURLINFO_HEADER_OUT:
        trail(masker_.Sent(text));
        break;
    case CURLINFO_HEADER_IN: {
        const std::vector<std::string> lines = masker_.Received(text);
        for (const std::string& line : lines) {
            // Drops the "< " prefix. SMTP replies of class 4 or 5 and POP3 "-ERR" count as
            // refusals, and only the latest is kept for Perform's error text.
            lastLine_ = line.substr(2);
            if (lastLine_.starts_with('4') || lastLine_.starts_with('5') || lastLine_.starts_with("-ERR"))
                lastRefusal_ = lastLine_;
        }
        trail(lines);
        break;
    }
    default: // the message itself and TLS records stay out of the trail
        break;
    }
}

int CurlSession::Progress(long long downloadNow, long long uploadTotal, long long uploadNow) {
    // Once the whole message has gone, the server's answer decides: a cancel then would report
    // a mail as not sent that the server may already have taken.
    if (uploadTotal > 0 && uploadNow >= uploadTotal)
        bodySent_ = true;
    // Uploads and downloads are summed, and OnTransfer fires only when the sum changes; lastBytes_
    // starting at -1 makes the first call raise it even at 0 bytes.
    const long long bytes = downloadNow + uploadNow;
    if (bytes != lastBytes_) {
        lastBytes_ = bytes;
        if (events_.OnTransfer)
            events_.OnTransfer(bytes, lastLine_);
    }
    // With no cancel flag, or with a body already sent in full, the transfer is never aborted.
    return cancel_ && cancel_->load() && !bodySent_ ? 1 : 0;
}

void CurlSession::fail(int code, std::string text) {
    if (events_.OnError)
        events_.OnError(code, text);
}

MailResult CurlSession::Perform() {
    if (!setupError_.ok) {
        fail(setupError_.code, setupError_.text);
        return setupError_;
    }
    if (events_.OnStartTransfer)
        events_.OnStartTransfer();
    const CURLcode code = curl_easy_perform(easy_);
    long reply = 0;
    // The server's last reply code, or 0 when none came.
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &reply);
    MailResult result{code == CURLE_OK, code == CURLE_ABORTED_BY_CALLBACK, 0, {}};
    if (!result.ok) {
        // A server refusal (reply 400 or above) gives its own code, else libcurl's error is used.
        // Example: a recipient rejected with 550 gives code 550 and the error text followed by "
        // (550 ...)" from lastRefusal_.
        result.code = reply >= 400 ? static_cast<int>(reply) : static_cast<int>(code);
        result.text = result.cancelled  ? "Cancelled"
                      : errorBuffer_[0] ? errorBuffer_
                                        : curl_easy_strerror(code);
        if (!lastRefusal_.empty())
            result.text += " (" + lastRefusal_ + ")";
    }
    Close();
    if (events_.OnEndTransfer)
        events_.OnEndTransfer();
    // OnError comes after OnEndTransfer, so a listener sees the end before the failure.
    if (!result.ok)
        fail(result.code, result.text);
    return result;
}

} // namespace kmail
