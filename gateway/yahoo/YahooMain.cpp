// The session's life, the login and everything it sends.
#include "YahooMain.h"

#include "LogMask.h"

#include "TextHelpers.h"
#include "YahooManagerOwner.h"
#include "YahooService.h"

namespace {

// The two-byte separator that appendField writes after each key and after each value.
const std::string kSeparator("\xC0\x80");

// Only ASCII letters change; every other byte, including each byte of a multi-byte UTF-8
// character, is kept.
std::string lowerCased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Own status to the key 10 value of service 3; "" where the status sends nothing that way.
const char* ownStatusValue(int status) {
    // Status 1 never reaches here (changeStatus sends IsBack for it); any status not listed gives
    // "", and changeStatus then sends nothing.
    switch (status) {
    case 0:
        return "1515563606";
    case 2:
        return "2";
    case 4:
        return "999";
    case 5:
        return "9";
    case 6:
        return "12";
    default:
        return "";
    }
}

constexpr int kStatusOnline = 1;

} // namespace

CYahooMain::CYahooMain(CTransportManager& manager, const CTransportSettings& settings, int)
    : BaseServer(settings.getNetworkId(), nullptr), CYahooNetwork(settings) {
    // The owner made from the manager is kept by adoptOwner, and owner_ is the pointer the auth
    // part is then told to use.
    adoptOwner(std::make_unique<CYahooManagerOwner>(manager));
    CYahooAuth::setOwner(owner_);
    // The result is not checked here: tables that are absent surface at login, when answers
    // reports tableMissing and loginFailed names the setting.
    authTable().loadFromSetting();
}

CYahooMain::CYahooMain(IYahooOwner& owner, const CTransportSettings& settings)
    : BaseServer(settings.getNetworkId(), nullptr), CYahooNetwork(settings) {
    CYahooAuth::setOwner(&owner);
    authTable().loadFromSetting();
}

CYahooMain::~CYahooMain() {
    // The link is closed before the lists are emptied.
    disconnect();
    contacts_.RemoveAll();
    contactIndex_.clear();
    groups_.RemoveAll();
    printLog("YahooMain Closed");
}

void CYahooMain::raise(CEventElement& element) {
    // After cut-off only log and error-log events still reach the owner.
    if (isCutOff() && !element.is(TrelinkEvent::Log) && !element.is(TrelinkEvent::ErrorLog)) {
        return;
    }
    if (owner_) {
        owner_->meEventReceived(element);
    }
}

void CYahooMain::appendField(std::string& body, const std::string& key, const std::string& value) {
    body += key;
    body += kSeparator;
    body += value;
    body += kSeparator;
}

// ---- login ----

void CYahooMain::sendVerify() {
    // Marks the coming first List packet, which raises TransportConnected and sends the own
    // status.
    firstList_ = true;
    sendPacket(std::string(), toByte(YahooService::Verify), 0);
}

void CYahooMain::sendAuth() {
    std::string body;
    appendField(body, "1", settings().getLogin());
    sendPacket(body, toByte(YahooService::Auth), 0);
}

void CYahooMain::receiveLoginRequestAnswer() {
    // The session id from the server's answer is kept for the packets sent after it.
    setSessionId(header().sessionId);
    const int at = fields().findKey("94");
    // Without key 94 there is no challenge to answer, so nothing is sent and the login goes no
    // further.
    if (at < 0) {
        printLog("CYahooMain::Receive_LoginRequestAnswer(): 94 Not Found");
        return;
    }
    sendAuthResponse(fields().valueText(at));
}

void CYahooMain::sendAuthResponse(const std::string& challenge) {
    const std::string login = settings().getLogin();
    const std::string password = settings().getPassword();
    const Answers a = answers(login, password, challenge);
    if (!a.ok()) {
        loginFailed(a);
        return;
    }
    // Whoever reads the log could test passwords against the answers offline: the log shows a
    // mask in their place.
    std::string rest;
    // rest is shared by the real body and the logged copy; only the leading 6 and 96 fields
    // differ, so the field order sent and logged is the same.
    appendField(rest, "0", login);
    appendField(rest, "2", "1");
    appendField(rest, "1", login);
    appendField(rest, "135", kClientVersion);
    appendField(rest, "148", "300");
    std::string body;
    appendField(body, "6", a.answer6);
    appendField(body, "96", a.answer96);
    std::string shown;
    appendField(shown, "6", kLogMask);
    appendField(shown, "96", kLogMask);
    const TDes8 shownInLog = stringToDes8(shown + rest);
    // The real answers go on the wire while shownInLog, with masks in their place, is what gets
    // logged.
    sendPacket(stringToDes8(body + rest), toByte(YahooService::AuthResponse), 0, &shownInLog);
}

void CYahooMain::loginFailed(const Answers& why) {
    // The table file is named only where a table it would hold was needed.
    std::string text = "CYahooMain::sendAuthResponse(): the login cannot be answered: " + why.failure;
    // Only a failure caused by a missing table names the table file setting.
    if (why.tableMissing)
        text += std::string("; Yahoo logins need the transform table file (") +
                CYahooAuthTable::kFileSetting + ")";
    printLog(text);
    CContactElement refused(networkId());
    refused.setContactId(settings().getLogin());
    refused.setEventType(TrelinkEvent::AuthorizationFailed);
    raise(refused);
    // The reason is recorded through the network part before the link is closed.
    CYahooNetwork::disconnected(DISCONNECTION_STATUS_AUTHORIZATION_FAILED);
    disconnect();
}

