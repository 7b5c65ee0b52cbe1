/*
 * Owns one entry per network id, holding a transport, the settings it was built from, its retry
 * timing and the messages waiting for its sign-on. It routes each host operation to the transport
 * of the id it names, usually logging the attempt first. startTransport builds a transport through
 * the factory and starts it; stopTransport and shutdown move it to a retired list, which a task
 * posted to the event loop deletes on a later turn that falls outside any dispatch. Log lines and
 * error reports travel as events on shared, reused elements through meEventReceived, like the
 * transports' own events. transportState is 0 from a start, 1 once connected, 2 during a stop and
 * 3 when stopped, and message outcomes are settled per message or failed together when a transport
 * stops.
 */
#include "TransportManager.h"

#include "EventLoop.h"
#include "OrbiListener.h"

#include <algorithm>
#include <utility>

namespace {

// Seconds of the keep-alive pace; belongs to the library, not to one manager.
int seconds = 0;

} // namespace

int CTransportManager::secondsCounter() {
    return seconds;
}

// Adds 2 seconds per call and reports a full minute: from 58 the step makes 60, which resets to 0
// and returns true, so every 30th call does.
bool CTransportManager::advanceSeconds() {
    seconds += 2;
    if (seconds < 60)
        return false;
    seconds = 0;
    return true;
}

// self holds a pointer to this manager that the destructor nulls, so tasks posted with a weak copy
// can tell the manager is gone.
CTransportManager::CTransportManager(COrbiListener* listener, CTransportFactory factory)
    : factory(std::move(factory)), self(std::make_shared<CTransportManager*>(this)) {
    // Every id starts stopped, in state 3.
    transportState.fill(3);
    // Shared elements reused for log lines, error reports and disconnect events; the log and
    // message elements are built on the contact one.
    eventContact = std::make_unique<CContactElement>(1);
    eventLog = std::make_unique<CLogElement>(*eventContact);
    eventLog->setEventType(TrelinkEvent::Log);
    eventMessage = std::make_unique<CMessageElement>(*eventContact);
    eventMessage->setEventType(TrelinkEvent::Log);
    setListener(listener);
    // Outcomes reach the host under a dispatch scope and only while a listener is set; traffic is
    // read from the id's transport, and is empty when none takes operations.
    outcomes = std::make_unique<CMessageOutcomes>(
        [this](int id, const std::string& contactId, bool written) {
            if (!this->listener)
                return;
            DispatchScope scope(*this);
            this->listener->meMessageOutcome(id, contactId, written);
        },
        [this](int id) {
            CNetworkInterface* network = networkOf(id);
            return network ? network->traffic() : LinkTraffic{};
        });
    timer = CObservedTickTimer::create(10, *this);
    // The periodic check starts with the manager.
    timer->After(kCheckInterval);
    keepAliveRound = 0;
}

// Nulling self first makes any reap posted earlier do nothing when it runs after this.
CTransportManager::~CTransportManager() {
    *self = nullptr;
    // Transports first: their destructors log through this manager and its elements.
    for (Entry& entry : entries)
        entry.network.reset();
    // Retired transports go before the settings they were built on.
    deleteRetired();
    for (Entry& entry : entries)
        entry.settings.reset();
    eventLog.reset();
    eventMessage.reset();
    eventContact.reset();
    listener = nullptr;
    orbiUsers.clear();
    if (timer)
        timer->Cancel();
    timer.reset();
}

CTransportManager& CTransportManager::setListener(COrbiListener* newListener) {
    listener = newListener;
    // Stores are indexed by network id in the listener's order ICQ, MSN, AIM, Yahoo; without a
    // listener every id reads the empty noStore, so getContactList still has a map to return.
    if (listener) {
        stores = {&listener->getICQContacts(), &listener->getMSNContacts(), &listener->getAIMContacts(),
                  &listener->getYahooContacts()};
    } else {
        stores.fill(&noStore);
    }
    return *this;
}

