// The notification-server connection itself: sending and receiving lines, the verb table, the
// login, the redirect and the connection's end.
#include "MSNNotificationServer.h"

#include "MSNAuthMain.h"
#include "MSNConstants.h"
#include "MSNDispatchServer.h"
#include "MSNMain.h"
#include "MSNText.h"
#include "Md5.h"
#include "SocketEngine.h"
#include "TransportManager.h"

namespace {

// Bounds the whole "TWN S " plus ticket parameter; the 6 in sendTicket is the length of that
// prefix.
constexpr size_t kTicketParamsSize = 1600;
// Bounds the challenge plus the password before they are hashed.
constexpr size_t kMd5JoinSize = 200;

// Reply verbs that are decimal numbers are error codes and go to analyzeError.
bool isNumeric(const std::string& word) {
    return decimalValue(word).has_value();
}

} // namespace

CMSNNotificationServer::CMSNNotificationServer(CTransportManager& manager, const CTransportSettings& settings,
                                               CMSNMain& owner)
    : CMSNConnection(manager, settings.getNetworkId(), {"NS Trainsmit:", "NS Receive:", "QRY", "NS"}),
      owner(owner), settings(settings),
      passport(CMSNAuthMain::create(settings.getLogin(), settings.getPassword(), this, &manager)) {}

// Disconnect runs only while an engine exists and no failure has already closed it. The engines
// are dropped before the passport is released, so neither can call back into a half-destroyed
// object.
CMSNNotificationServer::~CMSNNotificationServer() {
    if (engine && !closed)
        engine->Disconnect();
    dropEngines();
    passport.reset();
    log("NS Closed");
}

void CMSNNotificationServer::setSettings(const CTransportSettings& newSettings) {
    settings = newSettings;
}

void CMSNNotificationServer::setPassportRoute(const CHttpsRoute& route) {
    passport->setHttpsRoute(route);
}

// Stops the pending Passport request and drops the engines; after this, neither calls into this
// object.
void CMSNNotificationServer::retire() {
    passport->abortRequest();
    dropEngines();
}

// Setting active again lets received bytes through, and clearing signedInElsewhere makes a later
// failure report a reconnect. redirect calls this after it has reset the connection's state.
void CMSNNotificationServer::connect() {
    log("NS: Connecting... ");
    active = true;
    signedInElsewhere = false;
    openEngine(settings.getHost(), settings.getPort());
}

bool CMSNNotificationServer::transmit(std::string_view verb, std::string_view parameters, bool withId,
                                      std::string_view secret) {
    return sendLine(verb, parameters, withId, secret);
}

// Once the notification server answers, the dispatch connection is no longer needed. VER starts
// the login chain: VER, then CVR, then USR, then SYN.
void CMSNNotificationServer::MeConnected() {
    log("NS: OK");
    closed = false;
    if (dispatchServer)
        dispatchServer->disconnect();
    transmit("VER", msn::kProtocols);
}

// While an MSG payload is being skipped, each byte only counts skipRemaining down. Otherwise bytes
// build up a line, and a complete line is dispatched before lineDone clears it for the next one.
void CMSNNotificationServer::meByteReceived(uint8_t byte) {
    // Once we have ended the connection, the rest of what was read with its last line is not ours.
    if (!active)
        return;
    if (skipRemaining > 0) {
        --skipRemaining;
        return;
    }
    if (lineReady(byte)) {
        dispatchCommand();
        lineDone();
    }
}

