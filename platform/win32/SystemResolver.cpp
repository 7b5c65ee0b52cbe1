/*
 * Resolves a name through getaddrinfo, asking only for IPv4 stream addresses, and returns the
 * first IPv4 address in the list, or nothing.
 */
#include "SystemResolver.h"

#include <netdb.h>
#include <sys/socket.h>

namespace win32 {

std::optional<in_addr> SystemResolver::resolve(const std::string& name) {
    // An empty name fails here, without a call into the system resolver.
    if (name.empty())
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // On failure there is no list to free, so the return comes before freeaddrinfo.
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list)
        return std::nullopt;
    std::optional<in_addr> result;
    // Takes the first entry that is IPv4 and carries an address; the list is freed after the loop
    // whether one was found or not.
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr) {
            result = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr;
            break;
        }
    }
    ::freeaddrinfo(list);
    return result;
}

} // namespace win32
