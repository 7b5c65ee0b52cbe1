/*
 * Runs one MSN account. It owns a copy of the transport settings, the dispatch and notification
 * connections, and UsersForChatArr: one entry per conversation, with its contact id, message
 * queue, switchboard request id and switchboard. sendMessage queues a text and, for a new contact,
 * asks the notification server for a switchboard. OpenSwitchboardForCall or
 * OpenSwitchboardForAnswer then makes the switchboard, whose reports drive SendMessageOnly.
 * Messages that cannot go out are failed through failQueue, and connection failures reach the
 * manager through OnConnectionFailed.
 */
#include "MSNMain.h"

#include "MSNConstants.h"
#include "MSNDispatchServer.h"
#include "MSNNotificationServer.h"
#include "MSNSwitchboardServer.h"
#include "MSNText.h"
#include "TransportManager.h"

#include <algorithm>

CMSNMain::CMSNMain(CTransportManager& manager, const CTransportSettings& settings)
    : manager(manager), settings(std::make_unique<CTransportSettings>(settings)),
      contact(settings.getNetworkId()), logElement(contact) {
    // Both servers get the member copy, not the argument. The notification server is made first
    // because the dispatch server is handed its pointer.
    notificationServer = std::make_unique<CMSNNotificationServer>(manager, *this->settings, *this);
    dispatchServer = std::make_unique<CMSNDispatchServer>(manager, *this->settings, *this);
    dispatchServer->setNotificationServer(notificationServer.get());
}

CMSNMain::~CMSNMain() {
    // The dispatch server is freed first, since it holds a pointer to the notification server.
    dispatchServer.reset();
    notificationServer.reset();
    UsersForChatArr.clear();
    log("Main Closed");
}

void CMSNMain::log(const std::string& text, TrelinkEvent type) {
    logElement.setText(text);
    logElement.setEventType(type);
    manager.meEventReceived(logElement);
}

void CMSNMain::setPassportRoute(const CHttpsRoute& route) {
    notificationServer->setPassportRoute(route);
}

void CMSNMain::go() {
    dispatchServer->go();
}

void CMSNMain::retire() {
    // Switchboards are retired first; then the dispatch engines are dropped without callbacks and
    // the notification server is retired.
    for (CUserForChat& chat : UsersForChatArr) {
        if (chat.switchboard)
            chat.switchboard->retire();
    }
    dispatchServer->dropEngines();
    notificationServer->retire();
}

void CMSNMain::changeStatus(int status) {
    notificationServer->changeStatus(status);
}

void CMSNMain::sendMessage(const CMessageElement& message) {
    const std::string id = message.getContact().getContactId();
    int i = findChatByContact(id);
    // A finished conversation is erased here, and the message then starts a fresh conversation
    // below.
    if (i >= 0 && UsersForChatArr[static_cast<size_t>(i)].finished()) {
        log("Delete UsersForChatArr[pos].SS");
        // What the ended conversation held failed when it ended.
        UsersForChatArr.erase(UsersForChatArr.begin() + i);
        i = -1;
    }
    if (i >= 0) {
        CUserForChat& chat = UsersForChatArr[static_cast<size_t>(i)];
        chat.queue.push_back(message);
        // The text is queued either way. When the switchboard is not usable yet, the text waits
        // until contactJoined or textAnswered drains the queue through sendWaiting.
        if (chat.usable()) {
            SendMessageOnly(static_cast<size_t>(i));
        } else {
            log("CMSNMain::sendMessage: Not Send Msg");
            log("isCanSendMessage=FALSE");
        }
        return;
    }
    CUserForChat chat;
    // A contact id longer than kContactIdSize is stored empty.
    chat.contactId = id.size() <= CUserForChat::kContactIdSize ? id : std::string();
    chat.queue.push_back(message);
    UsersForChatArr.push_back(std::move(chat));
    requestSwitchboard(UsersForChatArr.back());
}

void CMSNMain::requestSwitchboard(CUserForChat& chat) {
    // Before the login is through the request waits; loginCompleted sends it.
    chat.requestId = notificationServer->sendXFR();
}

void CMSNMain::loginCompleted() {
    for (CUserForChat& chat : UsersForChatArr) {
        // Only conversations that are still waiting and whose request was never sent get one, so
        // none is asked for twice.
        if (chat.pending() && chat.requestId == 0)
            requestSwitchboard(chat);
    }
}

void CMSNMain::sendIM2IMMessage(const CContactElement& to, const std::string& text) {
    CMessageElement message(to, text);
    // Marked as our own kind, so SendMessageOnly writes it only to a peer of our own kind.
    message.setKind(CMessageElement::kOwnKind);
    sendMessage(message);
}

