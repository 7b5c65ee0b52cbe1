// Stored and quick messages: the message store's lists, saving and deleting, server downloads,
// compositions with their recording and playback, views of stored messages, sending, and the
// answers to offered messages. Results follow the store unless a script set one.
#include "Exports.h"
#include "JpegWriter.h"
#include "TestPattern.h"
#include "Uid.h"

#include <cstdint>
#include <ctime>

using namespace kavio::engine;
using dwyco_script::Rows;

namespace {

// The longest recording; a recording without a frame limit stops here.
constexpr int kMaxRecordedFrames = 300;
// Pictures and previews are one frame.
constexpr int kPreviewFrames = 1;

// Traces the count and at most the first 64 recipient uids, each read as 10 bytes; a null array
// logs a null uid for every slot.
void logRecipients(Trace& t, const char** recipients, int count) {
    t.num("count", count);
    for (int i = 0; i < count && i < 64; ++i)
        t.uid(("recipients[" + std::to_string(i) + "]").c_str(), recipients ? recipients[i] : nullptr, 10);
}

// Turns a null C string into an empty string, so a null body sends empty text.
std::string text(const char* s) {
    return s ? std::string(s) : std::string();
}

// Resolves a list handle to a stored message by reading the id in field "000" of the list's first
// row. It returns null when the handle is unknown, that field is absent, or the store has no
// message with that id.
const StoredMessage* messageOfList(DWYCO_LIST list) {
    const Rows* rows = eng().lists.find(list);
    if (!rows)
        return nullptr;
    const Value* id = findValue(*rows, 0, "000");
    return id ? eng().messages.find(id->bytes) : nullptr;
}

// A message counts as saved whenever the unsaved set does not hold its id, so this picks which
// folder attachmentPath reads from.
bool isSaved(const StoredMessage& m) {
    return eng().messages.unsaved(m.id) == nullptr;
}

// Frames of a message's recording: a picture is one, a recording says how many it holds.
int framesOf(const StoredMessage& m) {
    // No attachment means nothing to play; a .jpg is always one frame. Any other attachment is
    // read back as the field file that attach writes, and its "frames" value is clamped to 0..300.
    // For example "450" gives 300, "-3" gives 0, "12abc" gives 12, and "abc" makes stoi throw and
    // gives 0. A missing file or a missing field also gives 0.
    if (m.attachment.empty())
        return 0;
    if (m.attachment.ends_with(".jpg"))
        return 1;
    auto bytes = readWholeFile(eng().messages.attachmentPath(m, isSaved(m)));
    if (!bytes)
        return 0;
    const Fields f = parseFields(*bytes);
    auto it = f.find("frames");
    if (it == f.end())
        return 0;
    try {
        return std::clamp(std::stoi(it->second), 0, kMaxRecordedFrames);
    } catch (...) {
        return 0;
    }
}

// A null callback is skipped; otherwise the call is traced before it is made.
void fireStopped(DwycoZapStoppedCallback cb, int id, void* arg) {
    if (!cb)
        return;
    Trace::callback("zap_stopped", reinterpret_cast<const void*>(cb)).num("id", id).ptr("arg", arg);
    cb(id, arg);
}

// Plays frames on a new ui id; the stopped callback follows the last one.
int play(int id, int frames, DwycoZapStoppedCallback cb, void* arg) {
    // The stream always plays at least one frame, so 0 or a negative count still plays once. When
    // it ends, it clears the playing state of both the composition and the view that share this
    // id. A composition's recording flag is cleared too, so it can record or play again. The ui id
    // goes back to the caller to store, so a later stop can end this stream.
    const int ui = eng().newUiId();
    eng().streams.start(ui, frames > 0 ? frames : 1, [id, cb, arg] {
        if (Composition* c = eng().zaps.find(id))
            c->playing = c->recording = false, c->uiId = -1;
        if (View* v = eng().zaps.findView(id))
            v->playing = false, v->uiId = -1;
        fireStopped(cb, id, arg);
    });
    return ui;
}

// The attachment a composition sends: its recording, or the forwarded message's attachment.
void attach(const Composition& c, StoredMessage& m) {
    // Forwarding takes precedence over any recorded media. The name is the new id plus the
    // source's extension: source "abc.jpg" with new id "xyz" gives "xyz.jpg", and a source with no
    // dot gives just "xyz". The bytes were loaded from disk when the forward composition was made.
    if (c.forwardOf && !c.forwardOf->attachment.empty()) {
        const auto& src = *c.forwardOf;
        const auto dot = src.attachment.rfind('.');
        m.attachment = m.id + (dot == std::string::npos ? std::string() : src.attachment.substr(dot));
        m.attachmentBytes = src.attachmentBytes;
        return;
    }
    switch (c.media) {
    case Media::None:
        return;
    case Media::Picture: {
        // Pictures are stored with their rows bottom-up and red and blue exchanged, which is
        // the engine's own frame taken as it stands.
        const std::string frame = TestPattern::frame(TestPattern::kWidth, TestPattern::kHeight, c.frames);
        // The picture's name begins with the message id, which deliver relies on when it renames
        // the attachment for each recipient.
        m.attachment = m.id + ".jpg";
        m.attachmentBytes = JpegWriter::encode(frame, TestPattern::kWidth, TestPattern::kHeight);
        return;
    }
    default: {
        const char* kind = c.media == Media::Audio   ? "audio"
                           : c.media == Media::Video ? "video"
                                                     : "audio+video";
        // Recordings are stored as a small field file with the media kind and frame count.
        // framesOf reads the "frames" value back from it.
        m.attachment = m.id + ".dyc";
        m.attachmentBytes = formatFields({{"media", kind}, {"frames", std::to_string(c.frames)}});
        return;
    }
    }
}

// Skipped when no detail callback was given; otherwise traced, then called with the composition
// id, text and percent.
void sendDetail(DwycoMessageSendDetailCallback cb, int comp, const char* what, int percent, void* arg) {
    if (!cb)
        return;
    Trace::callback("message_send_detail", reinterpret_cast<const void*>(cb))
        .num("comp_id", comp)
        .text("text", what)
        .num("percent", percent)
        .ptr("arg", arg);
    cb(comp, what, percent, arg);
}

// Skipped when no status callback was given. The codes used by send are 1 after local delivery and
// 2 on failure.
void sendStatus(DwycoMessageSendStatusCallback cb, int comp, int code, void* arg) {
    if (!cb)
        return;
    Trace::callback("message_send_status", reinterpret_cast<const void*>(cb))
        .num("comp_id", comp)
        .num("code", code)
        .ptr("arg", arg);
    cb(comp, code, arg);
}

// What a world user does with a message it gets: a loopback user grants pal authorisation
// requests, and a user with a reply sends it back.
void answerFromWorld(const std::string& uid, int special) {
    // Only users the world knows can answer. A kind 4 message to a loopback user brings back a
    // kind 5 message, which dwyco_handle_pal_auth files under theygrnt. A plain message (special <
    // 0) to a user with reply text brings back that text. Anything else gets no answer. The reply
    // is queued for service, so it arrives after the current send step has finished.
    const auto* u = eng().world.findUser(uid);
    if (!u)
        return;
    StoredMessage back;
    back.creator = uid;
    if (special == 4 && u->loopback) {
        back.special = 5;
    } else if (special < 0 && !u->reply.empty()) {
        back.text = u->reply;
    } else {
        return;
    }
    back.id = MessageStore::newId();
    eng().queue.forService([back] { eng().receive(back, true); });
}

// Hands a sent message to each recipient: to oneself it is a saved message, to others it
// leaves (a copy kept when the settings say so).
void deliver(const StoredMessage& made, const std::vector<std::string>& recipients) {
    // Each recipient gets its own copy with a fresh id. The attachment keeps the suffix after the
    // original id: made id "A1" with "A1.dyc" and new id "B2" give "B2.dyc". A copy to one's own
    // uid is filed as a saved, received message and draws no world answer. For others, a sent copy
    // is kept only when saveSent is on and the message is plain; special messages are never kept.
    Engine& e = eng();
    for (const auto& to : recipients) {
        StoredMessage m = made;
        m.id = MessageStore::newId();
        if (!m.attachment.empty())
            m.attachment = m.id + m.attachment.substr(made.id.size());
        m.peer = to;
        if (e.isOwnUid(to)) {
            m.sent = false;
            e.messages.addSaved(std::move(m));
            continue;
        }
        e.noteUser(to);
        if (e.settings.saveSent && m.special < 0) {
            m.sent = true;
            e.messages.addSaved(m);
        }
        answerFromWorld(to, m.special);
    }
}

// Refused with 0 when there is no account, no such composition, a send already under way, or no
// recipients. A moderators-only refusal does not fail here: the call still returns 1 and reports
// status 2 later. A result of 1 only means the send was queued.
int send(Trace& t, int comp_id, const char** recipients, int count, const char* body, bool noForward,
         DwycoMessageSendStatusCallback status_cb, void* status_arg, DwycoMessageSendDetailCallback detail_cb,
         void* detail_arg) {
    Engine& e = eng();
    Composition* c = e.zaps.find(comp_id);
    if (!e.account || !c || c->sending || !recipients || count <= 0)
        return static_cast<int>(t.result(0));
    std::vector<std::string> to;
    // At most 64 recipients are taken, each as exactly kUidLength bytes and not as a
    // nul-terminated string; null entries are skipped.
    for (int i = 0; i < count && i < 64; ++i)
        if (recipients[i])
            to.emplace_back(recipients[i], kUidLength);
    if (to.empty())
        return static_cast<int>(t.result(0));
    auto failure = t.failure();
    if (c->moderatorsOnly)
        for (const auto& uid : to) {
            const auto* u = e.world.findUser(uid);
            if (!u || !u->moderator)
                failure = "only moderators may get this message";
        }
    StoredMessage m;
    m.id = MessageStore::newId();
    m.creator = e.account->account.uid();
    // The composition's own text wins only for a special composition that has text; otherwise the
    // caller's body is used.
    m.text = c->special >= 0 && !c->text.empty() ? c->text : text(body);
    m.date = std::time(nullptr);
    m.special = c->special;
    m.noForward = noForward;
    // The forward chain lists the source's creator and text first, then the chain the source
    // itself carried.
    if (c->forwardOf) {
        const StoredMessage& src = *c->forwardOf;
        m.forwarded.push_back({src.creator, src.text});
        m.forwarded.insert(m.forwarded.end(), src.forwarded.begin(), src.forwarded.end());
    }
    attach(*c, m);
    // Everything the queued steps need is captured by value, so later changes to the composition
    // do not alter the message. The sending flag is the only link back: dwyco_zap_send_cancel
    // clears it, and each step then quits without a callback.
    c->sending = true;
    e.queue.forService([=] {
        // First step: check for cancellation, then report 10% progress.
        Composition* now = eng().zaps.find(comp_id);
        if (!now || !now->sending)
            return; // cancelled
        sendDetail(detail_cb, comp_id, "Contacting User...", 10, detail_arg);
        eng().queue.forService([=] {
            // Second step: clearing sending here means a cancel from now on returns 0 and cannot
            // stop delivery.
            Composition* later = eng().zaps.find(comp_id);
            if (!later || !later->sending)
                return;
            later->sending = false;
            if (failure) {
                sendStatus(status_cb, comp_id, 2, status_arg);
                return;
            }
            // A pal of an external network is reached through the gateway, which tells later.
            if (to.size() == 1)
                if (auto contact = externalContact(to.front())) {
                    // Filed as sent only once the network took it.
                    sendExternal(*contact, m.text, m.special, comp_id, status_cb, status_arg, detail_cb,
                                 detail_arg, [m, to] { deliver(m, to); });
                    return;
                }
            // Local delivery reports 100% before the message is delivered and status 1 after it.
            sendDetail(detail_cb, comp_id, "Message Sent", 100, detail_arg);
            deliver(m, to);
            sendStatus(status_cb, comp_id, 1, status_arg);
        });
    });
    return static_cast<int>(t.result(1));
}

} // namespace

