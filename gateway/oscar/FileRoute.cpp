/*
 * Chooses how a file reaches a contact. Clients of our own kind always go through the gateway.
 * Others go direct only when the stored contact has a non-empty cookie, a non-empty external
 * address and a port other than -1. Otherwise the file goes nowhere.
 */
#include "FileRoute.h"

namespace {

constexpr size_t kAddressLimit = 48;
constexpr int kNoDirectPort = -1;

} // namespace

FileRoute chooseFileRoute(bool ownKind, const CContactElement* stored) {
    if (ownKind) {
        return FileRoute::Gateway;
    }
    if (stored && stored->getDirectCookie().Length() > 0 && !stored->getExternalIp().empty() &&
        stored->getDirectPort() != kNoDirectPort) {
        return FileRoute::Direct;
    }
    return FileRoute::None;
}

std::string directAddressOf(const CContactElement& stored) {
    const std::string address = stored.getExternalIp();
    // An address over 48 characters gives empty text rather than a shortened one.
    return address.size() <= kAddressLimit ? address : std::string();
}
