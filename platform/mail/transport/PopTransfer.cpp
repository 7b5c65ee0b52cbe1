#include "PopTransfer.h"

#include "CurlSession.h"

#include <curl/curl.h>

namespace kmail {

MailResult TransferPopCheck(const ServerSettings& server, const std::string& user,
                            const std::string& password, const MailEvents& events,
                            const std::atomic<bool>* cancel) {
    CurlSession session("pop3", server, events, cancel, {password, server.proxy.password});
    if (session.Easy()) {
        curl_easy_setopt(session.Easy(), CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(session.Easy(), CURLOPT_PASSWORD, password.c_str());
        // A command without a listing: the login, then NOOP; closing the session sends QUIT.
        curl_easy_setopt(session.Easy(), CURLOPT_CUSTOMREQUEST, "NOOP");
        curl_easy_setopt(session.Easy(), CURLOPT_NOBODY, 1L);
    }
    return session.Perform();
}

} // namespace kmail
