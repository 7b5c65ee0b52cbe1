// What the session does with each packet the server sends.
#include "YahooMain.h"

#include "MessageElement.h"
#include "TextHelpers.h"
#include "YahooOwner.h"
#include "YahooService.h"

#include <vector>

namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kEscape = 0x1B;
// Both "<font size=\"" and "<font face=\"" are 12 bytes long; "<FADE " is 6.
constexpr int kFontTagLength = 12;
constexpr int kFadeTagLength = 6;
constexpr int kStatusOffline = 0;
constexpr int kStatusIdle = 4;
const std::string kStars = "**************";

std::string lowerCased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Appends the text while the whole result fits the limit.
void appendLimited(std::string& to, const std::string& text, size_t limit) {
    if (to.size() + text.size() <= limit) {
        to += text;
    }
}

// After start: -1 when the byte before start ends a line, -2 when no ',' or line feed follows,
// else the position of the next one.
int nextListSeparator(const std::string& value, int start) {
    // A line feed just before start ends the group's buddy run. In "g:a,b\nh:c", start 2 finds ','
    // at 3, start 4 finds '\n' at 5, and start 6 gives -1.
    if (start > 0 && static_cast<uint8_t>(value[static_cast<size_t>(start - 1)]) == kLineFeed) {
        return -1;
    }
    for (int p = start; p < static_cast<int>(value.size()); ++p) {
        const char c = value[static_cast<size_t>(p)];
        if (c == ',' || c == '\n') {
            return p;
        }
    }
    return -2;
}

} // namespace

// Once cut off, no packet is acted on.
void CYahooMain::onPacket() {
    if (isCutOff()) {
        return;
    }
    switch (static_cast<YahooService>(header().service)) {
    case YahooService::StatusChange:
    case YahooService::IsAway:
    case YahooService::IsBack:
        receiveStatus();
        break;
    case YahooService::LogOff:
        receiveLogOff();
        break;
    case YahooService::Idle:
        receiveIdle();
        break;
    case YahooService::Message:
        receiveMessage();
        break;
    case YahooService::NewContact:
        receiveNewContact();
        // One NewContact packet is read three ways in turn: the request, then any status fields,
        // then any message fields.
        receiveStatus();
        receiveMessage();
        break;
    case YahooService::Verify:
        sendAuth();
        break;
    case YahooService::AuthResponse:
        receiveAuthResponse();
        break;
    case YahooService::List:
        receiveContactList();
        break;
    case YahooService::Auth:
        receiveLoginRequestAnswer();
        break;
    case YahooService::AddBuddy:
        receiveAddUser();
        break;
    case YahooService::RemoveBuddy:
        receiveRemoveUser();
        break;
    default:
        break;
    }
}

int CYahooMain::findContact(std::string& id) const {
    // The id is lower-cased in place, so callers see the form the index uses.
    id = lowerCased(id);
    const auto at = contactIndex_.find(id);
    return at == contactIndex_.end() ? -1 : at->second;
}

void CYahooMain::storeContact(const CContactElement& contact) {
    const int index = contacts_.Add(contact);
    // emplace keeps an existing key, so a duplicate id stays mapped to its first entry.
    contactIndex_.emplace(contact.getContactId(), index);
}

void CYahooMain::dropContact(int index) {
    contacts_.RemoveAt(index);
    // Removals are rare: the later entries move down, so the index is built again.
    contactIndex_.clear();
    // Walking from the last entry to the first lets the lowest index win for a duplicate id, as
    // emplace does in storeContact.
    for (int i = contacts_.GetSize(); i-- > 0;) {
        contactIndex_[contacts_.GetAt(i).getContactId()] = i;
    }
}

int CYahooMain::takeBuddy(std::string& id) {
    const int at = fields().findKey("7");
    if (at < 0) {
        return -2;
    }
    id = fields().valueText(at);
    // Removing the field lets the next call find the next key 7.
    fields().removeAt(at);
    return findContact(id);
}

void CYahooMain::setBuddyStatus(int index, int status) {
    CContactElement& buddy = contacts_.GetAt(index);
    buddy.setStatus(status);
    buddy.setEventType(TrelinkEvent::StatusChanged);
    raise(buddy);
}

// ---- buddy list ----