void CTransportManager::shutdown() {
    // The timer goes first, so no check runs while the transports are taken down.
    timer.reset();
    // Nothing reaches the host any more: what waited goes without a word.
    if (outcomes)
        outcomes->clear();
    for (int id = 0; id < kTransportCount; ++id) {
        Entry& entry = entries[static_cast<size_t>(id)];
        entry.waiting.clear();
        // Each transport is retired, not deleted, since a host callback may still be running
        // inside it; the settings stay.
        if (entry.network)
            retire(std::move(entry.network));
        transportState[static_cast<size_t>(id)] = 3;
    }
    // The listener goes last: after this, events and outcomes reach no host.
    setListener(nullptr);
}

// ---- helpers ----

CTransportManager::Entry* CTransportManager::entryOf(int networkId) {
    return validId(networkId) ? &entries[static_cast<size_t>(networkId)] : nullptr;
}

CNetworkInterface* CTransportManager::networkOf(int networkId) {
    Entry* entry = entryOf(networkId);
    // One cut off for its late sign-on takes no operation until its restart.
    return entry && !entry->signOnOverdue ? entry->network.get() : nullptr;
}

std::string CTransportManager::getNetworkName(int networkId) const {
    // Unknown ids take the name at index 4.
    return validId(networkId) ? names[static_cast<size_t>(networkId)] : names[4];
}

std::string CTransportManager::logName(int networkId) const {
    static const char* const logNames[] = {"AIM", "MSN", "AOL", "Yahoo"};
    // Any id outside 0..3 logs as UNKNOWN.
    return validId(networkId) ? logNames[networkId] : "UNKNOWN";
}

void CTransportManager::log(const std::string& text) {
    if (!eventLog)
        return;
    eventLog->setText(text);
    // Set on each call, so the shared element always arrives as a Log event, whatever it carried
    // before.
    eventLog->setEventType(TrelinkEvent::Log);
    meEventReceived(*eventLog);
}

void CTransportManager::PrintLog(const std::string& text) {
    log(text);
}

void CTransportManager::errorReport(int networkId, const std::string& a, const std::string& b,
                                    TrelinkEvent eventType) {
    // errorText keeps the joined text even when no element is left to raise it.
    errorText = a + " " + b;
    if (!eventMessage)
        return;
    eventMessage->setNetworkId(networkId);
    eventMessage->setEventType(eventType);
    eventMessage->setText(errorText);
    eventMessage->setKind(3);
    meEventReceived(*eventMessage);
}

void CTransportManager::retire(std::unique_ptr<CNetworkInterface> network, bool cutOff) {
    if (!network)
        return;
    // A transport cut off for its late sign-on is stored without being told to retire.
    if (!cutOff)
        network->retire();
    retired.push_back(std::move(network));
    scheduleReap();
}

void CTransportManager::scheduleReap() {
    // At most one reap is posted at a time; without an event loop nothing is posted.
    if (reapScheduled)
        return;
    win32::EventLoop* loop = win32::EventLoop::current();
    if (!loop)
        return; // kept until deleteRetired or the destructor
    reapScheduled = true;
    std::weak_ptr<CTransportManager*> weak = self;
    loop->post([weak] {
        if (auto alive = weak.lock(); alive && *alive) {
            (*alive)->reapScheduled = false;
            // A pump nested in a host callback: the transport that raised the event is still on the
            // stack. The outermost dispatch schedules the deletion again when it ends.
            if (!(*alive)->dispatching())
                (*alive)->deleteRetired();
        }
    });
}

void CTransportManager::deleteRetired() {
    // A destructor that logs may reach a host that stops another transport: take them out first.
    while (!retired.empty()) {
        std::vector<std::unique_ptr<CNetworkInterface>> batch;
        batch.swap(retired);
        batch.clear();
    }
}

// ---- start and stop ----

