#pragma once
// Mail addresses as people type them: a list of entries joined by commas, each a bare address
// or a display name (quoted or not) followed by the address in angle brackets.
#include <string>
#include <string_view>
#include <vector>

namespace kmail {

struct MailAddress {
    std::string name; // without its quotes; empty when none was given
    std::string address;
    bool operator==(const MailAddress&) const = default;
};

struct AddressList {
    bool ok = true;
    std::vector<MailAddress> addresses;
    std::string error; // the entry that could not be read, when not ok
};

// True for local@domain with a dotted or plain host name and no spaces, controls or specials.
bool IsValidAddress(std::string_view address);

// Reads the list; CR and LF are dropped first, empty entries are skipped. Any entry that is not
// a valid address (with or without a name) fails the whole list.
AddressList ParseAddressList(std::string_view text);

} // namespace kmail
