/*
 * Owns the single engine object and its lifecycle. start opens the account state in the client
 * folder and queues a login. A successful login enters the first listed server, which moves the
 * directory from Starting to Downloading to Online over the following service steps. Each queued
 * step rechecks the world state, so a step made stale by stop or a server change does nothing.
 * Incoming messages are dropped, offered to the host through the zap appearance callback, or
 * stored, depending on the sender and the settings. stop drops everything tied to the account, and
 * reset also forgets the callbacks, settings, lists and script.
 */
#include "Engine.h"

#include "TestPattern.h"
#include "Trace.h"
#include "Uid.h"

#include <ctime>

namespace kavio::engine {

AccountState::AccountState(const std::filesystem::path& f, AccountWrites& w)
    : folder(f), account(f, w), pals(f / "pals", "The pal list", w),
      ignored(f / "ignore", "The ignore list", w),
      always(f / "always", "The list of users who always see you online", w),
      never(f / "never", "The list of users who never see you online", w),
      igrant(f / "igrant", "The list of users you authorised", w),
      theygrnt(f / "theygrnt", "The list of users who authorised you", w),
      accept(f / "accept", "The list of users whose direct messages are taken", w), users(f, w) {}

void AccountState::load() {
    account.load();
    for (UidSetFile* set : {&pals, &ignored, &always, &never, &igrant, &theygrnt, &accept})
        set->load();
    users.load();
}

// The default world and gateway path are set here, so they hold before any start. reset later
// empties both.
Engine::Engine() {
    world.loadDefault();
    gateway.path = GatewayLibrary::defaultPath();
    // A write fails inside any call; the host hears of it from the next service step.
    writes.setFailureHandler([this](const std::string& notice) {
        // notice is captured by value because the queued step runs after the handler's argument is
        // gone.
        queue.forService([this, notice] { emergency(DWYCO_PROBLEM_NOT_SAVED, 0, notice); });
    });
}

// The constructor is private, so this local static, built on the first call, is the only Engine.
Engine& Engine::instance() {
    static Engine engine;
    return engine;
}

DWYCO_LIST Engine::handOut(dwyco_script::Rows rows, const std::string& origin) {
    return lists.add(std::move(rows), origin);
}

// Now runs the action before post returns. The other two cases defer it, so the action must not
// rely on anything in the caller's frame that it did not capture.
void Engine::post(const dwyco_script::Trigger& t, std::function<void()> action) {
    switch (t.when) {
    case dwyco_script::When::Now:
        action();
        break;
    case dwyco_script::When::NextService:
        queue.forService(std::move(action));
        break;
    case dwyco_script::When::OnMessage:
        queue.forMessage(t.message, std::move(action));
        break;
    }
}

// With no emergency callback registered, the problem goes nowhere; this includes the queued
// save-failure notices.
void Engine::emergency(int problem, int mustExit, const std::string& text) {
    if (auto fn = cb.emergency) {
        Trace::callback("emergency", reinterpret_cast<const void*>(fn))
            .num("problem", problem)
            .num("must_exit", mustExit)
            .text("text", text.c_str());
        fn(problem, mustExit, text.c_str());
    }
}

bool Engine::start() {
    // A second start while an account is open changes nothing and still reports success.
    if (account)
        return true;
    // The folder the client locked: from now on the engine writes into it and no other.
    (void)holdClientFolder(clientFolder());
    account = std::make_unique<AccountState>(clientFolder(), writes);
    account->load();
    messages.open(account->folder, writes);
    // Without it the host is not woken for frames or the gateway, but the engine still runs.
    (void)serviceHandle.open();
    // loggedIn stays false until the queued login has run.
    loggedIn = false;
    refreshUsers = true;
    rescanMessages = true;
    // The engine logs in on its own once it runs.
    queue.forService([this] { login(); });
    return true;
}

// Writes are retried and cleared and the folder is released before the account state is destroyed.
// The steps after that reset the run's state but keep callbacks, settings, lists and the script,
// which only reset clears.
void Engine::stop() {
    // What could not be written yet gets a last try before the account goes; the notice of a
    // failure would have no one to reach now.
    writes.retry();
    writes.clear();
    releaseClientFolder();
    account.reset();
    loggedIn = false;
    // Drops any queued login, directory step or save notice, so none of them runs against a later
    // start.
    queue.clear();
    channels.clear();
    streams.clear();
    messages.close();
    zaps.clear();
    offers.clear();
    declined.clear();
    capture = CaptureState();
    update = UpdateState();
    gateway.shutdown();
    serviceHandle.close();
    networks.clear();
    presence.clear();
    // The world's server list stays loaded; only the current server and directory state go back to
    // offline.
    world.currentServer = -1;
    world.directory = DirectoryState::Offline;
}

// Unlike construction, the world is cleared rather than loaded with defaults, and the gateway path
// is left empty.
void Engine::reset() {
    stop();
    // Scripted runs reach no gateway unless they name one.
    gateway.path.clear();
    gateway.sendBackstop = GatewayHost::kSendBackstop;
    lists.clear();
    log.clear();
    script.clear();
    cb = Registered();
    world.clear();
    settings = EngineSettings();
    refreshUsers = rescanMessages = false;
    lastIp.clear();
    streams.interval = Streams().interval;
    // Offer and ui ids restart at 1, as in a fresh engine.
    nextOffer = nextUiId = 1;
}

// With no account, nothing happens and no callback fires. Otherwise a scripted failure for
// dwyco_database_login supplies its text and a failed result; without one the text is "Login OK".
void Engine::login() {
    if (!account)
        return;
    auto failure = script.takeFailure("dwyco_database_login");
    loggedIn = !failure;
    const std::string text = failure ? *failure : std::string("Login OK");
    if (auto fn = cb.loginResult) {
        Trace::callback("login_result", reinterpret_cast<const void*>(fn))
            .text("text", text.c_str())
            .num("result", loggedIn);
        fn(text.c_str(), loggedIn ? 1 : 0);
    }
    if (loggedIn) {
        refreshUsers = true;
        // A server that is already entered is kept, and an empty server list leaves the directory
        // as it was.
        if (world.currentServer < 0 && !world.servers.empty())
            enterServer(0);
    }
}

// An index outside the server list is rejected without any state change. A valid one drops the
// current room and its chat before the fetch is queued.
bool Engine::enterServer(int index) {
    if (index < 0 || static_cast<size_t>(index) >= world.servers.size())
        return false;
    world.currentServer = index;
    world.directory = DirectoryState::Starting;
    world.currentRoom.clear();
    channels.closeRoomChat();
    // If stop or a direct downloadDirectory has moved the state off Starting by the next step, the
    // fetch is skipped.
    queue.forService([this] {
        if (world.directory == DirectoryState::Starting)
            downloadDirectory();
    });
    return true;
}

// The server is captured now. The queued step completes only if that server is still current and
// still Downloading. For example, enterServer(0) followed by enterServer(1) before the step runs
// makes the step for server 0 return early.
void Engine::downloadDirectory() {
    const int server = world.currentServer;
    world.directory = DirectoryState::Downloading;
    queue.forService([this, server] {
        if (world.currentServer != server || world.directory != DirectoryState::Downloading)
            return;
        world.directory = DirectoryState::Online;
        if (auto fn = cb.directoryDownloaded) {
            // The list is made only when a callback exists, since the receiver must release it.
            DWYCO_LIST list = handOut(world.directoryRows(), "directory_downloaded");
            Trace::callback("directory_downloaded", reinterpret_cast<const void*>(fn))
                .ptr("list", static_cast<const void*>(list));
            fn(list);
        }
    });
}

// Searches three sources in order: the own account fields, the world's user directory, then the
// stored user records. It returns false and leaves the outputs untouched when none knows the uid.
bool Engine::userInfo(const std::string& uid, std::string& name, std::string& location,
                      std::string& description) const {
    // isOwnUid is true only while an account exists, so account is non-null here.
    if (isOwnUid(uid)) {
        name = account->account.get("handle");
        location = account->account.get("location");
        description = account->account.get("description");
        return true;
    }
    if (const auto* u = world.findUser(uid)) {
        name = u->name;
        location = u->location;
        description = u->comment;
        return true;
    }
    // Stored records are reachable only while an account is open.
    if (account) {
        if (const Fields* rec = account->users.find(uid)) {
            auto get = [rec](const char* k) {
                auto it = rec->find(k);
                return it == rec->end() ? std::string() : it->second;
            };
            name = get("name");
            location = get("location");
            description = get("description");
            return true;
        }
    }
    return false;
}

// Does nothing without a display callback. number picks which test-pattern frame is drawn.
void Engine::deliverFrame(int uiId, int number) {
    auto fn = cb.videoDisplay;
    if (!fn)
        return;
    // The frame buffer is local, so the callback must copy any pixels it wants to keep after it
    // returns.
    std::string frame = TestPattern::frame(TestPattern::kWidth, TestPattern::kHeight, number);
    Trace::callback("video_display", reinterpret_cast<const void*>(fn))
        .num("ui_id", uiId)
        .num("cols", TestPattern::kWidth)
        .num("rows", TestPattern::kHeight)
        .num("depth", TestPattern::kDepth);
    fn(uiId, frame.data(), TestPattern::kWidth, TestPattern::kHeight, TestPattern::kDepth);
}

// Does nothing without an account or for the own uid. A user known to the world is updated from
// its directory entry each time. A fallback name is stored only when the uid has no record yet, so
// it never replaces an existing one.
void Engine::noteUser(const std::string& uid, const std::string& fallbackName) {
    if (!account || isOwnUid(uid))
        return;
    if (const auto* u = world.findUser(uid))
        account->users.update(uid,
                              {{"name", u->name}, {"location", u->location}, {"description", u->comment}});
    else if (!fallbackName.empty() && !account->users.find(uid))
        account->users.update(uid, {{"name", fallbackName}, {"location", ""}, {"description", ""}});
}

void Engine::receive(StoredMessage m, bool direct, const std::string& senderName) {
    // Dropped without notice: no account, a creator that is not exactly kUidLength bytes, an
    // ignored sender, or a sender declined in this run.
    if (!account || m.creator.size() != static_cast<size_t>(kUidLength))
        return;
    const std::string from = m.creator;
    if (account->ignored.contains(from) || declined.count(from))
        return;
    m.peer = from;
    m.sent = false;
    // A zero date stands for no date, and the arrival time is used instead.
    if (m.date == 0)
        m.date = std::time(nullptr);
    // Messages about pal authorisation wait on the server until the client fetches them.
    if (m.special >= 1 && m.special <= 3)
        m.onServer = true;
    noteUser(from, senderName);
    // A direct message becomes an offer only when it is not held on the server, auto-accept is
    // off, and the sender is not on the accept list. Every other message goes straight to the
    // store.
    if (direct && !m.onServer && !settings.zapAutoAccept && !account->accept.contains(from)) {
        const int offer = nextOffer++;
        // The name shown to the host prefers the world's directory entry over the name the sender
        // gave.
        std::string name = senderName;
        if (const auto* u = world.findUser(from))
            name = u->name;
        // Size counts text and attachment together; for example, 12 bytes of text and a 1000-byte
        // attachment give 1012. It is taken before m is moved into offers.
        const int size = static_cast<int>(m.text.size() + m.attachmentBytes.size());
        offers[offer] = std::move(m);
        if (auto fn = cb.zapAppearance) {
            Trace::callback("zap_appearance", reinterpret_cast<const void*>(fn))
                .num("offer_id", offer)
                .text("name", name.c_str())
                .num("size", size)
                .uid("uid", from.data(), kUidLength);
            fn(offer, name.c_str(), size, from.data(), kUidLength);
        }
        return;
    }
    // rescanMessages is raised only when the store actually took the message.
    if (messages.addUnsaved(std::move(m)))
        rescanMessages = true;
}

} // namespace kavio::engine