void CYahooMain::addListGroup() {
    CContactElement group(networkId());
    group.setGroupName(groupName_);
    groups_.Add(group);
}

void CYahooMain::addListBuddy() {
    buddyName_ = lowerCased(buddyName_);
    // An empty group line names no buddy.
    if (buddyName_.empty()) {
        return;
    }
    CContactElement buddy(networkId());
    buddy.setNick(buddyName_);
    buddy.setContactId(buddyName_);
    buddy.setGroupName(groupName_);
    buddy.setGroupId(groupName_);
    buddy.setStatus(kStatusOffline);
    buddy.setEventType(TrelinkEvent::AddMeToContactList);
    // The buddy is stored before the event, so the host can already find it when told.
    storeContact(buddy);
    raise(buddy);
    buddyName_.clear();
}

void CYahooMain::receiveContactList() {
    if (firstList_) {
        CContactElement connected(networkId());
        connected.setEventType(TrelinkEvent::TransportConnected);
        raise(connected);
        firstList_ = false;
        // The own status from the settings is sent once, right after the connected event.
        changeStatus(settings().getStatus());
    }
    readContactList();
    // The connected event comes with the first part; messages wait until the last is read.
    if (!listComplete_ && header().status != kYahooStatusContinued && !isCutOff()) {
        listComplete_ = true;
        if (owner_) {
            owner_->signOnCompleted(networkId());
        }
    }
}

// Parses key 87 as lines "group:buddy,buddy\n". A packet may end mid-name: listState_ 2 then means
// the next part continues inside a group, with groupName_ and buddyName_ holding the partial text.
// For "Friends:amy,bob\nWork:cy\n", it adds group Friends with amy and bob, then group Work with
// cy.
void CYahooMain::readContactList() {
    const int at = fields().findKey("87");
    if (at < 0) {
        printLog("CYahooMain::Receive_ContactList(): 87 Not Found");
        return;
    }
    const std::string value = fields().valueText(at);
    const int end = static_cast<int>(value.size());
    int pos = 0;
    int start = 0;
    // Continuing a group, the first pass skips the group-name step and reads buddies from position
    // 0.
    bool inGroup = listState_ == 2;
    while (true) {
        if (!inGroup) {
            listState_ = 1;
            const size_t colon = value.find(':', static_cast<size_t>(pos));
            // With no colon left, the rest is the start of a group name; it replaces groupName_,
            // and the next part's text is appended to it.
            if (colon == std::string::npos) {
                if (pos != end) {
                    groupName_ = value.substr(static_cast<size_t>(pos), kGroupNameLimit);
                }
                return;
            }
            // The text before the colon completes any partial group name carried over from the
            // last part.
            appendLimited(groupName_,
                          value.substr(static_cast<size_t>(pos), colon - static_cast<size_t>(pos)),
                          kGroupNameLimit);
            addListGroup();
            listState_ = 2;
            start = static_cast<int>(colon) + 1;
        }
        inGroup = false;
        int e = nextListSeparator(value, start);
        while (e >= 0) {
            appendLimited(buddyName_,
                          value.substr(static_cast<size_t>(start), static_cast<size_t>(e - start)),
                          kBuddyNameLimit);
            addListBuddy();
            buddyName_.clear();
            start = e + 1;
            e = nextListSeparator(value, start);
        }
        // With no separator left, the tail is a partial buddy name, e.g. "am" from "Friends:am",
        // which "y,bob\n" in the next part completes as "amy".
        if (e == -2) {
            listState_ = 2;
            if (start == end) {
                buddyName_.clear();
            } else {
                buddyName_ = value.substr(static_cast<size_t>(start), kBuddyNameLimit);
            }
            return;
        }
        // The group's line has ended, so the next line starts a fresh name.
        groupName_.clear();
        pos = start;
    }
}

// ---- presence ----