extern "C" {

void dwyco_set_zap_appearance_callback(DwycoZapAppearanceCallback cb) {
    Trace("dwyco_set_zap_appearance_callback").fn("cb", cb);
    eng().cb.zapAppearance = cb;
}

// A null out pointer returns 0 and builds no list.
int dwyco_get_unsaved_messages(DWYCO_LIST* list_out, const char* uid, int len_uid) {
    Trace t("dwyco_get_unsaved_messages");
    t.ptr("list_out", list_out).uid("uid", uid, len_uid).num("len_uid", len_uid);
    if (!list_out)
        return 0;
    // No uid (or not 10 bytes): every sender.
    *list_out = listOut(t, "list_out", eng().messages.unsavedRows(uidArg(uid, len_uid)));
    return static_cast<int>(t.result(1));
}

// The result is the count of all unsaved messages, not the size of the list since the mark, and it
// is computed even without list_out. A null, zero or negative mark lists everything from 0. The
// mark is written back as the script's value or else as the start used, so -5 becomes 0.
int dwyco_get_unsaved_messages_since(DWYCO_LIST* list_out, long long* mark) {
    Trace t("dwyco_get_unsaved_messages_since");
    t.ptr("list_out", list_out).num("mark", mark ? *mark : 0);
    const int count = static_cast<int>(eng().messages.unsavedCount());
    if (list_out) {
        std::uint64_t since = mark && *mark > 0 ? static_cast<std::uint64_t>(*mark) : 0;
        *list_out = listOut(t, "list_out", eng().messages.unsavedRowsSince(since));
        if (mark)
            *mark = t.outNumber("mark").value_or(static_cast<long long>(since));
    }
    return static_cast<int>(t.result(count));
}

// An unusable uid still hands out an empty list but returns 0; load_sent is passed on only as a
// flag.
int dwyco_get_message_bodies(DWYCO_LIST* list_out, const char* uid, int len_uid, int load_sent) {
    Trace t("dwyco_get_message_bodies");
    t.ptr("list_out", list_out).uid("uid", uid, len_uid).num("len_uid", len_uid).num("load_sent", load_sent);
    if (!list_out)
        return 0;
    auto id = uidArg(uid, len_uid);
    *list_out = listOut(t, "list_out", id ? eng().messages.bodyRows(*id, load_sent != 0) : Rows{});
    return static_cast<int>(t.result(id ? 1 : 0));
}

// Needs a usable uid and msg_id. A list supplied by a script makes the call succeed even when the
// store has no such message.
int dwyco_get_saved_message(DWYCO_LIST* list_out, const char* uid, int len_uid, const char* msg_id) {
    Trace t("dwyco_get_saved_message");
    t.ptr("list_out", list_out).uid("uid", uid, len_uid).num("len_uid", len_uid).text("msg_id", msg_id);
    if (!list_out)
        return 0;
    auto id = uidArg(uid, len_uid);
    const StoredMessage* m = id && msg_id ? eng().messages.saved(*id, msg_id) : nullptr;
    Rows rows;
    if (m)
        rows.push_back(MessageStore::bodyRow(*m));
    // A failed call hands out no list.
    const int r = static_cast<int>(t.result(m || t.outList("list_out") ? 1 : 0));
    *list_out = r ? listOut(t, "list_out", std::move(rows)) : nullptr;
    return r;
}

// A list supplied by a script replaces the body built from the store.
int dwyco_unsaved_message_to_body(DWYCO_LIST* body_out, const char* msg_id) {
    Trace t("dwyco_unsaved_message_to_body");
    t.ptr("body_out", body_out).text("msg_id", msg_id);
    if (!body_out)
        return 0;
    const StoredMessage* m = msg_id ? eng().messages.unsaved(msg_id) : nullptr;
    // A message still on the server has no body here yet.
    if (m && m->onServer)
        m = nullptr;
    Rows rows;
    if (m)
        rows.push_back(MessageStore::bodyRow(*m));
    auto scripted = t.outList("body_out");
    const int r = static_cast<int>(t.result(m || scripted ? 1 : 0));
    *body_out = r ? eng().handOut(scripted.value_or(std::move(rows)), t.call()) : nullptr;
    return r;
}

// A message body list gives that message's layer rows. Any other known list is copied as it
// stands, and an unknown handle gives an empty list.
DWYCO_LIST dwyco_get_body_array(DWYCO_LIST body) {
    Trace t("dwyco_get_body_array");
    t.ptr("body", static_cast<const void*>(body));
    if (const StoredMessage* m = messageOfList(body))
        return listOut(t, "return", MessageStore::layerRows(*m));
    const auto* rows = eng().lists.find(body);
    return listOut(t, "return", rows ? *rows : Rows{});
}

// The message store is searched before the world's pal authorisation messages. A stored message
// returns its own special value, whatever it is; -1 is returned only when msg_id is null or
// neither source has the id.
int dwyco_is_special_message(const char* msg_id) {
    Trace t("dwyco_is_special_message");
    t.text("msg_id", msg_id);
    int kind = -1;
    if (msg_id) {
        if (const StoredMessage* m = eng().messages.find(msg_id))
            kind = m->special;
        else if (auto it = eng().world.palAuthMessages.find(msg_id); it != eng().world.palAuthMessages.end())
            kind = it->second.kind;
    }
    return static_cast<int>(t.result(kind));
}

// Reading does not clear the flag; dwyco_zap_accept sets it whenever an offer is stored.
int dwyco_get_rescan_messages(void) {
    Trace t("dwyco_get_rescan_messages");
    return static_cast<int>(t.result(eng().rescanMessages ? 1 : 0));
}

void dwyco_set_rescan_messages(int on) {
    Trace("dwyco_set_rescan_messages").num("on", on);
    eng().rescanMessages = on != 0;
}

// Each of these calls returns 1 only when the store reports success; a null msg_id returns 0.
int dwyco_save_message(const char* msg_id) {
    Trace t("dwyco_save_message");
    t.text("msg_id", msg_id);
    return static_cast<int>(t.result(msg_id && eng().messages.save(msg_id) ? 1 : 0));
}

int dwyco_delete_unsaved_message(const char* msg_id) {
    Trace t("dwyco_delete_unsaved_message");
    t.text("msg_id", msg_id);
    return static_cast<int>(t.result(msg_id && eng().messages.deleteUnsaved(msg_id) ? 1 : 0));
}

int dwyco_delete_saved_message(const char* uid, int len_uid, const char* msg_id) {
    Trace t("dwyco_delete_saved_message");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid).text("msg_id", msg_id);
    auto id = uidArg(uid, len_uid);
    return static_cast<int>(t.result(id && msg_id && eng().messages.deleteSaved(*id, msg_id) ? 1 : 0));
}

