#pragma once
// One HTML mail as it is handed to the sender.
#include "MailAddress.h"

#include <string>
#include <vector>

namespace kmail {

struct MailMessage {
    MailAddress from; // the sender's name and address; the address also gets the replies
    std::vector<MailAddress> to;
    std::vector<MailAddress> cc;
    std::string subject;
    std::string html;
    // img src names of html are looked up here by base name.
    std::string pictureFolder;
};

} // namespace kmail