void CTransportManager::startTransport(const CTransportSettings* settings) {
    if (!settings)
        return;
    // A local copy: the caller's settings are neither kept nor changed.
    CTransportSettings work(*settings);
    const int id = work.getNetworkId();
    // With no login or no password, the host hears a disconnect and then an Ert event of kind 4
    // carrying the message, and nothing starts.
    if (work.getLogin().empty() || work.getPassword().empty()) {
        errorText = "You must configure " + getNetworkName(id) + " transport first.";
        if (!eventMessage)
            return;
        eventMessage->setNetworkId(id);
        eventMessage->setEventType(TrelinkEvent::Ert);
        eventMessage->setText(errorText);
        eventMessage->setKind(4);
        if (listener) {
            DispatchScope scope(*this);
            listener->meDisconnected(*eventMessage);
        }
        meEventReceived(*eventMessage);
        return;
    }
    Entry* entry = entryOf(id);
    if (!entry || !factory.canMake(id))
        return;
    // A transport already in state 0 is not started again.
    if (transportState[static_cast<size_t>(id)] == 0)
        return;
    // Retires any transport still held but keeps the stored settings; the state is set to 0
    // afterwards, since the stop leaves it at 2 or 3.
    stopTransport(id, true);
    transportState[static_cast<size_t>(id)] = 0;
    log("Starting " + logName(id) + " Transport....");
    // The first start stores the settings and resets the retry delay; later ones take only the new
    // login and password, keeping the other settings and the retry timing.
    if (!entry->settings) {
        entry->settings = std::make_unique<CTransportSettings>(work);
        entry->retryDelay = kFirstRetryDelay;
        entry->retryAt = 0;
    } else {
        entry->settings->setLogin(work.getLogin());
        entry->settings->setPassword(work.getPassword());
    }
    // Each start clears the noticed state and the refusal flag, and opens a new sign-on try at the
    // present time.
    entry->noticedState = 0;
    entry->refusalReported = false;
    entry->signOn = Entry::SignOnTry{now(), now()};
    entry->network = factory.make(id, *this, *entry->settings);
    if (!entry->network) {
        // Nothing could be made: back to stopped, as if the start never happened.
        transportState[static_cast<size_t>(id)] = 3;
        return;
    }
    // start may raise events whose host callbacks stop this very transport: it stays alive (retired)
    // until the next turn of the loop.
    CNetworkInterface* network = entry->network.get();
    network->start();
    if (listener) {
        DispatchScope scope(*this);
        CEventElement started(id);
        listener->meTransportStarted(started);
    }
}

void CTransportManager::stopTransport(int networkId, bool keepSettings) {
    Entry* entry = entryOf(networkId);
    if (!entry)
        return;
    // State 2 while stopping; an entry without a transport stays at 2.
    transportState[static_cast<size_t>(networkId)] = 2;
    if (!entry->network)
        return;
    const std::string name = logName(networkId);
    log("Stopping " + name + " Transport....");
    // The next start hears every status afresh, as a first start does.
    lastStatus[static_cast<size_t>(networkId)].clear();
    // The overdue flag decides whether retire skips telling the transport, and it is cleared for
    // the next start.
    const bool cutOff = entry->signOnOverdue;
    entry->signOnOverdue = false;
    entry->signOn.reset();
    retire(std::move(entry->network), cutOff);
    transportState[static_cast<size_t>(networkId)] = 3;
    // Waiting messages are dropped, and each open outcome of the id is failed.
    failWaiting(networkId);
    // Without keepSettings, or with no settings stored, the settings and retry timing go; with
    // them, the log tells of a reconnect.
    if (!entry->settings || !keepSettings) {
        entry->settings.reset();
        entry->retryDelay = kFirstRetryDelay;
        entry->retryAt = 0;
        log(name + " Transport stopped....");
    } else if (isNetwork(networkId, TrelinkNetwork::Icq) || isNetwork(networkId, TrelinkNetwork::Aim)) {
        log(name + " Transport try to reconnect....");
    } else {
        log(name + " Transport re-connecting....");
    }
    // Only a full stop raises TransportDisconnected, which logs, tells the host and drops the id's
    // own-kind users.
    if (!keepSettings && eventContact) {
        eventContact->setNetworkId(networkId);
        eventContact->setEventType(TrelinkEvent::TransportDisconnected);
        meEventReceived(*eventContact);
    }
}

