/*
 * Runs one blocking HTTPS GET with libcurl and keeps only the reply's header block. httpsGet
 * checks the target, builds the URL and the header list, then points curl's header, body and
 * progress callbacks at a HeaderBlock and the caller's abort flag. onHeader collects the lines,
 * onBody ends the transfer once the headers are complete, and onProgress ends it when abort is
 * set. Once curl returns, abort is judged first, then whether the header block came whole.
 */
#include "HttpsGet.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// The headers of the reply being received. An interim (1xx) reply's lines are replaced by the
// next reply's.
struct HeaderBlock {
    std::string bytes;
    bool complete = false;
};

// curl calls this once per header line, the status line included; returning any length but the
// line's own fails the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& block = *static_cast<HeaderBlock*>(user);
    const size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        block.bytes.clear();
        block.complete = false;
    }
    // Example: with 2040 bytes kept, a 10-byte line would reach 2050 and is dropped, while the
    // 2-byte empty line still fits and ends the block.
    if (block.bytes.size() + length <= static_cast<size_t>(kReplyHeaderLimit))
        block.bytes.append(line);
    if (line == "\r\n" || line == "\n")
        block.complete = true;
    return length;
}

// The body is never read: its first bytes end the transfer.
size_t onBody(char*, size_t size, size_t count, void* user) {
    const auto& block = *static_cast<const HeaderBlock*>(user);
    // Returning fewer bytes than given makes curl end the transfer with a write error; complete
    // being set is what lets httpsGet take that as a reply.
    return block.complete ? 0 : size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return ends the transfer; curl calls this repeatedly while the transfer runs.
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// On failure the list keeps its old nodes. The release comes first because grown is usually the
// same head, which reset would otherwise free.
bool append(List& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown)
        return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

bool isHostByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The server's certificate or name did not verify.
bool isTrustFailure(CURLcode code) {
    return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
           code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH ||
           code == CURLE_SSL_INVALIDCERTSTATUS;
}

} // namespace

void initHttpsOnce() {
    static std::once_flag once;
    // curl_global_init must come before any easy handle; call_once runs it exactly once, whichever
    // threads call first.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isValidHttpsTarget(const std::string& host, const std::string& path) {
    if (host.empty() || path.empty() || path.front() != '/')
        return false;
    for (char c : host) {
        if (!isHostByte(c))
            return false;
    }
    for (char c : path) {
        // Rejects control bytes, the blank, and every byte above '~', whether char is signed or
        // not.
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

std::optional<std::string> httpsGet(const CHttpsGetRequest& request, const std::atomic<bool>& abort,
                                    CHttpsFailure* failure) {
    // Only a caller that passed a holder learns the reason; the set-up failures below return
    // nothing without one.
    const auto fail = [failure](std::string reason, bool untrusted = false) -> std::optional<std::string> {
        if (failure)
            *failure = {std::move(reason), untrusted};
        return std::nullopt;
    };
    if (!isValidHttpsTarget(request.server, request.object))
        return fail("not a valid address: " + request.server);
    Easy easy(curl_easy_init());
    if (!easy)
        return std::nullopt;
    CURL* e = easy.get();
    const std::string url = "https://" + request.server + ":" + std::to_string(request.port) + request.object;

    // curl's own Accept line is not ours to send; the extra lines go out as they stand.
    List headers;
    // An Accept line with no value makes curl send no Accept header at all.
    if (!append(headers, "Accept:"))
        return std::nullopt;
    std::string_view rest = request.headers;
    // Example: "A: 1\r\nB: 2" yields "A: 1" and "B: 2"; a last line without CR LF is still taken,
    // and empty lines are skipped.
    while (!rest.empty()) {
        const size_t end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
        if (!line.empty() && !append(headers, std::string(line)))
            return std::nullopt;
    }
    List connectTo;
    for (const std::string& mapping : request.route.connectTo) {
        if (!append(connectTo, mapping))
            return std::nullopt;
    }

    HeaderBlock block;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // An empty proxy turns off every proxy, those named by the environment included.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without this, curl's time-outs could rely on signals, which a worker thread must not take.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &block);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &block);
    // The progress callback, and so the abort flag, is only consulted with progress turned on.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&abort));
    if (connectTo)
        curl_easy_setopt(e, CURLOPT_CONNECT_TO, connectTo.get());
    if (!request.route.caPem.empty()) {
        // With CURL_BLOB_COPY curl keeps its own copy of the PEM, so ca may go out of scope.
        curl_blob ca{const_cast<char*>(request.route.caPem.data()), request.route.caPem.size(),
                     CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &ca);
    }

    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(e);
    // A reply whose headers came whole counts, whatever happened to its body afterwards.
    if (abort.load())
        return fail("aborted");
    if (!block.complete) {
        // curl's text for the code, followed by the error buffer's detail when curl filled it in.
        std::string reason = curl_easy_strerror(code);
        if (detail[0])
            reason += ": " + std::string(detail);
        return fail(std::move(reason), isTrustFailure(code));
    }
    return block.bytes;
}