int dwyco_empty_trash(void) {
    Trace t("dwyco_empty_trash");
    return static_cast<int>(t.result(eng().messages.emptyTrash() ? 1 : 0));
}

// The fetch id is returned at once and names this download in every callback; -1 means nothing was
// queued.
int dwyco_fetch_server_message(const char* msg_id, DwycoServerMessageStatusCallback status_cb,
                               DwycoServerMessageProgressCallback progress_cb, void* arg) {
    Trace t("dwyco_fetch_server_message");
    t.text("msg_id", msg_id).fn("status_cb", status_cb).fn("progress_cb", progress_cb).ptr("arg", arg);
    if (!msg_id || !eng().account)
        return static_cast<int>(t.result(-1));
    const int fetch = eng().newUiId();
    // The id is copied because the callbacks run after the caller's string may be gone.
    const std::string id = msg_id;
    auto failure = t.failure();
    auto status = [status_cb, fetch, id, arg](int code) {
        if (!status_cb)
            return;
        Trace::callback("server_message_status", reinterpret_cast<const void*>(status_cb))
            .num("id", fetch)
            .num("status", code)
            .text("msg_id", id.c_str())
            .ptr("arg", arg);
        status_cb(fetch, code, id.c_str(), arg);
    };
    // First queued step: a fixed 50% progress report.
    eng().queue.forService([=] {
        if (progress_cb) {
            const char* what = "Downloading message";
            Trace::callback("server_message_progress", reinterpret_cast<const void*>(progress_cb))
                .num("id", fetch)
                .text("text", what)
                .num("percent", 50)
                .ptr("arg", arg);
            progress_cb(fetch, what, 50, arg);
        }
        // Second step: a message that has gone or is no longer on the server reports 0. An
        // attachment reports 3 first. The result is then 5 when the download succeeds, and 1
        // otherwise.
        eng().queue.forService([=] {
            const StoredMessage* m = eng().messages.unsaved(id);
            if (failure || !m || !m->onServer) {
                status(0); // DOWNLOAD_FAILED
                return;
            }
            if (!m->attachment.empty())
                status(3); // FETCHING_ATTACHMENT
            status(eng().messages.download(id) ? 5 : 1);
        });
    });
    return static_cast<int>(t.result(fetch));
}