// The table is searched in order and the first match runs. An unknown verb that is not a number is
// ignored.
void CMSNNotificationServer::dispatchCommand() {
    using Handler = void (CMSNNotificationServer::*)();
    struct Verb {
        const char* word;
        Handler handler;
    };
    static constexpr Verb kVerbs[] = {
        {"VER", &CMSNNotificationServer::analyzeVER},   {"CVR", &CMSNNotificationServer::analyzeCVR},
        {"USR", &CMSNNotificationServer::analyzeUSR},   {"XFR", &CMSNNotificationServer::analyzeXFR},
        {"SYN", &CMSNNotificationServer::analyzeSYN},   {"LSG", &CMSNNotificationServer::analyzeLSG},
        {"LST", &CMSNNotificationServer::analyzeLST},   {"CHG", &CMSNNotificationServer::analyzeCHG},
        {"CHL", &CMSNNotificationServer::analyzeCHL},   {"ILN", &CMSNNotificationServer::analyzeILN},
        {"NLN", &CMSNNotificationServer::analyzeNLN},   {"FLN", &CMSNNotificationServer::analyzeFLN},
        {"REM", &CMSNNotificationServer::analyzeREM},   {"ADD", &CMSNNotificationServer::analyzeADD},
        {"RNG", &CMSNNotificationServer::analyzeRNG},   {"ADG", &CMSNNotificationServer::analyzeADG},
        {"911", &CMSNNotificationServer::OurAuthFaild}, {"OUT", &CMSNNotificationServer::analyzeOUT},
        {"MSG", &CMSNNotificationServer::analyzeMSG},
    };
    const std::string verb = word(0);
    for (const Verb& v : kVerbs) {
        if (verb == v.word) {
            (this->*v.handler)();
            return;
        }
    }
    if (isNumeric(verb))
        analyzeError();
}

void CMSNNotificationServer::analyzeVER() {
    log("Current protocol: " + word(2) + "\n");
    transmit("CVR", msn::clientVersionParameters(settings.getLogin()));
}

void CMSNNotificationServer::analyzeCVR() {
    transmit("USR", msn::twnInitialParameters(settings.getLogin()));
}

// The server's USR names the method in word 2. For TWN, the challenge in word 4 goes to Passport.
// For MD5, the hex digest of the challenge joined with the password is sent, with the digest
// passed as the secret so the log hides it. OK is the last USR of a login.
void CMSNNotificationServer::analyzeUSR() {
    const std::string kind = word(2);
    if (kind == "TWN") {
        passport->setChallenge(word(4));
        passport->start();
    } else if (kind == "MD5") {
        std::string joined = word(4);
        const std::string password = settings.getPassword();
        if (joined.size() + password.size() <= kMd5JoinSize)
            joined += password;
        // Whoever reads the log could test passwords against the answer offline.
        const std::string answer =
            md5HexString(std::span(reinterpret_cast<const uint8_t*>(joined.data()), joined.size()));
        transmit("USR", "MD5 S " + answer, true, answer);
    } else if (kind == "OK") {
        // Asks for the lists from version 0, so the server sends every group and contact.
        transmit("SYN", "0");
    }
}

void CMSNNotificationServer::sendTicket(const std::string& ticket) {
    if (ticket.size() + 6 > kTicketParamsSize) {
        log("CMSNNotificationServer::sendTicket(): the ticket is too long", TrelinkEvent::ErrorLog);
        return;
    }
    // The ticket opens the account as the password does: never in the log.
    transmit("USR", "TWN S " + ticket, true, ticket);
}

// A 911 reply is a refused login. The authFailed flag makes a repeated 911 end the connection and
// report to the owner at most once.
void CMSNNotificationServer::OurAuthFaild() {
    log("NS: OurAuthFaild()");
    if (authFailed)
        return;
    authFailed = true;
    // A real server keeps the connection open after a refusal: the host hears of it now, once.
    endConnection(CMSNMain::kAuthFailed);
}

// Clearing active before the engine closes has two effects: bytes already read are dropped by
// meByteReceived, and a later ConnectionFailed returns early. So the owner hears exactly one
// reason.
void CMSNNotificationServer::endConnection(int reason) {
    if (!active)
        return;
    active = false;
    closeEngine();
    owner.OnConnectionFailed(reason);
}

