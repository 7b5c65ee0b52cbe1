/*
 * Runs the dispatch-server step of the login. go opens the socket, MeConnected sends VER, and
 * dispatchCommand answers VER with CVR and CVR with USR, until an XFR names the notification
 * server. analyzeXFR writes that address into the shared settings and starts the notification
 * server. After that, failures of this connection are no longer reported.
 */
#include "MSNDispatchServer.h"

#include "MSNConstants.h"
#include "MSNMain.h"
#include "MSNNotificationServer.h"
#include "MSNText.h"
#include "OrbiListener.h"
#include "SocketEngine.h"
#include "TransportManager.h"
#include "TransportSettings.h"

namespace {

constexpr int kLogModeFull = 3;
constexpr char kPasswordMask[] = "********";

} // namespace

CMSNDispatchServer::CMSNDispatchServer(CTransportManager& manager, CTransportSettings& settings,
                                       CMSNMain& owner)
    : CMSNConnection(manager, settings.getNetworkId(), {"DS Trainsmit:", "DS Receive:", "", "DS"}),
      settings(settings), owner(owner) {}

CMSNDispatchServer::~CMSNDispatchServer() {
    // Disconnect is asked only while the connection is open, and before the engines are dropped
    // without callbacks.
    if (engine && !closed)
        engine->Disconnect();
    dropEngines();
    log("DS Closed");
}

void CMSNDispatchServer::go() {
    log("DS: Connecting... \n");
    const COrbiListener* listener = manager.getListener();
    // Only the full log mode writes the connection details.
    if (listener && listener->getLogMode() == kLogModeFull) {
        // The account is named, the password never: orbi.log would keep it in the clear.
        log("go() initial  connection to: " + settings.getHost() +
            "; Port=" + std::to_string(settings.getPort()) + "; Login=" + settings.getLogin() +
            "; Passw=" + kPasswordMask + ";");
    }
    // Set before connecting, so a failure while connecting reaches the owner.
    active = true;
    openEngine(settings.getHost(), settings.getPort());
}

void CMSNDispatchServer::disconnect() {
    active = false;
    closeEngine();
}

void CMSNDispatchServer::transmit(std::string_view verb, std::string_view parameters, bool withId) {
    sendLine(verb, parameters, withId);
}

void CMSNDispatchServer::MeConnected() {
    closed = false;
    log("DS: OK\n");
    transmit("VER", msn::kProtocols);
}

void CMSNDispatchServer::meByteReceived(uint8_t byte) {
    if (lineReady(byte)) {
        dispatchCommand();
        lineDone();
    }
}

void CMSNDispatchServer::dispatchCommand() {
    const std::string verb = word(0);
    if (verb == "VER") {
        log("Current protocol: " + word(2) + "\n");
        transmit("CVR", msn::clientVersionParameters(settings.getLogin()));
    } else if (verb == "XFR") {
        analyzeXFR();
    } else if (verb == "CVR") {
        transmit("USR", msn::twnInitialParameters(settings.getLogin()));
    }
}

void CMSNDispatchServer::analyzeXFR() {
    // The fourth word is the redirect address, which splitAddress turns into a host and a port.
    const std::optional<msn::Address> address = msn::splitAddress(word(3));
    if (!address || !notificationServer) {
        log("CMSNDispatchServer::analyzeXFR(): bad address " + word(3), TrelinkEvent::ErrorLog);
        return;
    }
    settings.setHost(address->host);
    settings.setPort(address->port);
    notificationServer->setSettings(settings);
    notificationServer->setDispatchServer(this);
    // Set before connect, so the failures of this connection that follow the handover are ignored.
    handedOver = true;
    notificationServer->connect();
}

void CMSNDispatchServer::ConnectionFailed(int code) {
    // Failures are also ignored after disconnect, which clears active.
    if (handedOver || !active)
        return;
    closed = true;
    log("CMSNDispatchServer::ConnectionFailed()");
    logFailure(code);
    // Reports the engine's own failure kind while the engine exists, and Other otherwise.
    owner.OnConnectionFailed(CMSNMain::kReconnect, engine ? engine->failure() : LinkFailure::Other);
}