int dwyco_make_zap_composition(int reserved) {
    Trace t("dwyco_make_zap_composition");
    t.num("reserved", reserved);
    return static_cast<int>(t.result(eng().zaps.make().id));
}

// An unusable uid leaves the target empty, and null text becomes empty. send uses this text only
// when it is not empty.
int dwyco_make_special_zap_composition(int kind, const char* uid, const char* text, int len_uid) {
    Trace t("dwyco_make_special_zap_composition");
    t.num("kind", kind).uid("uid", uid, len_uid).text("text", text).num("len_uid", len_uid);
    Composition& c = eng().zaps.make();
    c.special = kind;
    c.target = uidArg(uid, len_uid).value_or(std::string());
    c.text = text ? text : "";
    return static_cast<int>(t.result(c.id));
}

int dwyco_make_forward_zap_composition(const char* uid, int len_uid, const char* msg_id, int strip_forward) {
    Trace t("dwyco_make_forward_zap_composition");
    t.uid("uid", uid, len_uid)
        .num("len_uid", len_uid)
        .text("msg_id", msg_id)
        .num("strip_forward", strip_forward);
    // With a usable uid, the source is that uid's saved message; without one, it is the unsaved
    // message. Either way, the whole store is the fallback.
    const StoredMessage* src = nullptr;
    if (msg_id) {
        auto id = uidArg(uid, len_uid);
        src = id ? eng().messages.saved(*id, msg_id) : eng().messages.unsaved(msg_id);
        if (!src)
            src = eng().messages.find(msg_id);
    }
    // A message still on the server has no body to forward, so this returns -1.
    if (!src || src->onServer)
        return static_cast<int>(t.result(-1));
    Composition& c = eng().zaps.make();
    // A message its creator closed to forwarding may only go to moderators.
    c.moderatorsOnly = src->noForward;
    StoredMessage copy = *src;
    // The attachment bytes are read now, so the composition keeps them even if the source is
    // deleted later. An unreadable file gives empty bytes.
    if (!copy.attachment.empty())
        copy.attachmentBytes =
            readWholeFile(eng().messages.attachmentPath(*src, isSaved(*src))).value_or(std::string());
    if (strip_forward)
        copy.forwarded.clear();
    c.forwardOf = std::move(copy);
    // Copying the frame count lets the forward be previewed and played before sending.
    c.frames = framesOf(*src);
    return static_cast<int>(t.result(c.id));
}