// "XFR" id SB address auth cookie, or "XFR" id NS address for a redirect. A non-numeric id becomes
// 0. The request is removed from switchboardRequests so that an error for the same id later is not
// reported a second time.
void CMSNNotificationServer::analyzeXFR() {
    if (word(2) == "NS") {
        redirect();
        return;
    }
    if (word(2) != "SB")
        return;
    const std::optional<uint32_t> id = decimalValue(word(1));
    const int requestId = id ? static_cast<int>(*id) : 0;
    switchboardRequests.erase(requestId);
    std::optional<CTransportSettings> sb = switchboardSettings(word(3), word(5));
    if (!sb) {
        log("CMSNNotificationServer::analyzeXFR(): bad switchboard address " + word(3),
            TrelinkEvent::ErrorLog);
        owner.switchboardRefused(requestId);
        return;
    }
    owner.OpenSwitchboardForCall(*sb, requestId);
}

// Word 1 is the transaction id of the refused request. A list change is looked up first, then a
// switchboard request, and an id matching neither is ignored. For example, "201 7" after an ADD
// sent with id 7 as AddContact raises AddUserFailed.
void CMSNNotificationServer::analyzeError() {
    const std::optional<uint32_t> id = decimalValue(word(1));
    if (!id)
        return;
    const int requestId = static_cast<int>(*id);
    if (const auto change = listRequests.find(requestId); change != listRequests.end()) {
        const ListChange what = change->second;
        listRequests.erase(change);
        log("CMSNNotificationServer: list change " + word(1) + " refused with " + word(0),
            TrelinkEvent::ErrorLog);
        listChangeRefused(what);
        return;
    }
    if (switchboardRequests.erase(requestId) == 0)
        return;
    log("CMSNNotificationServer: switchboard request " + word(1) + " refused with " + word(0),
        TrelinkEvent::ErrorLog);
    owner.switchboardRefused(requestId);
}

// For an add or a remove, the manager gets an element holding only the network id. Clearing
// nickChanging stops analyzeREM from sending the ADD steps that would follow.
void CMSNNotificationServer::listChangeRefused(ListChange change) {
    CContactElement failed(settings.getNetworkId());
    switch (change) {
    case ListChange::AddContact:
        raise(failed, TrelinkEvent::AddUserFailed);
        break;
    case ListChange::RemoveContact:
        raise(failed, TrelinkEvent::RemoveUserFailed);
        break;
    case ListChange::ChangeNick:
        // The steps still to come would never be answered: the change ends here.
        if (pendingNick)
            failed = *pendingNick;
        nickChanging = flPending = alPending = blPending = false;
        pendingNick.reset();
        raise(failed, TrelinkEvent::ChangeNickFailed);
        break;
    case ListChange::Other:
        break;
    }
}

// Returns nullopt when the address cannot be split into host and port. Otherwise the settings keep
// the login and password of this connection, and the cookie goes with them so the switchboard can
// present it.
std::optional<CTransportSettings> CMSNNotificationServer::switchboardSettings(const std::string& address,
                                                                              const std::string& cookie) {
    const std::optional<msn::Address> a = msn::splitAddress(address);
    if (!a)
        return std::nullopt;
    CTransportSettings sb(settings.getNetworkId(), a->host, a->port, settings.getLogin(),
                          settings.getPassword(), 1, 1, 0);
    sb.setCookie(cookie);
    return sb;
}

// A redirect drops everything tied to the old server: the engine, transaction ids, pending
// requests, a nick change in progress and the lists, which the new server sends again after its
// own SYN. The redirects counter is not reset here, so the limit counts every hop of one login.
// Clearing active lets connect set it again.
void CMSNNotificationServer::redirect() {
    const std::optional<msn::Address> address = msn::splitAddress(word(3));
    if (!address) {
        log("CMSNNotificationServer::analyzeXFR(): bad address " + word(3), TrelinkEvent::ErrorLog);
        return;
    }
    // Servers that keep sending each other the client would hold the login forever.
    if (++redirects > msn::kMaxRedirects) {
        log("CMSNNotificationServer::analyzeXFR(): more than " + std::to_string(msn::kMaxRedirects) +
                " redirects, the login fails",
            TrelinkEvent::ErrorLog);
        endConnection(CMSNMain::kReconnect);
        return;
    }
    closeEngine();
    // Its socket is closed and nothing of it is called again.
    engine.reset();
    settings.setHost(address->host);
    settings.setPort(address->port);
    transactionId = 1;
    dispatchServer = nullptr;
    active = false;
    flPending = blPending = alPending = nickChanging = false;
    pendingNick.reset();
    for (List* list : {&groups, &allowList, &blockList, &reverseList, &forwardList})
        list->clear();
    switchboardRequests.clear();
    leavingBlockList.clear();
    listRequests.clear();
    listCount = lstCounter = 0;
    listCountKnown = false;
    connect();
}

