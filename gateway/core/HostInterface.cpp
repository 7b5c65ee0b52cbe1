/*
 * Implements the library's host entry points on one listener and one transport manager. dllInit
 * creates both. Most other calls check their arguments, that the library is initialised and that
 * the transport is started, then hand the work to the manager. Every entry point except
 * eventHandle opens a Call guard. When dllDeinit runs inside another host call, the manager and
 * listener are moved aside and deleted only when the outermost call returns. Several calls report
 * an unlisted contact to the host as an event and still return kDone.
 */
#include "HostInterface.h"

#include "ContactElement.h"
#include "HostCallbackTable.h"
#include "MessageElement.h"
#include "OrbiListener.h"
#include "TransportManager.h"
#include "TransportSettings.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

constexpr int kCodePage = 1252;
using Operation = CNetworkInterface::ContactOperation;

// The networks are ids 0 to 3; any higher id is a bad argument.
bool validId(uint32_t id) {
    return id <= 3;
}

// A host text: never read past its zero byte nor past one byte beyond its stated length, so a
// stated length larger than the text reads only the text.
struct HostText {
    // strnlen's limit is one past the stated length, so an overlong text shows as a length above
    // the stated one. With stated 5, "abcdefg" reads 6 bytes and is too long; with stated 10,
    // "abc" reads 3. A negative stated length reads nothing and is always too long, since 0
    // exceeds it.
    HostText(const char* p, int32_t stated) : stated(stated) {
        const size_t limit = stated < 0 ? 0 : static_cast<size_t>(stated) + 1;
        length = strnlen(p, limit);
        value.assign(p, length);
    }
    bool tooLong() const { return static_cast<int64_t>(length) > static_cast<int64_t>(stated); }
    bool empty() const { return length == 0; }

    int32_t stated;
    size_t length = 0;
    std::string value;
};

// These are the statuses each network refuses after the 0 to 7 range check. Network 2 takes only 0
// and 1, network 1 refuses 3 and 7, and networks 0 and 3 refuse 7.
bool statusRefused(uint32_t id, int32_t status) {
    switch (id) {
    case 0:
        return status == 7;
    case 1:
        return status == 3 || status == 7;
    case 2:
        return status >= 2;
    case 3:
        return status == 7;
    default:
        return true;
    }
}

// The length checks shared by the text-taking operations: any text longer than stated is too
// long; a required text that is empty is a bad argument.
uint32_t checkTexts(std::initializer_list<const HostText*> all,
                    std::initializer_list<const HostText*> required) {
    // Every length check comes before any emptiness check, so a call with one overlong text and
    // one empty text returns kTooLong.
    for (const HostText* t : all)
        if (t->tooLong())
            return CHostInterface::kTooLong;
    for (const HostText* t : required)
        if (t->empty())
            return CHostInterface::kBadArgument;
    return CHostInterface::kDone;
}

} // namespace