int CTransportManager::getTransportState(int networkId) const {
    return validId(networkId) ? transportState[static_cast<size_t>(networkId)] : 3;
}

bool CTransportManager::setTransportState(int networkId, int state) {
    // Only states 0 to 3 are accepted.
    if (!validId(networkId) || state < 0 || state > 3)
        return false;
    transportState[static_cast<size_t>(networkId)] = state;
    return true;
}

bool CTransportManager::transportOffers(int networkId, CNetworkInterface::ContactOperation operation) {
    CNetworkInterface* network = networkOf(networkId);
    return network && network->offers(operation);
}

bool CTransportManager::isTransportStarted(int networkId) {
    Entry* entry = entryOf(networkId);
    return entry && entry->network && stateOf(*entry) == 0;
}

// ---- routed operations ----

void CTransportManager::sendMessage(CMessageElement& message, const std::string& contactAsNamed) {
    // A reference into the message. The outcome is registered first so that every early return
    // below can settle it as failed.
    const std::string& contactId = message.getContact().getContactId();
    if (outcomes)
        outcomes->take(message, contactAsNamed.empty() ? contactId : contactAsNamed);
    // An empty text is reported before an empty id.
    const char* empty = message.getText().empty() ? "Message is empty."
                        : contactId.empty()       ? "ID is empty."
                                                  : nullptr;
    if (empty) {
        log(std::string(" Can't send message. ") + empty);
        messageOutcome(message, false);
        return;
    }
    const int id = message.getNetworkId();
    CNetworkInterface* network = networkOf(id);
    if (!network) {
        messageOutcome(message, false);
        return;
    }
    log(logName(id) + " Transport: try to send message");
    // During sign-on the message waits in the entry's queue; a full queue fails it at once.
    if (network->signingOn()) {
        if (entryOf(id)->waiting.add(message))
            log(logName(id) + " Transport: the message waits for the sign-on");
        else
            messageOutcome(message, false);
        return;
    }
    // Only contacts on the host's list are written to.
    if (!findContact(contactId, id)) {
        log(logName(id) + " Transport: " + contactId + " is not on the list, the message is not sent");
        messageOutcome(message, false);
        return;
    }
    network->sendMessage(message);
}

void CTransportManager::messageOutcome(const CMessageElement& message, bool written) {
    if (outcomes)
        outcomes->settle(message, written);
}

bool CTransportManager::messageOpen(const CMessageElement& message) const {
    return outcomes && outcomes->open(message);
}

bool CTransportManager::signingOn(int networkId) {
    CNetworkInterface* network = networkOf(networkId);
    return network && network->signingOn();
}

bool CTransportManager::roomToWait(int networkId) const {
    return validId(networkId) && !entries[static_cast<size_t>(networkId)].waiting.full();
}

void CTransportManager::signOnCompleted(int networkId) {
    Entry* entry = entryOf(networkId);
    CNetworkInterface* network = entry ? entry->network.get() : nullptr;
    // Returns while the transport is still signing on, or when there is none.
    if (!network || network->signingOn())
        return;
    // Told at once where the list ends the sign-on; the timer finds the others'.
    if (signOnJustThrough(networkId))
        signedOn(networkId);
    // A host callback below may stop the transport (which fails what still waits) or start a new
    // one, whose messages wait for its own sign-on.
    while (entry->network.get() == network) {
        std::optional<CMessageElement> message = entry->waiting.take();
        if (!message)
            break;
        // One that ran out of time has failed already.
        if (!messageOpen(*message))
            continue;
        const CContactElement* stored = findContact(message->getContact().getContactId(), networkId);
        if (!stored) {
            messageOutcome(*message, false);
            continue;
        }
        // Rebuilt from the stored contact, with the waiting message's text and ticket.
        CMessageElement out(*stored, message->getText());
        out.setNetworkId(networkId);
        out.setTicket(message->getTicket());
        network->sendMessage(out);
    }
}

