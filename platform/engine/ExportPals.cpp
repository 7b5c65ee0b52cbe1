// Pals, pal authorisation and visibility.
#include "Exports.h"
#include "Uid.h"

#include <cstdlib>

using namespace kavio::engine;
using dwyco_script::Row;
using dwyco_script::Rows;

namespace {

// A pal becomes a user on record, with what the directory knows of them.
void recordUser(const std::string& uid) {
    // The user record changes only when the directory lookup succeeds. There is no account check
    // here, so callers must make sure one exists.
    std::string name, location, description;
    if (eng().userInfo(uid, name, location, description))
        eng().account->users.update(uid,
                                    {{"name", name}, {"location", location}, {"description", description}});
}

// Adds or removes a uid of one of the account's sets; pal states changed when it did.
void change(UidSetFile AccountState::*set, const char* uid, int len_uid, bool on) {
    // The member pointer picks which of the account's uid sets to change. refreshUsers is set only
    // when add or remove reports a change, so adding a pal already on the list does nothing more.
    auto id = uidArg(uid, len_uid);
    if (!id || !eng().account)
        return;
    UidSetFile& s = (*eng().account).*set;
    if (on ? s.add(*id) : s.remove(*id))
        eng().refreshUsers = true;
}

// Returns 0 for an unusable uid or when no account exists.
int member(Trace& t, UidSetFile AccountState::*set, const char* uid, int len_uid) {
    auto id = uidArg(uid, len_uid);
    return static_cast<int>(t.result(id && eng().account && ((*eng().account).*set).contains(*id) ? 1 : 0));
}

} // namespace

extern "C" {

void dwyco_pal_add(const char* uid, int len_uid) {
    Trace("dwyco_pal_add").uid("uid", uid, len_uid).num("len_uid", len_uid);
    change(&AccountState::pals, uid, len_uid, true);
    // One's own uid can be added to pals but is never recorded as a user.
    if (auto id = uidArg(uid, len_uid); id && eng().account && !eng().isOwnUid(*id))
        recordUser(*id);
}

void dwyco_pal_delete(const char* uid, int len_uid) {
    Trace("dwyco_pal_delete").uid("uid", uid, len_uid).num("len_uid", len_uid);
    change(&AccountState::pals, uid, len_uid, false);
}

int dwyco_is_pal(const char* uid, int len_uid) {
    Trace t("dwyco_is_pal");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid);
    return member(t, &AccountState::pals, uid, len_uid);
}

// Each row holds one unnamed column with the uid's data; the list is empty without an account.
DWYCO_LIST dwyco_pal_get_list(void) {
    Trace t("dwyco_pal_get_list");
    Rows rows;
    if (eng().account)
        for (const auto& uid : eng().account->pals.uids())
            rows.push_back(Row{{"", Value::data(uid)}});
    return listOut(t, "return", std::move(rows));
}

void dwyco_pal_relogin(void) {
    Trace("dwyco_pal_relogin");
    eng().refreshUsers = true;
}

// The "network" field is parsed with atoi and masked to its low 7 bits, so "130" gives 2. A
// non-numeric field, no record or no usable uid gives 0.
int dwyco_pal_type(const char* uid, int len_uid) {
    Trace t("dwyco_pal_type");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid);
    int type = 0;
    if (auto id = uidArg(uid, len_uid); id && eng().account)
        if (const Fields* rec = eng().account->users.find(*id))
            if (auto it = rec->find("network"); it != rec->end())
                type = std::atoi(it->second.c_str()) & 0x7F;
    return static_cast<int>(t.result(type));
}

int dwyco_uid_status(const char* uid, int len_uid) {
    Trace t("dwyco_uid_status");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid);
    auto id = uidArg(uid, len_uid);
    // Later checks override earlier ones: the world's status, then an external network's status
    // when it is 0 or more, then one's own state.
    int status = id ? eng().world.statusOf(*id) : 0;
    // A pal on an external network is online as its network tells.
    if (id)
        if (const int external = externalStatus(*id); external >= 0)
            status = external;
    // Invisible users look offline to everyone.
    if (id && eng().isOwnUid(*id))
        status = eng().account->account.get("invisible") == "1" ? 0 : (eng().loggedIn ? 1 : 0);
    return static_cast<int>(t.result(status));
}