void CYahooMain::receiveStatus() {
    if (fields().findKey("7") < 0) {
        printLog("CYahooMain::Receive_Status(): 7 Not Found");
        return;
    }
    // Each pass takes one key 7, the first key 10 and, for status 99, the first key 47. A missing
    // key 10 ends the whole packet.
    while (fields().findKey("7") >= 0) {
        std::string id;
        const int index = takeBuddy(id);
        if (index < 0) {
            printLog("CYahooMain::Receive_Status(): User:");
            printLog(id);
            printLog("Not Found");
        }
        const int at10 = fields().findKey("10");
        if (at10 < 0) {
            printLog("CYahooMain::Receive_Status(): 10 Not Found");
            return;
        }
        const uint32_t yahooStatus = toNumber(fields().valueAt(at10));
        fields().removeAt(at10);
        std::string custom;
        bool hasCustom = false;
        if (yahooStatus == 99) {
            const int at47 = fields().findKey("47");
            hasCustom = at47 >= 0;
            // Without key 47, at47 is -1: valueText gives empty text, removeAt does nothing, and
            // hasCustom false makes it read as "0".
            custom = fields().valueText(at47);
            fields().removeAt(at47);
        }
        // An unknown buddy takes its own fields along; the buddies behind it still count.
        if (index >= 0) {
            const int current = contacts_.GetAt(index).getStatus();
            setBuddyStatus(index, contactStatus(yahooStatus, custom, hasCustom, current));
        }
    }
}

void CYahooMain::receiveLogOff() {
    // A failed status with an empty body means the account signed on elsewhere. The same element
    // is raised again as TransportDisconnected after the link is closed.
    if (header().status == kYahooStatusFailed && header().bodyLength == 0) {
        printLog("CYahooMain::Receive_LogOff() : Login Form Another PC");
        CContactElement element(networkId());
        element.setEventType(TrelinkEvent::LoggedInElsewhere);
        raise(element);
        disconnect();
        CYahooNetwork::disconnected(DISCONNECTION_STATUS_DISCONNECT);
        element.setEventType(TrelinkEvent::TransportDisconnected);
        raise(element);
        return;
    }
    std::string id;
    const int index = takeBuddy(id);
    // -2 means no key 7; -1 means the id is not among the contacts.
    if (index == -2) {
        printLog("CYahooMain::Receive_LogOff() : 7 Not Found");
    } else if (index < 0) {
        printLog("CYahooMain::Receive_LogOff() : User(7) Not Found in CL");
    } else {
        setBuddyStatus(index, kStatusOffline);
    }
}

void CYahooMain::receiveIdle() {
    std::string id;
    const int index = takeBuddy(id);
    if (index == -2) {
        printLog("CYahooMain::Receive_Idle() : 7 Not Found");
    } else if (index < 0) {
        printLog("CYahooMain::Receive_Idle() : User(7) Not Found in CL");
    } else {
        setBuddyStatus(index, kStatusIdle);
    }
}

// ---- messages ----

void CYahooMain::receiveMessage() {
    if (fields().findKey("4") < 0) {
        printLog("CYahooMain::Receive_Message() : 4 Not Found");
        return;
    }
    CContactElement sender(networkId());
    // Each key 4 sender is paired with the first key 14 left; both fields are removed, so the next
    // pass takes the next pair.
    while (true) {
        const int at4 = fields().findKey("4");
        if (at4 < 0) {
            return;
        }
        std::string id = fields().valueText(at4);
        const int index = findContact(id);
        if (index >= 0) {
            sender = contacts_.GetAt(index);
        } else {
            printLog("CYahooMain::Receive_Message() : User(4) Not Found in CL");
            // An unknown sender gets a fresh element whose id and nick are the lower-cased id.
            sender = CContactElement(networkId());
            sender.setContactId(id);
            sender.setNick(id);
        }
        fields().removeAt(at4);
        CMessageElement message(sender);
        const int at14 = fields().findKey("14");
        // A sender with no text ends the packet; any later senders are not read.
        if (at14 < 0) {
            printLog("CYahooMain::Receive_Message() : 14 Not Found");
            return;
        }
        message.setText(fields().valueText(at14));
        // The raw text, formatting included, is logged between stars before stripping.
        printLog(kStars);
        printLog(message.getText());
        printLog(kStars);
        fields().removeAt(at14);
        message.setText(stripFormatting(message.getText()));
        message.setEventType(TrelinkEvent::MessageReceived);
        raise(message);
    }
}