void CTransportManager::failWaiting(int networkId) {
    Entry* entry = entryOf(networkId);
    if (!entry)
        return;
    entry->waiting.clear();
    if (outcomes)
        outcomes->failAll(networkId);
}

void CTransportManager::authorizationAnswer(CContactElement& contact) {
    const int id = contact.getNetworkId();
    if (!networkOf(id))
        return;
    // log reaches the host, whose callback may stop the transport, so networkOf is read again
    // after it; the same holds for the operations below.
    log(logName(id) + " Transport: try to send authorization answer");
    if (CNetworkInterface* network = networkOf(id))
        network->authorizationAnswer(contact);
}

void CTransportManager::changeStatus(int networkId, int status) {
    if (!networkOf(networkId))
        return;
    log(logName(networkId) + " Transport: try to change status");
    if (CNetworkInterface* network = networkOf(networkId))
        network->changeStatus(status);
}

void CTransportManager::addUser(CContactElement& contact) {
    // An empty id is reported as AddUserFailed whether or not a transport runs.
    if (contact.getContactId().empty()) {
        errorReport(contact.getNetworkId(), "Can't add user.", "ID is empty.", TrelinkEvent::AddUserFailed);
        return;
    }
    const int id = contact.getNetworkId();
    if (!networkOf(id))
        return;
    log(logName(id) + " Transport: try to add user");
    if (CNetworkInterface* network = networkOf(id))
        network->addUser(contact);
}

void CTransportManager::removeUser(CContactElement& contact) {
    if (contact.getContactId().empty()) {
        errorReport(contact.getNetworkId(), "Can't remove user.", "ID is empty.",
                    TrelinkEvent::RemoveUserFailed);
        return;
    }
    const int id = contact.getNetworkId();
    if (!networkOf(id))
        return;
    log(logName(id) + " Transport: try to remove user");
    if (CNetworkInterface* network = networkOf(id))
        network->removeUser(contact);
}

void CTransportManager::changeNick(CContactElement contact) {
    if (contact.getContactId().empty()) {
        errorReport(contact.getNetworkId(), "Can't change nick.", "ID is empty.", TrelinkEvent::Ert);
        return;
    }
    if (contact.getNick().empty()) {
        errorReport(contact.getNetworkId(), "Can't change nick.", "Nick is empty.", TrelinkEvent::Ert);
        return;
    }
    const int id = contact.getNetworkId();
    // AIM ids take no nick change.
    if (isNetwork(id, TrelinkNetwork::Aim) || !networkOf(id))
        return;
    log(logName(id) + " Transport: try to change user nick");
    if (CNetworkInterface* network = networkOf(id))
        network->changeNick(contact);
}

void CTransportManager::addUserToIgnorList(CContactElement& contact) {
    const int id = contact.getNetworkId();
    if (!networkOf(id))
        return;
    log(logName(id) + " Transport: try to add user to ignore list(addUserToIgnorList)");
    if (CNetworkInterface* network = networkOf(id))
        network->addUserToIgnorList(contact);
}

void CTransportManager::removeUserFromIgnorList(CContactElement& contact) {
    const int id = contact.getNetworkId();
    if (!networkOf(id))
        return;
    log(logName(id) + " Transport: try to remove user from ignore list(removeUserFromIgnorList)");
    if (CNetworkInterface* network = networkOf(id))
        network->removeUserFromIgnorList(contact);
}

// ---- operations no export reaches ----

void CTransportManager::getGroups(int networkId, CContactArray& groups) {
    if (CNetworkInterface* network = networkOf(networkId))
        network->getGroups(groups);
}

