// Users on record, user information, profiles and the ignore list.
#include "Exports.h"
#include "Uid.h"
#include "WorldTable.h"

using namespace kavio::engine;
using dwyco_script::Row;
using dwyco_script::Rows;

namespace {

// Largest own profile picture the engine takes.
constexpr size_t kMaxPicture = 4 * 1024 * 1024;

// A missing key gives an empty string, so callers cannot tell an absent field from an empty one.
std::string field(const Fields& f, const char* key) {
    auto it = f.find(key);
    return it == f.end() ? std::string() : it->second;
}

// The profile of a user as the server would give it.
std::optional<dwyco_script::Profile> profileOf(const std::string& uid) {
    Engine& e = eng();
    // The own profile comes from the account's user records, where dwyco_set_profile writes it. A
    // record without a "rating" key counts as no profile, whatever other fields it has.
    if (e.isOwnUid(uid)) {
        const Fields* rec = e.account->users.find(uid);
        if (!rec || rec->find("rating") == rec->end())
            return std::nullopt;
        dwyco_script::Profile p;
        p.rating = field(*rec, "rating");
        p.text = field(*rec, "profile");
        p.extra = field(*rec, "extra");
        // The picture is stored as hex; text that fromHex cannot read gives an empty picture
        // rather than a failure.
        p.picture = fromHex(field(*rec, "picture")).value_or(std::string());
        return p;
    }
    auto it = e.world.profiles.find(uid);
    if (it == e.world.profiles.end())
        return std::nullopt;
    // A pending picture colour becomes the stored profile's picture and is then erased. The
    // picture is therefore made on the first lookup only and kept in the profile afterwards.
    if (auto colour = e.world.pictureColours.find(uid); colour != e.world.pictureColours.end()) {
        it->second.picture = WorldTable::picture(colour->second);
        e.world.pictureColours.erase(colour);
    }
    return it->second;
}

} // namespace

extern "C" {

int dwyco_load_users(void) {
    Trace t("dwyco_load_users");
    // Without an account nothing is loaded and 0 is returned; otherwise the records are loaded and
    // 1 is returned.
    if (!eng().account)
        return static_cast<int>(t.result(0));
    eng().account->users.load();
    return static_cast<int>(t.result(1));
}

int dwyco_get_user_list(DWYCO_LIST* list_out, int* num_out) {
    Trace t("dwyco_get_user_list");
    t.ptr("list_out", list_out).ptr("num_out", num_out);
    // Without list_out, 0 is returned directly, without a traced result.
    if (!list_out)
        return 0;
    Rows rows;
    if (eng().account) {
        // The own uid is skipped, so the list holds only other users.
        for (const auto& [uid, rec] : eng().account->users.all()) {
            if (eng().isOwnUid(uid))
                continue;
            // Each row carries the uid as hex text under "000" and as raw bytes under "001000",
            // plus name, description and location, which are empty when the record lacks them.
            rows.push_back(Row{{"000", Value::text(toHex(uid))},
                               {"001000", Value::data(uid)},
                               {"001001", Value::text(field(rec, "name"))},
                               {"001006", Value::text(field(rec, "description"))},
                               {"001007", Value::text(field(rec, "location"))}});
        }
    }
    *list_out = listOut(t, "list_out", std::move(rows));
    // The count is taken from the handed-out list, not from rows, because listOut may have
    // replaced the rows with scripted ones.
    int n = 0;
    dwyco_list_numelems(*list_out, &n, nullptr);
    setInt(num_out, n);
    return static_cast<int>(t.result(1));
}

DWYCO_LIST dwyco_uid_to_info(const char* uid, int len_uid, int* cant_resolve) {
    Trace t("dwyco_uid_to_info");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid).ptr("cant_resolve", cant_resolve);
    Rows rows;
    std::string name, location, description;
    auto id = uidArg(uid, len_uid);
    // The user counts as known only when the uid argument is accepted and userInfo fills the three
    // texts. Otherwise the list has no rows.
    const bool known = id && eng().userInfo(*id, name, location, description);
    if (known)
        rows.push_back(Row{
            {"000", Value::text(name)}, {"001", Value::text(location)}, {"002", Value::text(description)}});
    DWYCO_LIST list = listOut(t, "return", std::move(rows));
    // 0 for a known user, 1 otherwise, unless a number was set for cant_resolve in the trace.
    setInt(cant_resolve, static_cast<int>(t.outNumber("cant_resolve").value_or(known ? 0 : 1)));
    return list;
}

