/*
 * Builds and sends one SMTP mail through CurlSession. TransferMail first checks every address and
 * that there is a recipient; if not, it raises OnError and returns without connecting. Otherwise
 * it sets up the session and builds the MIME body from the HTML and its pictures, the envelope
 * recipients and the header lines. It then hands these to the easy handle and runs Perform. The
 * libcurl objects sit in unique_ptrs with libcurl's free functions, so every early return releases
 * them.
 */
#include "SmtpTransfer.h"

#include "CurlSession.h"
#include "HtmlImages.h"
#include "MailHeader.h"

#include <curl/curl.h>

#include <ctime>
#include <memory>
#include <random>

namespace kmail {

namespace {

struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// curl_slist_append returns the list's head, which for a non-empty list is the same pointer, so
// resetting without the release would free the list just grown. On failure the old list stays
// owned and unchanged.
bool append(List& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown)
        return false;
    (void)list.release();
    list.reset(grown);
    return true;
}

// Joins the mailboxes with ", "; an empty list gives an empty string.
std::string mailboxes(const std::vector<MailAddress>& list) {
    std::string out;
    for (const MailAddress& a : list) {
        if (!out.empty())
            out += ", ";
        out += FormatMailbox(a.name, a.address);
    }
    return out;
}

// Fixed English day and month names keep the header independent of the locale. Example: now 0
// gives "Date: Thu, 01 Jan 1970 00:00:00 +0000".
std::string dateHeader(long long now) {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday],
                  tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// Sixteen hex digits from two random values plus a fixed domain part, so the Content-IDs of
// different mails differ.
std::string randomSuffix() {
    std::random_device device;
    char text[32];
    std::snprintf(text, sizeof text, "%08x%08x@kavio", device(), device());
    return text;
}

// Checks From, then To, then Cc; the first bad address is the one named in the error.
const MailAddress* firstInvalid(const MailMessage& message) {
    if (!IsValidAddress(message.from.address))
        return &message.from;
    for (const auto* list : {&message.to, &message.cc}) {
        for (const MailAddress& a : *list) {
            if (!IsValidAddress(a.address))
                return &a;
        }
    }
    return nullptr;
}

// The message's parts on the easy handle; false when libcurl could not take one.
bool buildBody(curl_mime* mime, const MailMessage& message) {
    // libcurl copies the bytes given to curl_mime_data, so body may end with this function while
    // the parts live on.
    const HtmlWithPictures body = EmbedPictures(message.html, message.pictureFolder, randomSuffix());
    // The HTML part comes first because multipart/related takes the first part as its root.
    curl_mimepart* html = curl_mime_addpart(mime);
    if (!html || curl_mime_data(html, body.html.data(), body.html.size()) != CURLE_OK ||
        curl_mime_type(html, "text/html; charset=UTF-8") != CURLE_OK ||
        curl_mime_encoder(html, "quoted-printable") != CURLE_OK)
        return false;
    for (const InlinePicture& picture : body.pictures) {
        curl_mimepart* part = curl_mime_addpart(mime);
        List headers;
        // If either header or the part cannot be made, the List frees the headers on return.
        if (!part || !append(headers, "Content-ID: <" + picture.contentId + ">") ||
            !append(headers, "Content-Disposition: inline; filename=\"" + picture.fileName + "\""))
            return false;
        if (curl_mime_data(part, picture.bytes.data(), picture.bytes.size()) != CURLE_OK ||
            curl_mime_type(part, picture.mimeType.c_str()) != CURLE_OK ||
            curl_mime_encoder(part, "base64") != CURLE_OK ||
            curl_mime_headers(part, headers.get(), 1) != CURLE_OK)
            return false;
        (void)headers.release(); // the part owns them now
    }
    return true;
}

} // namespace

std::vector<std::string> MessageHeaders(const MailMessage& message, long long now) {
    std::vector<std::string> headers;
    headers.push_back(dateHeader(now));
    headers.push_back("From: " + FormatMailbox(message.from.name, message.from.address));
    // Reply-To carries only the sender's address, without the display name.
    headers.push_back("Reply-To: <" + StripLineBreaks(message.from.address) + ">");
    headers.push_back("To: " + mailboxes(message.to));
    if (!message.cc.empty())
        headers.push_back("Cc: " + mailboxes(message.cc));
    headers.push_back("Subject: " + EncodeHeaderValue(message.subject));
    // The pictures belong to the HTML that names them.
    headers.push_back("Content-Type: multipart/related");
    return headers;
}

MailResult TransferMail(const ServerSettings& server, const MailMessage& message, const MailEvents& events,
                        const std::atomic<bool>* cancel) {
    const auto refuse = [&](int code, const std::string& text) {
        if (events.OnError)
            events.OnError(code, text);
        return MailResult{false, false, code, text};
    };
    if (const MailAddress* bad = firstInvalid(message))
        return refuse(CURLE_BAD_FUNCTION_ARGUMENT,
                      "Invalid e-mail address: " + StripLineBreaks(bad->address));
    if (message.to.empty())
        return refuse(CURLE_BAD_FUNCTION_ARGUMENT, "No recipient.");

    // Only the proxy password is handed to the masker as a secret.
    CurlSession session("smtp", server, events, cancel, {server.proxy.password});
    // The setup failure is reported here rather than through Perform, so OnError fires once and no
    // start or end event is raised.
    if (const MailResult* failed = session.SetupError())
        return refuse(failed->code, failed->text);
    CURL* easy = session.Easy();
    Mime mime(curl_mime_init(easy));
    List recipients;
    List headers;
    // Each later step runs only while ok holds, so the first failure skips the rest.
    bool ok = mime && buildBody(mime.get(), message);
    // To and Cc both become envelope recipients.
    for (const auto* list : {&message.to, &message.cc}) {
        for (const MailAddress& a : *list)
            ok = ok && append(recipients, "<" + a.address + ">");
    }
    for (const std::string& line : MessageHeaders(message, std::time(nullptr)))
        ok = ok && append(headers, line);
    if (!ok)
        return refuse(CURLE_OUT_OF_MEMORY, "The message could not be built.");
    const std::string from = "<" + message.from.address + ">";
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients.get());
    // With MIMEPOST, libcurl sends these lines as the mail's header.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime.get());
    return session.Perform();
}

} // namespace kmail