// Walks the text from start to the earliest of the four tags, keeps the text before it, and
// resumes after the tag's end. A tag with no end loses only its first byte. For example, "hi <font
// size=\"2\">x" gives "hi x".
std::string CYahooMain::stripFormatting(const std::string& text) {
    TDes8 work = stringToDes8(text);
    const std::vector<TDes8> patterns{stringToDes8("<font size=\""), stringToDes8("<font face=\""),
                                      stringToDes8("\x1B["), stringToDes8("<FADE ")};
    const TDes8 fontEnd = stringToDes8("\">");
    const TDes8 fadeEnd = stringToDes8("</FADE>");
    std::string result;
    int start = 0;
    while (true) {
        const int p = findFirstOf(work, start, patterns);
        // Taken again on each pass, since a fade close may have been deleted from work.
        const std::string current = work.toString();
        if (p < 0) {
            // start can pass the end after a skipped tag, so it is clamped before the cut.
            result += current.substr(static_cast<size_t>(std::min<int>(start, work.Length())));
            return result;
        }
        result += current.substr(static_cast<size_t>(start), static_cast<size_t>(p - start));
        int next = -1;
        // For ESC[ the code runs to the next 'm'.
        if (work[p] == kEscape) {
            const int m = findByte(work, p + 2, 'm');
            next = m < 0 ? -1 : m + 1;
        } else if (p + kFadeTagLength < work.Length() && (work[p + 6] == 's' || work[p + 6] == 'f')) {
            const int q = findPattern(fontEnd, p + kFontTagLength, work);
            next = q < 0 ? -1 : q + 2;
        } else if (work[p + 1] == 'F') {
            const int g = findByte(work, p + kFadeTagLength, '>');
            const int close = g < 0 ? -1 : findPattern(fadeEnd, g + 2, work);
            if (close >= 0) {
                work.Delete(close, fadeEnd.Length());
                next = g + 1;
            }
        }
        start = next < 0 ? p + 1 : next;
    }
}

// ---- contacts ----

void CYahooMain::receiveNewContact() {
    // Key 3 is not removed or lower-cased; receiveStatus and receiveMessage then read the same
    // packet.
    const int at = fields().findKey("3");
    if (at < 0) {
        printLog("CYahooMain::Receive_NewContact(): 3 Not Found");
        return;
    }
    CContactElement asker(networkId());
    asker.setContactId(fields().valueText(at));
    asker.setNick(fields().valueText(at));
    asker.setEventType(TrelinkEvent::AuthorizationRequestReceived);
    raise(asker);
}

void CYahooMain::receiveAddUser() {
    std::string id;
    const int index = takeBuddy(id);
    if (index == -2) {
        printLog("CYahooMain::Receive_AddUser(): 7 Not Found");
        return;
    }
    if (index < 0) {
        printLog("CYahooMain::Receive_AddUser() : User(7) Not Found in CL");
        return;
    }
    CContactElement& buddy = contacts_.GetAt(index);
    const int at66 = fields().findKey("66");
    // Without key 66, valueText gives empty text and the add is taken as accepted; results other
    // than "0" and "3" raise nothing.
    const std::string result = fields().valueText(at66);
    if (at66 < 0) {
        printLog("CYahooMain::Receive_AddUser() : 66 Not Found");
    }
    if (at66 < 0 || result == "0") {
        buddy.setEventType(TrelinkEvent::AddMeToContactList);
        raise(buddy);
    } else if (result == "3") {
        buddy.setEventType(TrelinkEvent::AddContactReplyFailed);
        raise(buddy);
    }
}

void CYahooMain::receiveRemoveUser() {
    std::string id;
    const int index = takeBuddy(id);
    if (index == -2) {
        printLog("CYahooMain::Receive_RemoveUser() : 7 Not Found in CL");
        return;
    }
    if (index < 0) {
        printLog("CYahooMain::Receive_RemoveUser() : User(7) Not Found in CL");
        return;
    }
    // The event carries a copy, since the host may change the contacts while it handles it.
    CContactElement removed = contacts_.GetAt(index);
    removed.setEventType(TrelinkEvent::RemoveMeFromContactList);
    raise(removed);
    // The host may have changed the list meanwhile: remove the buddy where it is now.
    std::string again = removed.getContactId();
    const int now = findContact(again);
    if (now >= 0) {
        dropContact(now);
    }
}