void CYahooMain::receiveAuthResponse() {
    // Only a failed status acts; any other AuthResponse packet is ignored.
    if (header().status != kYahooStatusFailed) {
        return;
    }
    CContactElement refused(networkId());
    refused.setContactId(settings().getLogin());
    refused.setEventType(TrelinkEvent::AuthorizationFailed);
    raise(refused);
    CYahooNetwork::disconnected(DISCONNECTION_STATUS_AUTHORIZATION_FAILED);
}

// ---- the network interface ----

void CYahooMain::changeStatus(int status) {
    // Online sends an empty IsBack packet instead of an IsAway one.
    if (status == kStatusOnline) {
        back_ = true;
        sendPacket(std::string(), toByte(YahooService::IsBack), 0);
        return;
    }
    const std::string value = ownStatusValue(status);
    if (value.empty()) {
        return;
    }
    std::string body;
    appendField(body, "10", value);
    sendPacket(body, toByte(YahooService::IsAway), 0);
}

void CYahooMain::sendMessage(CMessageElement& message) {
    const std::string login = settings().getLogin();
    const std::string to = message.getContact().getContactId();
    const auto bodyWith = [&](const std::string& text) {
        std::string body;
        appendField(body, "0", login);
        appendField(body, "1", login);
        appendField(body, "5", to);
        appendField(body, "14", text);
        appendField(body, "97", "1");
        appendField(body, "63", ";0");
        appendField(body, "64", "0");
        return body;
    };
    // A long text goes out in several messages, each cut between UTF-8 characters.
    const int room = kMessageBodyLimit - static_cast<int>(bodyWith(std::string()).size());
    std::string text = message.getText();
    // Four bytes is the longest UTF-8 character, so less room could stall on a single character.
    bool written = room >= 4;
    if (!written) {
        printLog("CYahooMain::sendMessage(): no room for the text, message not sent");
    }
    while (written && !text.empty()) {
        const std::string part = stringLeft(text, room);
        // If stringLeft fits nothing, erasing zero bytes would loop for ever, so the message ends
        // as not written.
        if (part.empty()) {
            written = false;
            break;
        }
        // A failed send ends the loop with written false; parts already sent stay sent.
        written = sendPacket(bodyWith(part), toByte(YahooService::Message), kYahooFixedWord);
        text.erase(0, part.size());
    }
    if (owner_) {
        // The owner hears once per message, whatever number of parts were sent.
        owner_->messageOutcome(message, written);
    }
}

void CYahooMain::authorizationAnswer(CContactElement& contact) {
    // Only a refusal is sent; any other answer sends nothing.
    if (!contact.is(TrelinkEvent::AuthorizationRefused)) {
        return;
    }
    std::string body;
    appendField(body, "1", settings().getLogin());
    appendField(body, "7", contact.getContactId());
    appendField(body, "14", kRefusalText);
    sendPacket(body, toByte(YahooService::RejectContact), 0);
}

void CYahooMain::addUser(CContactElement& contact) {
    CContactElement stored(networkId());
    // The stored id is lower-cased and cut to kBuddyNameLimit bytes, while the packet below
    // carries the id as given.
    const std::string id = lowerCased(contact.getContactId()).substr(0, kBuddyNameLimit);
    stored.setContactId(id);
    stored.setNick(id);
    stored.setGroupName(contact.getGroupName());
    stored.setGroupId(contact.getGroupId());
    // The buddy is stored before the server answers, so receiveAddUser can find it by its
    // lower-cased id.
    storeContact(stored);

    std::string group = contact.getGroupName();
    // With no group named, the first known group is used; with no groups either, the field goes
    // out empty.
    if (group.empty() && !groups_.IsEmpty()) {
        group = groups_.GetAt(0).getGroupName();
    }
    std::string body;
    appendField(body, "1", settings().getLogin());
    appendField(body, "7", contact.getContactId());
    appendField(body, "65", group);
    sendPacket(body, toByte(YahooService::AddBuddy), 0);
}

void CYahooMain::removeUser(CContactElement& contact) {
    printLog("CYahooMain::removeUser(): group " + contact.getGroupName());
    std::string body;
    appendField(body, "1", settings().getLogin());
    appendField(body, "7", contact.getContactId());
    appendField(body, "65", contact.getGroupName());
    sendPacket(body, toByte(YahooService::RemoveBuddy), 0);
}

void CYahooMain::sendKeepAlive() {
    sendPacket(std::string(), toByte(YahooService::KeepAlive), 0);
    // The server answers the ping with one of its own.
    awaitAnswer(AwaitedAnswer::KeepAlive);
}

int CYahooMain::contactStatus(uint32_t yahooStatus, const std::string& custom, bool hasCustom, int current) {
    constexpr int kOffline = 0, kOnline = 1, kBusy = 2, kIdle = 4, kAway = 5, kHidden = 6;
    switch (yahooStatus) {
    case 1:
    case 4:
    case 8:
    case 9:
        return kAway;
    case 2:
    case 6:
        return kBusy;
    case 3:
    case 5:
    case 7:
    case 999:
        return kIdle;
    case 12:
        return kHidden;
    // Key 47 "0" or absent gives online, "1" gives away, and any other value, e.g. "2", keeps
    // current.
    case 99: {
        // An absent key 47 reads as available.
        const std::string flag = hasCustom ? custom : "0";
        return flag == "0" ? kOnline : flag == "1" ? kAway : current;
    }
    // kYahooFixedWord as a status means offline.
    case kYahooFixedWord:
        return kOffline;
    default:
        // Any unlisted number, e.g. 0, reads as online.
        return kOnline;
    }
}