int dwyco_uid_to_ip(const char* uid, int len_uid, int* can_do_direct, const char** ip_out) {
    Trace t("dwyco_uid_to_ip");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid);
    std::string ip = "0.0.0.0";
    bool known = false;
    if (auto id = uidArg(uid, len_uid)) {
        if (const auto* u = eng().world.findUser(*id); u && (eng().world.statusOf(*id) & 1)) {
            ip = u->host.substr(0, u->host.find(':'));
            known = true;
        }
    }
    // Kept in the engine so that the pointer written to ip_out outlives this call; the next call
    // overwrites it.
    eng().lastIp = t.outText("ip_out").value_or(ip);
    setInt(can_do_direct, static_cast<int>(t.outNumber("can_do_direct").value_or(known ? 1 : 0)));
    if (ip_out)
        *ip_out = eng().lastIp.c_str();
    return static_cast<int>(t.result(known ? 1 : 0));
}

void dwyco_get_my_uid(const char** uid_out, int* len_out) {
    Trace("dwyco_get_my_uid");
    static const char none[] = "";
    // Points into the account's own uid, so the text written to uid_out stays valid only while
    // that account lives.
    const std::string* uid = eng().account ? &eng().account->account.uid() : nullptr;
    if (uid_out)
        *uid_out = uid ? uid->data() : none;
    setInt(len_out, uid ? static_cast<int>(uid->size()) : 0);
}

int dwyco_delete_user(const char* uid, int len_uid) {
    Trace t("dwyco_delete_user");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid);
    auto id = uidArg(uid, len_uid);
    // The own uid can never be deleted. A uid that is not accepted, or having no account, also
    // gives 0.
    if (!id || !eng().account || eng().isOwnUid(*id))
        return static_cast<int>(t.result(0));
    return static_cast<int>(t.result(eng().account->users.remove(*id) ? 1 : 0));
}

int dwyco_get_profile(const char* uid, int len_uid, DwycoProfileCallback cb, void* arg) {
    Trace t("dwyco_get_profile");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid).fn("cb", cb).ptr("arg", arg);
    auto id = uidArg(uid, len_uid);
    // Without an accepted uid or a callback, nothing is queued and 0 is returned.
    if (!id || !cb)
        return static_cast<int>(t.result(0));
    // The failure is taken now and captured, so the callback run later at the service step reports
    // it. The profile itself is looked up only then.
    auto failure = t.failure();
    eng().queue.forService([id = *id, cb, arg, failure] {
        auto profile = failure ? std::nullopt : profileOf(id);
        const std::string reason = failure ? *failure : profile ? std::string() : std::string("no profile");
        std::string file;
        // The picture is written to the account folder, or to the client folder without an
        // account. If the write fails, the filename is empty but the result is still 1.
        if (profile && !profile->picture.empty()) {
            // A base name of our own making: the uid in hex.
            const auto folder = eng().account ? eng().account->folder : clientFolder();
            const auto path = folder / ("profile-" + toHex(id) + ".jpg");
            if (writeFileAtomic(path, profile->picture))
                file = path.string();
        }
        // Without a profile the callback gets empty texts and a result of 0.
        const dwyco_script::Profile p = profile.value_or(dwyco_script::Profile{"", "", "", ""});
        Trace::callback("profile", reinterpret_cast<const void*>(cb))
            .num("result", profile ? 1 : 0)
            .text("reason", reason.c_str())
            .text("rating", p.rating.c_str())
            .text("profile", p.text.c_str())
            .text("extra", p.extra.c_str())
            .text("filename", file.c_str())
            .uid("uid", id.data(), kUidLength)
            .ptr("arg", arg);
        // The texts are locals of this step, so their pointers are valid only while the callback
        // runs.
        cb(profile ? 1 : 0, reason.c_str(), p.rating.c_str(), static_cast<int>(p.rating.size()),
           p.text.c_str(), static_cast<int>(p.text.size()), p.extra.c_str(), static_cast<int>(p.extra.size()),
           file.c_str(), id.data(), kUidLength, arg);
    });
    return static_cast<int>(t.result(1));
}