int dwyco_delete_zap_composition(int comp_id) {
    Trace t("dwyco_delete_zap_composition");
    t.num("comp_id", comp_id);
    // Any running stream is stopped before removal. The completion handlers look the composition
    // up by id, so they do nothing once it is gone.
    Composition* c = eng().zaps.find(comp_id);
    if (c && c->uiId >= 0)
        eng().streams.stop(c->uiId);
    return static_cast<int>(t.result(eng().zaps.remove(comp_id) ? 1 : 0));
}

int dwyco_flim(int comp_id) {
    Trace t("dwyco_flim");
    t.num("comp_id", comp_id);
    // moderatorsOnly is set only by dwyco_make_forward_zap_composition, from the source's
    // noForward flag.
    const Composition* c = eng().zaps.find(comp_id);
    return static_cast<int>(t.result(c && c->moderatorsOnly ? 1 : 0));
}

int dwyco_zap_record(int comp_id, int video, int audio, int picture, int frame_limit,
                     DwycoZapStoppedCallback cb, void* arg, int* ui_id_out) {
    Trace t("dwyco_zap_record");
    t.num("comp_id", comp_id).num("video", video).num("audio", audio).num("picture", picture);
    t.num("frame_limit", frame_limit).fn("cb", cb).ptr("arg", arg).ptr("ui_id_out", ui_id_out);
    Engine& e = eng();
    Composition* c = e.zaps.find(comp_id);
    // Audio alone needs no camera. Video or a picture needs at least one camera and capture not
    // set to noVideo.
    const bool camera = !e.world.cameras.empty() && !e.capture.noVideo;
    if (!c || c->recording || c->playing || c->forwardOf || (!video && !audio && !picture) ||
        ((video || picture) && !camera)) {
        // On refusal the caller's ui id is set to -1 unless a script supplies one.
        setInt(ui_id_out, static_cast<int>(t.outNumber("ui_id_out").value_or(-1)));
        return static_cast<int>(t.result(0));
    }
    // A picture request wins over video and audio.
    c->media = picture          ? Media::Picture
               : video && audio ? Media::AudioVideo
               : video          ? Media::Video
                                : Media::Audio;
    // The frame count starts at 0, so the composition cannot be played until the recording ends or
    // is stopped.
    c->frames = 0;
    c->recording = true;
    c->stoppedCb = cb;
    c->stoppedArg = arg;
    // Pictures take one frame. A frame_limit from 1 to 299 is kept as given; 0, negative values
    // and 300 or more become 300, so 120 stays 120 and 500 gives 300.
    const int limit =
        picture ? kPreviewFrames
                : (frame_limit > 0 && frame_limit < kMaxRecordedFrames ? frame_limit : kMaxRecordedFrames);
    c->uiId = e.newUiId();
    // A recording that runs to its end holds exactly limit frames.
    e.streams.start(c->uiId, limit, [comp_id, cb, arg, limit] {
        if (Composition* done = eng().zaps.find(comp_id)) {
            done->frames = limit;
            done->recording = false;
            done->uiId = -1;
        }
        fireStopped(cb, comp_id, arg);
    });
    setInt(ui_id_out, static_cast<int>(t.outNumber("ui_id_out").value_or(c->uiId)));
    return static_cast<int>(t.result(1));
}

