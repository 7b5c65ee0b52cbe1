// The transport object's life: the start of a connection, the disconnection report, the
// keep-alive gate, letting go and destruction.
#include "AIMNetwork.h"

#include "LogMask.h"

#include "AIMDirectSenderList.h"
#include "AIMReader.h"
#include "AIMWriter.h"
#include "ContactMap.h"
#include "IM2IMFTServer.h"
#include "OrbiListener.h"
#include "SocketEngine.h"
#include "TransportManager.h"

namespace {

// The log mode in which the connection line names the account.
constexpr int kLogModeNone = 0;
constexpr int kLogModeFull = 3;
constexpr int kShownHostLimit = 30;
constexpr int kServerNameLimit = 150;
constexpr int kFilePartSize = 2048;

TDes8 textOf(const std::string& text) {
    return TDes8(text, static_cast<int>(text.size()));
}

} // namespace

CAIMNetwork::CAIMNetwork(CTransportManager& manager, const CTransportSettings& settings, int value)
    : manager_(manager), settings_(std::make_unique<CTransportSettings>(settings)),
      contact_(std::make_unique<CContactElement>(settings.getNetworkId())),
      message_(std::make_unique<CMessageElement>(*contact_)), log_(std::make_unique<CLogElement>(*contact_)),
      value_(value), messageProofs_([this](const CMessageElement& m) { return manager_.messageOpen(m); }) {}

CAIMNetwork::~CAIMNetwork() {
    log(" CAIMNetwork::~CAIMNetwork()");
    // Cut off before the goodbye: a goodbye that fails must not re-enter the manager.
    if (reader_) {
        reader_->retire();
    }
    closeConnection();
    if (writer_) {
        writer_->setEngine(nullptr);
    }
    loginEngine_.reset();
    if (reader_) {
        reader_->dropEngines();
    }
    currentEngine_ = nullptr;
    log(" CAIMNetwork::~CAIMNetwork()#1");
    // The senders go first: they send through the writer and the server.
    directSenders_.reset();
    fileTransferServer_.reset();
    log(" CAIMNetwork::~CAIMNetwork()#2");
    writer_.reset();
    reader_.reset();
}

void CAIMNetwork::log(const std::string& text, TrelinkEvent eventType) {
    log_->setText(text);
    log_->setEventType(eventType);
    manager_.meEventReceived(*log_);
}

void CAIMNetwork::notAvailableYet(const char* method) {
    log(std::string("CAIMNetwork::") + method + "() not available yet, request dropped",
        TrelinkEvent::ErrorLog);
}

bool CAIMNetwork::bosReady() const {
    return reader_ && reader_->isBosReady();
}

void CAIMNetwork::go() {

    TFixedBuf8<kShownHostLimit> shownHost;
    shownHost.Copy(textOf(settings_->getHost()));
    std::string line = "go() initial  connection to: " + shownHost.toString() +
                       "; Port=" + std::to_string(settings_->getPort());
    const COrbiListener* listener = manager_.getListener();
    if (listener && listener->getLogMode() == kLogModeFull) {
        // The account is named, the password never: it would be kept in orbi.log in the clear.
        line += "; Login=" + settings_->getLogin() + "; Passw=" + kLogMask;
    }
    log(line);

    // What a previous go made sends through the writer it replaces.
    directSenders_.reset();
    fileTransferServer_.reset();
    reader_ = std::make_unique<CAIMReader>(*settings_, nullptr, manager_, this);
    const bool logWritten = listener != nullptr && listener->getLogMode() != kLogModeNone;
    reader_->setLogWritten(logWritten);
    loginEngine_ = CSocketEngine::create(*reader_);
    currentEngine_ = loginEngine_.get();
    loginEngine_->SetPort(settings_->getPort());
    TFixedBuf8<kServerNameLimit> serverName;
    serverName.Copy(textOf(settings_->getHost()));
    loginEngine_->SetServerName(serverName);

    writer_ = std::make_unique<CAIMWriter>(*settings_, manager_);
    writer_->setLogWritten(logWritten);
    // A new connection: no answer of an earlier one is coming on it.
    messageProofs_.clear();
    writer_->setCookieTaken([this](uint64_t cookie) { return messageProofs_.awaits(cookie); });
    writer_->setEngine(loginEngine_.get());
    writer_->setContactSource(
        [this]() -> const CContactMap& { return manager_.getContactList(settings_->getNetworkId()); });
    reader_->setEngine(loginEngine_.get());
    reader_->setStreamWriter(writer_.get());
    log("CAIMNetwork::go()#1");

    fileTransferServer_ =
        std::make_unique<CIM2IMFTServer>(kFilePartSize, writer_.get(), settings_->getNetworkId(), manager_);
    reader_->setFileTransferServer(fileTransferServer_.get());
    directSenders_ = std::make_unique<CAIMDirectSenderList>(*settings_, manager_, value_);
    log("CAIMNetwork::go()#2");

    loginEngine_->Connect();
    log("connection stated....");
}

void CAIMNetwork::bosEngineCreated(CSocketEngine* engine) {
    // The login engine stays ours (as the previous one) until the object goes.
    currentEngine_ = engine;
}

void CAIMNetwork::signOnCompleted() {
    signedOn_ = true;
    // The messages the manager kept for the sign-on come back through sendMessage.
    manager_.signOnCompleted(settings_->getNetworkId());
}

void CAIMNetwork::disconnected(int reason) {
    disconnectReason = reason;
    // What the server never showed it read fails with the connection, through the manager.
    messageProofs_.clear();
    // A refused login is raised by the reader itself; the manager's check ends the transport.
    if (reason != DISCONNECTION_STATUS_AUTHORIZATION_FAILED) {
        manager_.networkDisconnected();
    }
}

void CAIMNetwork::sendKeepAlive() {
    if (reader_ && writer_ && reader_->isBosReady() && reader_->isRosterComplete()) {
        writer_->sendKeepAlive();
        // The channel-5 frame has no answer: the own-info request behind it does, so a server
        // that has gone quiet between two frames is found.
        writer_->sendSelfInfoRequest();
        if (currentEngine_) {
            currentEngine_->awaitAnswer(AwaitedAnswer::KeepAlive);
        }
    }
}

LinkFailure CAIMNetwork::linkFailure() const {
    return currentEngine_ ? currentEngine_->failure() : LinkFailure::Other;
}

LinkTraffic CAIMNetwork::traffic() const {
    return currentEngine_ ? currentEngine_->traffic() : LinkTraffic{};
}

void CAIMNetwork::closeConnection() {
    if (writer_ && currentEngine_ && currentEngine_->IsConnected()) {
        writer_->sendClose();
    }
}

void CAIMNetwork::retire() {
    // The reader is cut off first, so that neither the rest of its frame nor a goodbye that fails
    // to write reaches the manager. The server is told goodbye now; afterwards no engine is left
    // that could call the reader.
    if (reader_) {
        reader_->retire();
    }
    closeConnection();
    if (writer_) {
        writer_->setEngine(nullptr);
    }
    if (reader_) {
        reader_->dropEngines();
    }
    loginEngine_.reset();
    currentEngine_ = nullptr;
    // The manager fails what is still waiting.
    messageProofs_.clear();
}