int dwyco_set_profile(const char* rating, int len_rating, const char* picture_file, int len_picture_file,
                      const char* extra, int len_extra, const char* profile, DwycoCommandCallback cb,
                      void* arg) {
    Trace t("dwyco_set_profile");
    t.bytes("rating", rating, len_rating)
        .num("len_rating", len_rating)
        .bytes("picture_file", picture_file, len_picture_file)
        .num("len_picture_file", len_picture_file)
        .bytes("extra", extra, len_extra)
        .num("len_extra", len_extra)
        .text("profile", profile)
        .fn("cb", cb)
        .ptr("arg", arg);
    // Without an account, 0 is returned and the callback is never called.
    if (!eng().account)
        return static_cast<int>(t.result(0));
    auto text = [](const char* s, int len) {
        return s && len > 0 ? std::string(s, static_cast<size_t>(len)) : std::string();
    };
    // A failure set in the trace goes to the callback, yet the call still returns 1, as it does
    // for every request it takes.
    if (auto failure = t.failure()) {
        postCommand("set_profile", cb, arg, false, *failure);
        return static_cast<int>(t.result(1));
    }
    std::string picture;
    const std::string path = text(picture_file, len_picture_file);
    // An empty path means no picture, and the stored picture becomes empty hex.
    if (!path.empty()) {
        // Read once, where the held folder lies when the picture is in it: a picture that cannot be
        // had is refused, never taken as none.
        auto bytes = readWholeFile(path, kMaxPicture);
        // A null result, from a file that cannot be read within kMaxPicture bytes, fails the
        // request. The stored profile is left untouched.
        if (!bytes) {
            postCommand("set_profile", cb, arg, false, "picture unreadable");
            return static_cast<int>(t.result(1));
        }
        picture = std::move(*bytes);
    }
    AccountState& a = *eng().account;
    // The "rating" key is always written, even when empty, so afterwards profileOf finds a profile
    // for the own uid.
    a.users.update(a.account.uid(), {{"name", a.account.get("handle")},
                                     {"rating", text(rating, len_rating)},
                                     {"profile", profile ? profile : ""},
                                     {"extra", text(extra, len_extra)},
                                     {"picture", toHex(picture)}});
    postCommand("set_profile", cb, arg, true, "");
    return static_cast<int>(t.result(1));
}

void dwyco_ignore(const char* uid, int len_uid) {
    Trace("dwyco_ignore").uid("uid", uid, len_uid).num("len_uid", len_uid);
    // Without an accepted uid or an account, the call does nothing.
    if (auto id = uidArg(uid, len_uid); id && eng().account)
        eng().account->ignored.add(*id);
}

void dwyco_unignore(const char* uid, int len_uid) {
    Trace("dwyco_unignore").uid("uid", uid, len_uid).num("len_uid", len_uid);
    if (auto id = uidArg(uid, len_uid); id && eng().account)
        eng().account->ignored.remove(*id);
}

int dwyco_is_ignored(const char* uid, int len_uid) {
    Trace t("dwyco_is_ignored");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid);
    auto id = uidArg(uid, len_uid);
    return static_cast<int>(t.result(id && eng().account && eng().account->ignored.contains(*id) ? 1 : 0));
}

DWYCO_LIST dwyco_ignore_list_get(void) {
    Trace t("dwyco_ignore_list_get");
    Rows rows;
    // Each row has one unnamed column holding the raw uid bytes.
    if (eng().account)
        for (const auto& uid : eng().account->ignored.uids())
            rows.push_back(Row{{"", Value::data(uid)}});
    return listOut(t, "return", std::move(rows));
}

} // extern "C"