void CMSNMain::SendMessageOnly(size_t index) {
    CUserForChat& chat = UsersForChatArr[index];
    // Oldest first, and a text waits while the switchboard is full, so that the outcomes come in
    // the order sent. A text the session's end fails empties the queue.
    while (chat.usable() && !chat.queue.empty()) {
        CMessageElement& m = chat.queue.front();
        // One that waited too long has failed already and never leaves.
        const bool open = m.getTicket() == 0 || manager.messageOpen(m);
        const bool deliverable =
            m.getKind() != CMessageElement::kOwnKind || chat.switchboard->isOwnKindPeer();
        // Waiting applies only to a message that would really be written. Closed or undeliverable
        // ones are removed even while the switchboard is full.
        if (open && deliverable && !chat.switchboard->hasRoom()) {
            log("CMSNMain::SendMessageOnly: " + std::to_string(chat.queue.size()) +
                " messages wait for the server's answer to earlier ones");
            return;
        }
        // Moved out before pop_front, which would leave m referring to a freed element.
        const CMessageElement next = std::move(m);
        chat.queue.pop_front();
        // A closed message is dropped with nothing logged. A deliverable one is written, and the
        // switchboard reports its outcome at the server's answer. Any other message is only
        // logged.
        if (!open)
            continue;
        // One written is told at the server's answer, by the switchboard.
        if (deliverable)
            chat.switchboard->sendText(next);
        else
            log("CMSNMain::SendMessageOnly: Not Send Msg");
    }
}

void CMSNMain::failQueue(CUserForChat& chat) {
    // The queue is moved into a local first, so the conversation's queue is already empty while
    // the manager's outcome calls run. Each message is reported as failed.
    const std::deque<CMessageElement> queue = std::move(chat.queue);
    chat.queue.clear();
    for (const CMessageElement& m : queue)
        manager.messageOutcome(m, false);
}

void CMSNMain::OpenSwitchboardForCall(const CTransportSettings& sbSettings, int requestId) {
    const int i = findChatByRequest(requestId);
    if (i < 0) {
        log("CMSNMain::OpenSwitchboardForCall(): no conversation waits for request " +
            std::to_string(requestId));
        return;
    }
    CUserForChat& chat = UsersForChatArr[static_cast<size_t>(i)];
    // Zero means findChatByRequest, which rejects ids of 0 or below, never matches this
    // conversation again.
    chat.requestId = 0;
    chat.switchboard = std::make_unique<CMSNSwitchboardServer>(manager, sbSettings, *this,
                                                               CMSNSwitchboardServer::Mode::Calling);
    chat.switchboard->go();
}

void CMSNMain::switchboardRefused(int requestId) {
    const int i = findChatByRequest(requestId);
    if (i < 0)
        return;
    log("CMSNMain: the switchboard for " + UsersForChatArr[static_cast<size_t>(i)].contactId +
            " was refused; its messages fail",
        TrelinkEvent::ErrorLog);
    failQueue(UsersForChatArr[static_cast<size_t>(i)]);
    // The conversation is erased after its queue has failed; a later message to the contact makes
    // a new one.
    UsersForChatArr.erase(UsersForChatArr.begin() + i);
}

void CMSNMain::switchboardEnded(CMSNSwitchboardServer& switchboard) {
    // The conversation stays until a new message or invitation replaces it: the switchboard's own
    // code is still running.
    if (const int i = findChatBySwitchboard(switchboard); i >= 0)
        failQueue(UsersForChatArr[static_cast<size_t>(i)]);
}

void CMSNMain::OpenSwitchboardForAnswer(const CTransportSettings& sbSettings, const CContactElement& caller,
                                        const std::string& sessionId) {
    // Finished conversations are erased from back to front, so each erase leaves the indexes still
    // to be visited in place.
    for (size_t k = UsersForChatArr.size(); k-- > 0;) {
        if (UsersForChatArr[k].finished())
            UsersForChatArr.erase(UsersForChatArr.begin() + static_cast<long>(k));
    }
    // Every invitation opens a socket to the host it names: a flood of them is declined.
    const auto open = std::count_if(UsersForChatArr.begin(), UsersForChatArr.end(),
                                    [](const CUserForChat& c) { return c.switchboard != nullptr; });
    // Example: with 32 switchboards open, a 33rd invitation is declined and no conversation is
    // made.
    if (static_cast<size_t>(open) >= msn::kMaxSwitchboards) {
        log("CMSNMain: " + std::to_string(open) + " switchboards are open, the invitation of " +
                caller.getContactId() + " is declined",
            TrelinkEvent::ErrorLog);
        return;
    }
    CUserForChat chat;
    chat.contactId = caller.getContactId();
    chat.switchboard = std::make_unique<CMSNSwitchboardServer>(manager, sbSettings, *this,
                                                               CMSNSwitchboardServer::Mode::Answering);
    chat.switchboard->setInvitation(caller, sessionId);
    UsersForChatArr.push_back(std::move(chat));
    // Started only once it is in the array, so findChatBySwitchboard can find it from the
    // switchboard's reports.
    UsersForChatArr.back().switchboard->go();
}