void CTransportManager::sendAuthorizationRequest(CContactElement& contact) {
    if (contact.getContactId().empty()) {
        errorReport(contact.getNetworkId(), " Can't send authorization request.", "ID is empty.",
                    TrelinkEvent::Ert);
        return;
    }
    const int id = contact.getNetworkId();
    // AIM takes no authorization request, and no log line is written for it.
    if (isNetwork(id, TrelinkNetwork::Aim))
        return;
    if (CNetworkInterface* network = networkOf(id))
        network->sendAuthorizationRequest(contact);
}

void CTransportManager::addGroup(CContactElement& contact) {
    if (contact.getGroupName().empty()) {
        errorReport(contact.getNetworkId(), " Can't add group.", "Group name is empty.", TrelinkEvent::Ert);
        return;
    }
    const int id = contact.getNetworkId();
    if (!networkOf(id))
        return;
    log(logName(id) + " Transport: try to add group");
    if (CNetworkInterface* network = networkOf(id))
        network->addGroup(contact);
}

void CTransportManager::sendFile(CFileTransferElement& transfer) {
    const int id = transfer.getNetworkId();
    if (!networkOf(id))
        return;
    log(logName(id) + " Transport: try to send file");
    // Id 1 takes no file operations, here and in the two below, though the attempt is still
    // logged.
    if (CNetworkInterface* network = networkOf(id); network && id != 1)
        network->sendFile(transfer);
}

void CTransportManager::acceptFile(CFileTransferElement& transfer) {
    const int id = transfer.getNetworkId();
    if (!networkOf(id))
        return;
    log(logName(id) + " Transport: try to aceept file");
    if (CNetworkInterface* network = networkOf(id); network && id != 1)
        network->acceptFile(transfer);
}

void CTransportManager::rejectFile(CFileTransferElement& transfer) {
    const int id = transfer.getNetworkId();
    if (!networkOf(id))
        return;
    log(logName(id) + " Transport: try to reject file");
    if (CNetworkInterface* network = networkOf(id); network && id != 1)
        network->rejectFile(transfer);
}

void CTransportManager::setOption(int value) {
    // Every id is visited in this fixed order, each looked up afresh.
    for (int id : {3, 1, 2, 0}) {
        if (CNetworkInterface* network = networkOf(id))
            network->setOption(value);
    }
}

std::string CTransportManager::checkUserInfo(CUserInfoElement info) {
    const std::string email = info.getEmail();
    const std::string nick = info.getNick();
    // Example: email "a@b" with no nick fails the dot test and returns the address hint; a nick
    // alone passes; success is the empty string.
    if (email.empty() && nick.empty())
        return "Please, first fill \na field";
    if ((email.find('@') == std::string::npos || email.find('.') == std::string::npos) && nick.empty())
        return "Correct e-mail address.";
    if (networkOf(0))
        log("AIM Transport: try to add user");
    return {};
}

// ---- stores and own-kind users ----

CContactMap& CTransportManager::getContactList(int networkId) {
    // Invalid ids read store 2.
    return *stores[static_cast<size_t>(validId(networkId) ? networkId : 2)];
}

CContactElement* CTransportManager::findContact(const std::string& contactId, int networkId) {
    return getContactList(networkId).PLookup(contactId);
}

void CTransportManager::addOrbiUser(const CContactElement& contact) {
    // Removing first keeps one entry per contact id.
    removeOrbiUser(contact);
    orbiUsers.push_back(contact);
}

void CTransportManager::removeOrbiUser(const CContactElement& contact) {
    const std::string id = contact.getContactId();
    // Matching is by contact id only, whatever the network.
    std::erase_if(orbiUsers, [&](const CContactElement& user) { return user.getContactId() == id; });
}

bool CTransportManager::isOrbiUser(const CContactElement& contact) const {
    const std::string id = contact.getContactId();
    return std::any_of(orbiUsers.begin(), orbiUsers.end(),
                       [&](const CContactElement& user) { return user.getContactId() == id; });
}

void CTransportManager::dropOrbiUsersOfNetwork(int networkId) {
    std::erase_if(orbiUsers, [&](const CContactElement& user) { return user.getNetworkId() == networkId; });
}
