#pragma once
// The one engine of the process: registered callbacks, the callback queue, lists, the call log,
// scripted results, the world the servers know and, between dwyco_init and dwyco_exit, the
// account read from the client folder. Every export reaches it through instance(); it is only
// ever used from the thread that drives the engine.
#include "Account.h"
#include "AccountWrites.h"
#include "CallLog.h"
#include "CallbackQueue.h"
#include "Channels.h"
#include "Compositions.h"
#include "EimServers.h"
#include "GatewayHost.h"
#include "ListTable.h"
#include "MessageStore.h"
#include "ScriptedResults.h"
#include "ServiceHandle.h"
#include "Streams.h"
#include "UidSetFile.h"
#include "UserRecords.h"
#include "World.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace kavio::engine {

struct Registered {
    DwycoEmergencyCallback emergency = nullptr;
    DwycoDebugMessageCallback debugMessage = nullptr;
    DwycoLoginResultCallback loginResult = nullptr;
    DwycoMotdCallback motd = nullptr;
    DwycoDirectoryDownloadedCallback directoryDownloaded = nullptr;
    DwycoVideoDisplayCallback videoDisplay = nullptr;
    DwycoVideoDisplayInitCallback videoDisplayInit = nullptr;
    DwycoCallAppearanceCallback callAppearance = nullptr;
    DwycoCallAcceptanceCallback callAcceptance = nullptr;
    DwycoCallAppearanceDeathCallback callAppearanceDeath = nullptr;
    DwycoPrivateChatInitCallback privateChatInit = nullptr;
    DwycoPublicChatInitCallback publicChatInit = nullptr;
    DwycoPrivateChatDisplayCallback privateChatDisplay = nullptr;
    DwycoPublicChatDisplayCallback publicChatDisplay = nullptr;
    DwycoZapAppearanceCallback zapAppearance = nullptr;
    DwycoPalAuthCallback palAuth = nullptr;
    DwycoAutoUpdateStatusCallback autoUpdateStatus = nullptr;
};

// Account files in the client folder, kept while the engine runs.
struct AccountState {
    AccountState(const std::filesystem::path& folder, AccountWrites& writes);
    void load();

    std::filesystem::path folder;
    Account account;
    UidSetFile pals, ignored, always, never, igrant, theygrnt, accept;
    UserRecords users;
};

struct EngineSettings {
    std::array<int, 9> netData{6780, 6781, 6782, 0, 0, 0, 0, 0, 0};
    std::string loginPassword; // held in memory only
    DWYCO_WINDOW mainWindow = nullptr;
    int sortColumn = 0;
    int mute = 0, dnd = 0, paused = 0, rating = DWYCO_RATING_GENERAL;
    bool zapAutoAccept = true; // direct messages are taken without asking
    bool saveSent = true;      // a copy of each sent message is kept
};

// The capture driver and the own preview.
struct CaptureState {
    int driver = 0;
    bool started = false;
    bool noVideo = false;
    bool external = false;
    int previewUi = -1;
};

// The update check and download.
struct UpdateState {
    bool setUp = false;
    bool downloading = false;
    int serial = 0; // a new download or an abort makes the steps of the old one stale
};

// One external network account.
struct ExternalNetwork {
    std::string name;
    std::string password;   // held in memory only
    bool running = false;   // its transport was started
    bool connected = false; // the transport's sign-on went through
    bool signingOn = false; // it said hello and its sign-on is not through yet
    DwycoEimStatusCallback cb = nullptr;
    EimServer server; // where the run logs in
    // Attempts failed in a row since the start or the last sign-on, and when the gateway tries
    // again after the last of them.
    int failures = 0;
    std::chrono::steady_clock::time_point nextTry{};
    std::string ended; // why the network went off by itself; empty after a stop
    // Why the last attempt failed, as the gateway said it (the server did not answer the sign-on,
    // the name was not found, the connection was refused, went quiet or was closed by the server);
    // empty when it did not say. The first is the gateway's word for the loss that it tells right
    // after; the second stays until a sign-on goes through.
    std::string lossNoticed;
    std::string lossWhy;
};

class Engine {
public:
    static Engine& instance();

    ListTable lists;
    CallLog log;
    ScriptedResults script;
    CallbackQueue queue;
    Registered cb;
    World world;
    EngineSettings settings;
    std::unique_ptr<AccountState> account; // null outside dwyco_init .. dwyco_exit
    bool loggedIn = false;
    bool refreshUsers = false;
    bool rescanMessages = false;
    std::string lastIp;          // what dwyco_uid_to_ip handed out last
    std::string lastEimActivity; // what dwyco_eim_state handed out last

    Channels channels;
    Streams streams;
    // Before the account and the store, which write through it.
    AccountWrites writes;
    MessageStore messages;
    Compositions zaps;
    CaptureState capture;
    UpdateState update;
    std::map<int, ExternalNetwork> networks;
    GatewayHost gateway;
    ServiceHandle serviceHandle;         // open between dwyco_init and dwyco_exit
    std::map<std::string, int> presence; // external pals' status as their network tells it
    std::map<int, StoredMessage> offers; // direct messages waiting for an answer
    std::set<std::string> declined;      // senders declined for this run
    int nextOffer = 1;
    int nextUiId = 1;

    int newUiId() { return nextUiId++; }
    // Shows one test-pattern frame of a stream through the video display callback.
    void deliverFrame(int uiId, int number);
    // A message from another user arrives: offered, held or stored as the settings say.
    void receive(StoredMessage m, bool direct, const std::string& senderName = {});
    // Keeps a user the account exchanged messages with on record.
    void noteUser(const std::string& uid, const std::string& fallbackName = {});

    // Hands a list to the caller, who must release it.
    DWYCO_LIST handOut(dwyco_script::Rows rows, const std::string& origin);
    // Runs the action as the trigger says: at once, at the next service step or on a message.
    void post(const dwyco_script::Trigger& t, std::function<void()> action);

    // Hands the host a problem through the emergency callback.
    void emergency(int problem, int mustExit, const std::string& text);

    bool start();
    void stop();
    void reset();
    // One login attempt with the password given last; the outcome goes to the login callback.
    void login();
    // Enters a server of the list: the directory is fetched over the next service steps.
    bool enterServer(int index);
    // Fetches the directory of the current server over the next service steps.
    void downloadDirectory();

    // Name, location and description of a user the engine can resolve.
    bool userInfo(const std::string& uid, std::string& name, std::string& location,
                  std::string& description) const;
    bool isOwnUid(const std::string& uid) const { return account && account->account.uid() == uid; }

private:
    Engine();
};

} // namespace kavio::engine