void CMSNMain::switchboardConnected(CMSNSwitchboardServer& switchboard) {
    // An answering switchboard sends ANS; a calling one sends USR only while its conversation is
    // still in the array.
    if (switchboard.getMode() == CMSNSwitchboardServer::Mode::Answering)
        switchboard.sendANS();
    else if (findChatBySwitchboard(switchboard) >= 0)
        switchboard.sendUSR();
}

void CMSNMain::inviteContact(CMSNSwitchboardServer& switchboard) {
    const int i = findChatBySwitchboard(switchboard);
    // The contact invited is the id stored with the conversation.
    if (i >= 0)
        switchboard.sendCAL(UsersForChatArr[static_cast<size_t>(i)].contactId);
}

void CMSNMain::contactJoined(CMSNSwitchboardServer& switchboard) {
    sendWaiting(switchboard);
}

void CMSNMain::textAnswered(CMSNSwitchboardServer& switchboard) {
    sendWaiting(switchboard);
}

void CMSNMain::sendWaiting(const CMSNSwitchboardServer& switchboard) {
    const int i = findChatBySwitchboard(switchboard);
    if (i >= 0)
        SendMessageOnly(static_cast<size_t>(i));
}

void CMSNMain::OnConnectionFailed(int reason, LinkFailure failure) {
    // Only the first failure's reason and kind are kept, but every failure tells the manager.
    if (firstReason == kRunning) {
        firstReason = reason;
        firstFailure = failure;
    }
    manager.networkDisconnected();
}

bool CMSNMain::signOnComplete() const {
    return notificationServer && notificationServer->isSignOnThrough();
}

LinkTraffic CMSNMain::traffic() const {
    // The dispatch server's traffic is not counted, only the notification server's and that of
    // switchboards that have not ended.
    LinkTraffic all = notificationServer ? notificationServer->traffic() : LinkTraffic{};
    // An ended session's texts have had their outcome: its connection says nothing more.
    for (const CUserForChat& chat : UsersForChatArr) {
        if (chat.switchboard && !chat.switchboard->isEnded())
            all = merged(all, chat.switchboard->traffic());
    }
    return all;
}

// Linear search; gives -1 when no conversation has the id.
int CMSNMain::findChatByContact(const std::string& id) const {
    for (size_t i = 0; i < UsersForChatArr.size(); ++i) {
        if (UsersForChatArr[i].contactId == id)
            return static_cast<int>(i);
    }
    return -1;
}

int CMSNMain::findChatBySwitchboard(const CMSNSwitchboardServer& switchboard) const {
    for (size_t i = 0; i < UsersForChatArr.size(); ++i) {
        if (UsersForChatArr[i].switchboard.get() == &switchboard)
            return static_cast<int>(i);
    }
    return -1;
}

int CMSNMain::findChatByRequest(int requestId) const {
    // An id of 0 or below never matches, so conversations whose request was not sent or was
    // answered are skipped.
    if (requestId <= 0)
        return -1;
    for (size_t i = 0; i < UsersForChatArr.size(); ++i) {
        if (UsersForChatArr[i].pending() && UsersForChatArr[i].requestId == requestId)
            return static_cast<int>(i);
    }
    return -1;
}

void CMSNMain::addUser(const CContactElement& c) {
    notificationServer->addUser(c);
}

void CMSNMain::removeUser(const CContactElement& c) {
    notificationServer->removeUser(c);
}

void CMSNMain::authorizationAnswer(const CContactElement& c) {
    // The server refuses a list entry that is no address; the contact would be asked again.
    if (!msn::isAccountAddress(c.getContactId(), msn::kIdSize)) {
        log("CMSNMain::authorizationAnswer(): " + c.getContactId() + " is no address, the answer is not sent",
            TrelinkEvent::ErrorLog);
        return;
    }
    if (c.is(TrelinkEvent::AuthorizationGranted))
        notificationServer->sendADD("AL", c);
    else if (c.is(TrelinkEvent::AuthorizationRefused))
        notificationServer->sendADD("BL", c);
}

void CMSNMain::sendAuthorizationRequest(const CContactElement&) {
    // Only logs; no request is sent to the server.
    log("CMSNMain::sendAuthorizationRequest(CContactElement& obj)");
}

void CMSNMain::changeNick(const CContactElement& c) {
    notificationServer->changeNick(c);
}

void CMSNMain::addGroup(const CContactElement& group) {
    notificationServer->sendADG(group);
}

void CMSNMain::addUserToIgnorList(const CContactElement& c) {
    notificationServer->addUserToIgnorList(c);
}

void CMSNMain::removeUserFromIgnorList(const CContactElement& c) {
    notificationServer->removeUserFromIgnorList(c);
}

void CMSNMain::getGroups(CContactArray& groups) const {
    notificationServer->getGroups(groups);
}

void CMSNMain::SendKeepAlive() {
    // Nothing is sent when there is no notification server.
    if (notificationServer)
        notificationServer->sendPNG();
}