int dwyco_zap_play(int comp_id, DwycoZapStoppedCallback cb, void* arg, int* ui_id_out) {
    Trace t("dwyco_zap_play");
    t.num("comp_id", comp_id).fn("cb", cb).ptr("arg", arg).ptr("ui_id_out", ui_id_out);
    Composition* c = eng().zaps.find(comp_id);
    // A positive frame count exists only after a recording has finished or been stopped, or on a
    // forward composition.
    const bool playable = c && !c->recording && !c->playing && c->frames > 0;
    int ui = -1;
    if (playable) {
        c->playing = true;
        // The callback is stored so that dwyco_zap_stop can fire it.
        c->stoppedCb = cb;
        c->stoppedArg = arg;
        c->uiId = ui = play(comp_id, c->frames, cb, arg);
    }
    setInt(ui_id_out, static_cast<int>(t.outNumber("ui_id_out").value_or(ui)));
    return static_cast<int>(t.result(playable ? 1 : 0));
}

int dwyco_zap_stop(int comp_id) {
    Trace t("dwyco_zap_stop");
    t.num("comp_id", comp_id);
    Composition* c = eng().zaps.find(comp_id);
    if (!c || c->uiId < 0)
        return static_cast<int>(t.result(0));
    // A recording cut short keeps the frames delivered so far: stopped after 40 of 300, it holds
    // 40.
    if (c->recording)
        c->frames = eng().streams.delivered(c->uiId);
    eng().streams.stop(c->uiId);
    c->uiId = -1;
    c->recording = c->playing = false;
    const auto cb = c->stoppedCb;
    void* arg = c->stoppedArg;
    // The stopped callback is queued rather than called here, so it arrives later, as it does when
    // a stream ends by itself.
    eng().queue.forService([cb, comp_id, arg] { fireStopped(cb, comp_id, arg); });
    return static_cast<int>(t.result(1));
}

