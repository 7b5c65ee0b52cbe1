#pragma once
// Scripts that make a FakeOscarServer behave as an ICQ or AIM login server or as a BOS server.
#include "FakeOscarServer.h"

#include <string>
#include <vector>

namespace kavio::test::oscar {

// Hello, then the login reply (screen name, BOS address, cookie) on channel 4 to the login frame.
void scriptIcqLogin(FakeOscarServer& server, const std::string& bosAddress, const std::string& cookie);
// Hello, the key (17/07) to the key request, the login reply (17/03) to the digest.
void scriptAimLogin(FakeOscarServer& server, const std::string& key, const std::string& bosAddress,
                    const std::string& cookie);
// Hello, then the sign-on handshake; the contact list (one 13/06 body per reply) answers the list
// check; the offline-message request is answered by one ICQ offline record per text and the end
// record.
void scriptBos(FakeOscarServer& server, const std::vector<std::string>& rosterReplies,
               const std::vector<std::pair<uint32_t, std::string>>& offlineMessages);

} // namespace kavio::test::oscar
