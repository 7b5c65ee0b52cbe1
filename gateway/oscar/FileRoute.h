#pragma once
// Which way a file goes to a contact: through the gateways' own messages to a client of our own
// kind, over an ICQ direct connection when the contact's direct-connection data is all known, or
// not at all.
#include "ContactElement.h"

#include <string>

enum class FileRoute {
    Gateway,
    Direct,
    None,
};

// stored is the contact as the manager keeps it (null when it keeps none).
FileRoute chooseFileRoute(bool ownKind, const CContactElement* stored);

// The address text a direct sender connects to: the contact's external address, empty when it
// is longer than the 48 characters kept for it.
std::string directAddressOf(const CContactElement& stored);