// Counts the host's calls that are running, so that objects a nested call gives up are deleted
// only when the outermost one returns.
class CHostInterface::Call {
public:
    // Each entry point puts one Call on its stack, so depth_ counts the host calls that are live,
    // nested ones included.
    explicit Call(CHostInterface& host) : host_(host) { ++host_.depth_; }
    ~Call() {
        // Only the end of the outermost call deletes what a nested dllDeinit set aside.
        if (--host_.depth_ == 0)
            host_.reapPending();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

private:
    CHostInterface& host_;
};

CHostInterface::CHostInterface(std::function<CTransportFactory()> makeFactory)
    : makeFactory_(std::move(makeFactory)) {}

CHostInterface::~CHostInterface() {
    // The live manager and listener are destroyed first, so reapPending sees them gone when it
    // decides whether to drop the own event loop.
    destroyNow();
    reapPending();
}

void CHostInterface::destroyNow() {
    manager_.reset();
    listener_.reset();
}

void CHostInterface::reapPending() {
    oldManagers_.clear();
    oldListeners_.clear();
    // The loop made by dllInit is kept while a manager or listener still exists.
    if (!initialised() && !manager_ && !listener_)
        ownLoop_.reset();
}

uint32_t CHostInterface::dllInit(int32_t version, int32_t logMode, const HostCallbackTable* table,
                                 int32_t count) {
    Call call(*this);
    // The checks run in a fixed order: version, log mode, table size, then table pointer. A call
    // that is wrong in several ways gets the code of the first check it fails.
    if (version != 1)
        return kBadVersion;
    if (logMode < 0 || logMode > 3)
        return kBadLogMode;
    if (count != kHostCallbacks && count != kHostCallbacksNamed && count != kHostCallbacksWithOutcome)
        return kBadCallbackCount;
    if (!table)
        return kNullPointer;
    // A second dllInit while initialised succeeds without changing anything, even with a different
    // table.
    if (listener_ || manager_)
        return kDone;
    // Made aside and kept only when everything worked: a failure leaves nothing behind.
    std::unique_ptr<win32::EventLoop> loop;
    // A loop is made only when the thread has none. A loop that already exists is used but not
    // owned.
    if (!win32::EventLoop::current()) {
        loop = std::make_unique<win32::EventLoop>();
        if (!loop->valid())
            return kException;
    }
    auto listener = std::make_unique<COrbiListener>(table, logMode, count);
    // Without a factory maker, the manager gets a default-constructed CTransportFactory.
    auto manager = std::make_unique<CTransportManager>(listener.get(),
                                                       makeFactory_ ? makeFactory_() : CTransportFactory{});
    if (loop)
        ownLoop_ = std::move(loop);
    listener_ = std::move(listener);
    manager_ = std::move(manager);
    return kDone;
}

uint32_t CHostInterface::checkContactCall(uint32_t id, const char* contact, int32_t contactLength,
                                          std::string& contactText) {
    // This is the shared front of the calls that take only a contact. It checks for null, the id,
    // initialisation, the text's length and emptiness, then a started transport. contactText is
    // set only on success.
    if (!contact)
        return kNullPointer;
    if (!validId(id))
        return kBadArgument;
    if (!initialised())
        return kNotReady;
    const HostText text(contact, contactLength);
    if (const uint32_t r = checkTexts({&text}, {&text}))
        return r;
    if (!manager_->isTransportStarted(static_cast<int>(id)))
        return kNotReady;
    contactText = text.value;
    return kDone;
}

bool CHostInterface::findContactOrReport(int network, const std::string& contact, TrelinkEvent eventType,
                                         CContactElement& stored) {
    // On a miss, the host gets an event of the given type, and the caller returns kDone without
    // doing the operation.
    if (listener_->findContact(contact, network, stored))
        return true;
    reportUnknown(network, contact, eventType);
    return false;
}

void CHostInterface::reportUnknown(int network, const std::string& contact, TrelinkEvent eventType) {
    // The host learns of the unknown contact through an event, not through the result code.
    CContactElement missing(network);
    missing.setContactId(contact);
    missing.setEventType(eventType);
    manager_->meEventReceived(missing);
}

void CHostInterface::stopAllStarted() {
    // Networks are stopped in the order 0, 2, 1, 3 through the public entry points, each of which
    // opens its own nested Call. manager_ is checked again before each stop.
    for (uint32_t id : {0u, 2u, 1u, 3u}) {
        if (manager_ && isTransportStarted(id) == 1)
            stopTransport(id);
    }
}

uint32_t CHostInterface::dllDeinit() {
    Call call(*this);
    if (listener_ && manager_)
        stopAllStarted();
    // depth_ includes this call's own guard, so a value above 1 means dllDeinit was called from
    // inside another host call.
    if (depth_ > 1) {
        // Inside a callback: the library ends now for the host, the objects when its call returns.
        if (manager_) {
            // The manager is shut down now; only its deletion waits.
            manager_->shutdown();
            oldManagers_.push_back(std::move(manager_));
        }
        if (listener_)
            oldListeners_.push_back(std::move(listener_));
        return kDone;
    }
    // Outside any other call, both objects are deleted at once.
    destroyNow();
    return kDone;
}

uint32_t CHostInterface::startTransport(uint32_t id, const char* login, int32_t loginLength,
                                        const char* password, int32_t passwordLength, const char* host,
                                        int32_t hostLength, int32_t port, int32_t status, int32_t attempts) {
    Call call(*this);
    if (!login || !password || !host)
        return kNullPointer;
    // status must lie in 0 to 7; port and attempts only must not be negative.
    if (!validId(id) || status < 0 || status > 7 || port < 0 || attempts < 0)
        return kBadArgument;
    if (!initialised())
        return kNotReady;
    const HostText loginText(login, loginLength), passwordText(password, passwordLength),
        hostText(host, hostLength);
    if (const uint32_t r =
            checkTexts({&loginText, &passwordText, &hostText}, {&loginText, &passwordText, &hostText}))
        return r;
    const int network = static_cast<int>(id);
    // A started network gives kAlreadyStarted, and one the manager cannot start gives
    // kNotSupported.
    if (manager_->isTransportStarted(network))
        return kAlreadyStarted;
    if (!manager_->canStart(network))
        return kNotSupported;
    const CTransportSettings settings(network, hostText.value, port, loginText.value, passwordText.value,
                                      status, attempts, kCodePage);
    // The settings live on this stack frame and are passed by address.
    manager_->startTransport(&settings);
    return kDone;
}

uint32_t CHostInterface::stopTransport(uint32_t id) {
    Call call(*this);
    if (!validId(id))
        return kBadArgument;
    if (!initialised())
        return kNotReady;
    manager_->stopTransport(static_cast<int>(id), false);
    return kDone;
}

uint32_t CHostInterface::getTransportState(uint32_t id) {
    Call call(*this);
    if (!validId(id))
        return kBadArgument;
    if (!initialised())
        return kNotReady;
    // The manager's state value is returned in place of a result code.
    return static_cast<uint32_t>(manager_->getTransportState(static_cast<int>(id)));
}

uint32_t CHostInterface::isTransportStarted(uint32_t id) {
    Call call(*this);
    // An invalid id or an uninitialised library reads as not started (0), not as an error code.
    if (!validId(id) || !initialised())
        return 0;
    return manager_->isTransportStarted(static_cast<int>(id)) ? 1 : 0;
}

uint32_t CHostInterface::sendMessage(uint32_t id, const char* text, int32_t textLength, const char* contact,
                                     int32_t contactLength) {
    Call call(*this);
    if (!text || !contact)
        return kNullPointer;
    if (!validId(id))
        return kBadArgument;
    if (!initialised())
        return kNotReady;
    const HostText message(text, textLength), contactText(contact, contactLength);
    // Both texts are required, so an empty message is a bad argument.
    if (const uint32_t r = checkTexts({&message, &contactText}, {&contactText, &message}))
        return r;
    const int network = static_cast<int>(id);
    if (!manager_->isTransportStarted(network))
        return kNotReady;
    // A contact not on the list is looked up by the manager: while the transport signs on the
    // list is not in yet, and the message waits for it. A host without outcomes hears of one
    // after the sign-on at once, inside this call, as such hosts always did (notice 4).
    CContactElement stored;
    // An unlisted contact is sent with a bare record. A listed MSN or AIM contact with status 0 is
    // refused with kNotSupported.
    if (!listener_->findContact(contactText.value, network, stored)) {
        if (!listener_->tellsOutcomes() && !manager_->signingOn(network)) {
            reportUnknown(network, contactText.value, TrelinkEvent::SendMessageFailed);
            return kDone;
        }
        // The bare record holds only the network and the contact id.
        stored = CContactElement(network);
        stored.setContactId(contactText.value);
    } else if ((isNetwork(id, TrelinkNetwork::Msn) || isNetwork(id, TrelinkNetwork::Aim)) &&
               stored.getStatus() == 0) {
        // Refused at the call, so no outcome follows; a host without outcomes hears notice 4.
        if (!listener_->tellsOutcomes()) {
            stored.setEventType(TrelinkEvent::SendMessageFailed);
            manager_->meEventReceived(stored);
        }
        return kNotSupported;
    }
    // While signing on, the message waits in the manager; when there is no room left to wait, the
    // call returns kNotReady.
    if (manager_->signingOn(network) && !manager_->roomToWait(network))
        return kNotReady;
    CMessageElement element(stored, message.value);
    element.setNetworkId(network);
    // Taken: its one outcome is told later.
    manager_->sendMessage(element, contactText.value);
    return kDone;
}

uint32_t CHostInterface::changeStatus(uint32_t id, int32_t status) {
    Call call(*this);
    if (!validId(id) || status < 0 || status > 7)
        return kBadArgument;
    if (!initialised())
        return kNotReady;
    // The range is checked before initialisation and the network's own refusals after it. Both
    // give kBadArgument; for example, network 1 with status 3.
    if (statusRefused(id, status))
        return kBadArgument;
    manager_->changeStatus(static_cast<int>(id), status);
    return kDone;
}

uint32_t CHostInterface::addUser(uint32_t id, const char* contact, int32_t contactLength, const char* nick,
                                 int32_t nickLength) {
    Call call(*this);
    if (!contact || !nick)
        return kNullPointer;
    // Here initialisation is checked before the id, so an uninitialised library answers kNotReady
    // even for a bad id.
    if (!initialised())
        return kNotReady;
    if (!validId(id))
        return kBadArgument;
    const HostText contactText(contact, contactLength), nickText(nick, nickLength);
    // Only the contact is required; an empty nick is allowed and is replaced by the contact id
    // below.
    if (const uint32_t r = checkTexts({&contactText, &nickText}, {&contactText}))
        return r;
    const int network = static_cast<int>(id);
    if (!manager_->isTransportStarted(network))
        return kNotReady;
    if (!manager_->transportOffers(network, Operation::AddUser))
        return kNotSupported;
    CContactElement stored;
    // A contact already on the list is not added again. The host gets AddUserFailed, and the call
    // still returns kDone.
    if (listener_->findContact(contactText.value, network, stored)) {
        CContactElement listed(network);
        listed.setContactId(contactText.value);
        listed.setEventType(TrelinkEvent::AddUserFailed);
        manager_->meEventReceived(listed);
        return kDone;
    }
    CContactElement element(network);
    element.setContactId(contactText.value);
    element.setNick(nickText.empty() ? contactText.value : nickText.value);
    std::string groupId;
    std::string groupName;
    // The new contact goes into the group named "General" when it exists, otherwise into the first
    // group. With no groups, it is added without one.
    if (listener_->findGroup(network, "General", groupId)) {
        element.setGroupName("General");
        element.setGroupId(groupId);
    } else if (listener_->getFirstGroup(network, groupName)) {
        // The first group's name must resolve to an id. If it does not, the call fails with
        // kException and nothing is added.
        if (!listener_->findGroup(network, groupName, groupId))
            return kException;
        element.setGroupName(groupName);
        element.setGroupId(groupId);
    }
    manager_->addUser(element);
    return kDone;
}

uint32_t CHostInterface::removeUser(uint32_t id, const char* contact, int32_t contactLength) {
    Call call(*this);
    std::string contactText;
    if (const uint32_t r = checkContactCall(id, contact, contactLength, contactText))
        return r;
    const int network = static_cast<int>(id);
    if (!manager_->transportOffers(network, Operation::RemoveUser))
        return kNotSupported;
    CContactElement stored;
    if (!findContactOrReport(network, contactText, TrelinkEvent::RemoveUserFailed, stored))
        return kDone;
    manager_->removeUser(stored);
    return kDone;
}

uint32_t CHostInterface::authorizationAnswer(uint32_t id, const char* contact, int32_t contactLength,
                                             int32_t grant) {
    Call call(*this);
    std::string contactText;
    if (const uint32_t r = checkContactCall(id, contact, contactLength, contactText))
        return r;
    const int network = static_cast<int>(id);
    if (!manager_->transportOffers(network, Operation::AuthorizationAnswer))
        return kNotSupported;
    CContactElement element(network);
    element.setContactId(contactText);
    element.setNick(contactText);
    // Any nonzero grant counts as granting.
    element.setEventType(grant != 0 ? TrelinkEvent::AuthorizationGranted
                                    : TrelinkEvent::AuthorizationRefused);
    manager_->authorizationAnswer(element);
    return kDone;
}

uint32_t CHostInterface::changeNick(uint32_t id, const char* contact, int32_t contactLength, const char* nick,
                                    int32_t nickLength) {
    Call call(*this);
    if (!contact || !nick)
        return kNullPointer;
    if (!validId(id))
        return kBadArgument;
    if (!initialised())
        return kNotReady;
    const HostText contactText(contact, contactLength), nickText(nick, nickLength);
    if (const uint32_t r = checkTexts({&contactText, &nickText}, {&contactText, &nickText}))
        return r;
    const int network = static_cast<int>(id);
    if (!manager_->isTransportStarted(network))
        return kNotReady;
    // AIM and Yahoo refuse nick changes even when the transport would offer them.
    if (isNetwork(id, TrelinkNetwork::Aim) || isNetwork(id, TrelinkNetwork::Yahoo) ||
        !manager_->transportOffers(network, Operation::ChangeNick))
        return kNotSupported;
    CContactElement stored;
    if (!findContactOrReport(network, contactText.value, TrelinkEvent::ChangeNickFailed, stored))
        return kDone;
    // Only this local copy of the stored contact gets the new nick before it is handed to the
    // manager.
    stored.setNick(nickText.value);
    manager_->changeNick(stored);
    return kDone;
}

uint32_t CHostInterface::addOrRemoveIgnored(uint32_t id, const char* contact, int32_t contactLength,
                                            bool add) {
    Call call(*this);
    std::string contactText;
    if (const uint32_t r = checkContactCall(id, contact, contactLength, contactText))
        return r;
    const int network = static_cast<int>(id);
    // The ignore list exists only for MSN; checkContactCall has already required a started
    // transport.
    if (!isNetwork(network, TrelinkNetwork::Msn))
        return kNotSupported;
    CContactElement element(network);
    // An unlisted contact is still handed on, with its id as its nick.
    if (!listener_->findContact(contactText, network, element)) {
        element.setContactId(contactText);
        element.setNick(contactText);
    }
    if (add)
        manager_->addUserToIgnorList(element);
    else
        manager_->removeUserFromIgnorList(element);
    return kDone;
}

uint32_t CHostInterface::addUserToIgnorList(uint32_t id, const char* contact, int32_t contactLength) {
    return addOrRemoveIgnored(id, contact, contactLength, true);
}

uint32_t CHostInterface::removeUserFromIgnorList(uint32_t id, const char* contact, int32_t contactLength) {
    return addOrRemoveIgnored(id, contact, contactLength, false);
}

uint32_t CHostInterface::keepAlive(int32_t flag) {
    Call call(*this);
    if (!initialised())
        return kNotReady;
    manager_->keepAlive(flag);
    return kDone;
}

int32_t CHostInterface::eventHandle() {
    // There is no Call guard here. -1 means no handle, whether the library is uninitialised or the
    // thread has no loop.
    if (!initialised())
        return -1;
    win32::EventLoop* loop = win32::EventLoop::current();
    return loop ? loop->eventHandle() : -1;
}

uint32_t CHostInterface::processEvents(int32_t maxWaitMs) {
    Call call(*this);
    if (!initialised())
        return kNotReady;
    // maxWaitMs is passed to the thread's loop; with no loop, the call still returns kDone.
    if (win32::EventLoop* loop = win32::EventLoop::current())
        loop->processEvents(maxWaitMs);
    return kDone;
}