int dwyco_zap_play_preview(int id, DwycoZapStoppedCallback cb, void* arg, int* ui_id_out) {
    Trace t("dwyco_zap_play_preview");
    t.num("id", id).fn("cb", cb).ptr("arg", arg).ptr("ui_id_out", ui_id_out);
    // The id names a composition or a view: the first frame of its recording.
    int frames = 0;
    Composition* c = eng().zaps.find(id);
    View* v = eng().zaps.findView(id);
    // A composition is checked first. If the id names both a composition and a view, both are
    // marked playing.
    if (c && !c->recording && !c->playing)
        frames = c->frames;
    else if (v && !v->playing)
        frames = v->frames;
    int ui = -1;
    if (frames > 0) {
        ui = play(id, kPreviewFrames, cb, arg);
        if (c)
            c->uiId = ui, c->playing = true;
        if (v)
            v->uiId = ui, v->playing = true;
    }
    setInt(ui_id_out, static_cast<int>(t.outNumber("ui_id_out").value_or(ui)));
    return static_cast<int>(t.result(frames > 0 ? 1 : 0));
}

// Returns -1 when the list is not a message body list. The new view records the message id and its
// frame count.
int dwyco_make_zap_view(DWYCO_LIST list, const char* uid, int len_uid, int unsaved) {
    Trace t("dwyco_make_zap_view");
    t.ptr("list", static_cast<const void*>(list)).uid("uid", uid, len_uid).num("len_uid", len_uid);
    t.num("unsaved", unsaved);
    const StoredMessage* m = messageOfList(list);
    if (!m)
        return static_cast<int>(t.result(-1));
    View& v = eng().zaps.makeView();
    v.msgId = m->id;
    v.frames = framesOf(*m);
    return static_cast<int>(t.result(v.id));
}

int dwyco_zap_play_view(int view_id, DwycoZapStoppedCallback cb, void* arg, int* ui_id_out) {
    Trace t("dwyco_zap_play_view");
    t.num("view_id", view_id).fn("cb", cb).ptr("arg", arg).ptr("ui_id_out", ui_id_out);
    View* v = eng().zaps.findView(view_id);
    // Views have no recording step, so a view whose message has no playable frames can never play.
    const bool playable = v && !v->playing && v->frames > 0;
    int ui = -1;
    if (playable) {
        v->playing = true;
        v->stoppedCb = cb;
        v->stoppedArg = arg;
        v->uiId = ui = play(view_id, v->frames, cb, arg);
    }
    setInt(ui_id_out, static_cast<int>(t.outNumber("ui_id_out").value_or(ui)));
    return static_cast<int>(t.result(playable ? 1 : 0));
}

