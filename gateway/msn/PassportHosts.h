#pragma once
// The Passport login's addresses: the three login hosts, the account domains that choose them,
// the service address named in every request's OrgURL, and the login path.
#include <array>
#include <string_view>

namespace passport {

// Accounts of the partner domains.
inline constexpr std::string_view kPartnerLoginHost = "msnialogin.passport.com";
// Accounts of the service's own mail domain; also where a login object starts.
inline constexpr std::string_view kMailLoginHost = "login.passport.com";
// Every other account, and a login without "@".
inline constexpr std::string_view kGeneralLoginHost = "loginnet.passport.com";

inline constexpr std::array<std::string_view, 3> kPartnerDomains = {"msn.com", "passport.com", "webtv.net"};
inline constexpr std::string_view kMailDomain = "hotmail.com";

inline constexpr std::string_view kOrgUrl = "http://messenger.msn.com";
inline constexpr std::string_view kLoginPath = "/login2.srf";
inline constexpr int kLoginPort = 443;

// Redirects followed in one login, as browsers and libcurl cap them.
inline constexpr int kMaxRedirects = 10;

// The hosts the account's password may be sent to.
inline constexpr std::array<std::string_view, 3> kLoginHosts = {kPartnerLoginHost, kMailLoginHost,
                                                                kGeneralLoginHost};

} // namespace passport