void dwyco_always_visible(const char* uid, int len_uid, int on) {
    Trace("dwyco_always_visible").uid("uid", uid, len_uid).num("len_uid", len_uid).num("on", on);
    change(&AccountState::always, uid, len_uid, on != 0);
}

void dwyco_never_visible(const char* uid, int len_uid, int on) {
    Trace("dwyco_never_visible").uid("uid", uid, len_uid).num("len_uid", len_uid).num("on", on);
    change(&AccountState::never, uid, len_uid, on != 0);
}

int dwyco_is_always_visible(const char* uid, int len_uid) {
    Trace t("dwyco_is_always_visible");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid);
    return member(t, &AccountState::always, uid, len_uid);
}

int dwyco_is_never_visible(const char* uid, int len_uid) {
    Trace t("dwyco_is_never_visible");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid);
    return member(t, &AccountState::never, uid, len_uid);
}

int dwyco_get_invisible_state(void) {
    Trace t("dwyco_get_invisible_state");
    const bool on = eng().account && eng().account->account.get("invisible") == "1";
    return static_cast<int>(t.result(on ? 1 : 0));
}

int dwyco_set_invisible_state(int invisible) {
    Trace t("dwyco_set_invisible_state");
    t.num("invisible", invisible);
    // A script failure returns 0 and leaves the stored state unchanged.
    if (!eng().account || t.failure())
        return static_cast<int>(t.result(0));
    eng().account->account.set("invisible", invisible ? "1" : "0");
    return static_cast<int>(t.result(1));
}

int dwyco_set_pal_auth_state(int required, DwycoCommandCallback cb, void* arg) {
    Trace t("dwyco_set_pal_auth_state");
    t.num("required", required).fn("cb", cb).ptr("arg", arg);
    if (!eng().account)
        return static_cast<int>(t.result(0));
    // A failure still returns 1 and reports the error through the command callback, leaving the
    // setting unchanged.
    if (auto failure = t.failure()) {
        postCommand("set_pal_auth_state", cb, arg, false, *failure);
        return static_cast<int>(t.result(1));
    }
    eng().account->account.set("pal_auth", required ? "1" : "0");
    postCommand("set_pal_auth_state", cb, arg, true, "");
    return static_cast<int>(t.result(1));
}

void dwyco_set_pal_auth_callback(DwycoPalAuthCallback cb) {
    Trace("dwyco_set_pal_auth_callback").fn("cb", cb);
    eng().cb.palAuth = cb;
}

int dwyco_revoke_pal_auth(const char* uid, int len_uid) {
    Trace t("dwyco_revoke_pal_auth");
    t.uid("uid", uid, len_uid).num("len_uid", len_uid);
    auto id = uidArg(uid, len_uid);
    if (!id || !eng().account)
        return static_cast<int>(t.result(0));
    // Returns 1 even when the uid was not in igrant.
    eng().account->igrant.remove(*id);
    return static_cast<int>(t.result(1));
}

int dwyco_handle_pal_auth(const char* msg_id, int add) {
    Trace t("dwyco_handle_pal_auth");
    t.text("msg_id", msg_id).num("add", add);
    if (!msg_id || !eng().account)
        return static_cast<int>(t.result(0));
    PalAuthMessage m;
    // A stored message with a special kind takes precedence over the world's pal authorisation
    // messages.
    if (const StoredMessage* stored = eng().messages.find(msg_id); stored && stored->special >= 0) {
        m = {stored->creator, stored->special};
    } else {
        auto it = eng().world.palAuthMessages.find(msg_id);
        if (it == eng().world.palAuthMessages.end())
            return static_cast<int>(t.result(0));
        m = it->second;
    }
    AccountState& a = *eng().account;
    // Kinds 5 and 6 tell what the sender did; an answer to a request is what the user does.
    UidSetFile& set = (m.kind == 5 || m.kind == 6) ? a.theygrnt : a.igrant;
    if (add)
        set.add(m.uid);
    else
        set.remove(m.uid);
    // Users are refreshed even when the set did not change.
    eng().refreshUsers = true;
    return static_cast<int>(t.result(1));
}

} // extern "C"