int dwyco_zap_stop_view(int view_id) {
    Trace t("dwyco_zap_stop_view");
    t.num("view_id", view_id);
    View* v = eng().zaps.findView(view_id);
    // A view that is not playing returns 0 and fires no callback.
    if (!v || !v->playing)
        return static_cast<int>(t.result(0));
    eng().streams.stop(v->uiId);
    v->playing = false;
    v->uiId = -1;
    const auto cb = v->stoppedCb;
    void* arg = v->stoppedArg;
    eng().queue.forService([cb, view_id, arg] { fireStopped(cb, view_id, arg); });
    return static_cast<int>(t.result(1));
}

int dwyco_delete_zap_view(int view_id) {
    Trace t("dwyco_delete_zap_view");
    t.num("view_id", view_id);
    View* v = eng().zaps.findView(view_id);
    // Stops the stream before removal, as dwyco_delete_zap_composition does.
    if (v && v->uiId >= 0)
        eng().streams.stop(v->uiId);
    return static_cast<int>(t.result(eng().zaps.removeView(view_id) ? 1 : 0));
}

// Sends with no_forward off.
int dwyco_zap_send(int comp_id, const char** recipients, int count, const char* text,
                   DwycoMessageSendStatusCallback status_cb, void* status_arg,
                   DwycoMessageSendDetailCallback detail_cb, void* detail_arg) {
    Trace t("dwyco_zap_send");
    t.num("comp_id", comp_id);
    logRecipients(t, recipients, count);
    t.text("text", text).fn("status_cb", status_cb).ptr("status_arg", status_arg).fn("detail_cb", detail_cb);
    t.ptr("detail_arg", detail_arg);
    return send(t, comp_id, recipients, count, text, false, status_cb, status_arg, detail_cb, detail_arg);
}

// A nonzero no_forward marks the message, and a later forward of it becomes moderators-only.
int dwyco_zap_send2(int comp_id, const char** recipients, int count, const char* text, int no_forward,
                    DwycoMessageSendStatusCallback status_cb, void* status_arg,
                    DwycoMessageSendDetailCallback detail_cb, void* detail_arg) {
    Trace t("dwyco_zap_send2");
    t.num("comp_id", comp_id);
    logRecipients(t, recipients, count);
    t.text("text", text)
        .num("no_forward", no_forward)
        .fn("status_cb", status_cb)
        .ptr("status_arg", status_arg);
    t.fn("detail_cb", detail_cb).ptr("detail_arg", detail_arg);
    return send(t, comp_id, recipients, count, text, no_forward != 0, status_cb, status_arg, detail_cb,
                detail_arg);
}

// Only clears the flag. The queued steps notice it and quit with no status callback, and the
// composition itself is kept.
int dwyco_zap_send_cancel(int comp_id) {
    Trace t("dwyco_zap_send_cancel");
    t.num("comp_id", comp_id);
    Composition* c = eng().zaps.find(comp_id);
    if (!c || !c->sending)
        return static_cast<int>(t.result(0));
    c->sending = false;
    return static_cast<int>(t.result(1));
}

int dwyco_zap_accept(int offer_id, int always_accept) {
    Trace t("dwyco_zap_accept");
    t.num("offer_id", offer_id).num("always_accept", always_accept);
    Engine& e = eng();
    auto it = e.offers.find(offer_id);
    if (it == e.offers.end() || !e.account)
        return static_cast<int>(t.result(0));
    // The offer is removed before storing, so it is gone even if addUnsaved fails. always_accept
    // adds the sender to the accept set first.
    StoredMessage m = std::move(it->second);
    e.offers.erase(it);
    if (always_accept)
        e.account->accept.add(m.creator);
    const bool stored = e.messages.addUnsaved(std::move(m));
    if (stored)
        e.rescanMessages = true;
    return static_cast<int>(t.result(stored ? 1 : 0));
}

int dwyco_zap_reject(int offer_id, int ignore_sender) {
    Trace t("dwyco_zap_reject");
    t.num("offer_id", offer_id).num("ignore_sender", ignore_sender);
    Engine& e = eng();
    auto it = e.offers.find(offer_id);
    if (it == e.offers.end())
        return static_cast<int>(t.result(0));
    // Declined with the ignore flag: nothing more from this sender during this run.
    if (ignore_sender)
        e.declined.insert(it->second.creator);
    e.offers.erase(it);
    return static_cast<int>(t.result(1));
}

} // extern "C"