// A count that is not a number is taken as 0, which completes the login at once. If the count is
// 3, the third LST completes it, through analyzeLST or through this check if those lines were
// counted before SYN arrived.
void CMSNNotificationServer::analyzeSYN() {
    const std::optional<uint32_t> count = decimalValue(word(3));
    if (!count)
        log("CMSNNotificationServer::analyzeSYN(): bad list count " + word(3), TrelinkEvent::ErrorLog);
    listCount = count.value_or(0);
    listCountKnown = true;
    // An empty list has no LST line to complete the login with.
    if (listCount == 0 || lstCounter >= listCount)
        completeLogin();
}

// Both analyzeSYN and analyzeLST can call this; the loggedIn flag makes the connected event, the
// CHG and the owner's notice happen once.
void CMSNNotificationServer::completeLogin() {
    if (loggedIn)
        return;
    loggedIn = true;
    CContactElement me(settings.getNetworkId());
    me.setContactId(settings.getLogin().substr(0, msn::kIdSize));
    raise(me, TrelinkEvent::TransportConnected);
    const int status = settings.getStatus();
    changeStatus(status);
    // The server's answer to the own status ends the sign-on. Without a CHG, or with offline, which
    // a server may refuse or leave unanswered, the lists were the last step it answers.
    const std::optional<std::string_view> state = msn::stateWordOf(status);
    if (!state || *state == msn::kOfflineState)
        signOnThrough = true;
    owner.loginCompleted();
}

// "MSG" sender nick length: the bytes after the line are counted down in meByteReceived. For
// example, a length of 120 drops the next 120 bytes. A length above msn::kPayloadLimit ends the
// connection with a reconnect.
void CMSNNotificationServer::analyzeMSG() {
    // The payload follows the line and is not made of lines: skip it whole.
    const std::optional<uint32_t> length = decimalValue(word(3));
    if (!length || *length > msn::kPayloadLimit) {
        // Nothing after it can be told from its payload: the stream is lost.
        log("CMSNNotificationServer::analyzeMSG(): bad payload length " + word(3) + ", the connection ends",
            TrelinkEvent::ErrorLog);
        endConnection(CMSNMain::kReconnect);
        return;
    }
    skipRemaining = *length;
}

// Only OUT OTH is acted on: the manager gets LoggedInElsewhere before the connection ends with
// that reason. Any other OUT is ignored.
void CMSNNotificationServer::analyzeOUT() {
    if (word(1) != "OTH")
        return;
    signedInElsewhere = true;
    CContactElement me(settings.getNetworkId());
    raise(me, TrelinkEvent::LoggedInElsewhere);
    endConnection(CMSNMain::kSignedInElsewhere);
}

// Runs when the socket fails. It returns early when endConnection has already reported a reason.
// Setting closed keeps the destructor from disconnecting an engine that has already failed, and
// the owner gets the socket's own failure kind when an engine exists.
void CMSNNotificationServer::ConnectionFailed(int code) {
    log("CMSNNotificationServer::ConnectionFailed()");
    if (!active)
        return;
    closed = true;
    active = false;
    logFailure(code);
    // A refused login or a sign-in elsewhere has ended the connection already (endConnection).
    owner.OnConnectionFailed(signedInElsewhere ? CMSNMain::kSignedInElsewhere : CMSNMain::kReconnect,
                             engine ? engine->failure() : LinkFailure::Other);
}

// Every event from this connection goes out through here: the type is set on the element, which is
// then handed to the manager.
void CMSNNotificationServer::raise(CEventElement& element, TrelinkEvent type) {
    element.setEventType(type);
    manager.meEventReceived(element);
}
