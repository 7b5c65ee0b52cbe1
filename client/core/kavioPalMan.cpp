/*
 * Keeps the client's list of pals in step with the engine and carries each pal operation of the
 * windows to the engine's calls. Refresh reads the engine's pal list, fills Pals and raises
 * OnPalUpdate. The shown names come from Aliases, the lines of palnames.dat, which are written
 * again at each change. PalAuthCallback comes from the engine through the global PalMan and hands
 * its question to the prompt queue when one is set. Pals are looked up by user id text, and the
 * engine is called with the id's bytes.
 */
#include "kavioPalMan.h"

#include "KAVIOConManCallbacks.h"
#include "KWFiles.h"
#include "UserId.h"
#include "dwyco.h"
#include "kavioEngineList.h"
#include "kavioLineFile.h"
#include "kavioPromptQueue.h"
#include "kavioUidMatch.h"

#include <algorithm>

// Set by the constructor and cleared by the destructor only when it still points at that manager,
// so a second manager takes over the pointer.
TKAV2PalMan* PalMan = nullptr;

namespace {

// The label kavioLineFile::Write is given along with palnames.dat.
constexpr const char* AliasesWhat = "The pals' names";

// True for an empty text and for one of only spaces and control bytes; the unsigned cast keeps
// bytes of 0x80 and up (multi-byte characters) from counting as blank.
bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// The special quick messages that refuse and grant a pal authorisation.
constexpr int SpecialRefuse = 2;
constexpr int SpecialGrant = 3;
// The key a waiting question about a user goes under, before the user id.
constexpr const char* AskedKey = "pal authorization ";

// Sends a special quick message of the kind to the one user, with an empty text.
void SendSpecial(const UserId& uid, int Kind) {
    // The bytes are held in a local so the pointer in recipients stays valid for the send.
    const std::string bytes = uid.bytes();
    const int composition = dwyco_make_special_zap_composition(Kind, nullptr, nullptr, 0);
    const char* recipients[] = {bytes.data()};
    dwyco_zap_send(composition, recipients, 1, "", nullptr, nullptr, nullptr, nullptr);
}

// The engine's answer to the pal authorisation setting is of no use to the client.
void IgnoreCommandResult(const char*, void*, int, const char*) {}

} // namespace

// When palnames.dat can't be read, Aliases stays empty.
TKAV2PalMan::TKAV2PalMan() : fileName_(KWFiles::AppFolder() + "palnames.dat") {
    PalMan = this;
    if (auto lines = kavioLineFile::Read(fileName_))
        Aliases = std::move(*lines);
}

TKAV2PalMan::~TKAV2PalMan() {
    if (PalMan == this)
        PalMan = nullptr;
}

bool TKAV2PalMan::Refresh() {
    // The events bracket the whole pass, so a receiver can batch its updates between Begin and
    // Done.
    TkavioEngineList list(dwyco_pal_get_list());
    const int rows = list.Rows();
    if (OnPalListUpdateBegin)
        OnPalListUpdateBegin();
    for (int row = 0; row < rows; ++row) {
        // Rows without a readable user id or engine name are skipped, not listed.
        std::optional<UserId> uid = list.Uid(row, "");
        if (!uid)
            continue;
        std::optional<std::string> name = TkavioEngineList::UserInfo(*uid).Text(0, "000");
        if (!name)
            continue;
        const std::string bytes = uid->bytes();
        const int status = dwyco_uid_status(bytes.data(), UserId::Size);
        // Bit 0 clear means offline, and 3 means away; any other odd value is online. For example,
        // 2 gives Offline, 1 gives Online and 3 gives Away.
        const TkavioOnlineStatus state = (status & 1) == 0 ? TkavioOnlineStatus::Offline
                                         : status == 3     ? TkavioOnlineStatus::Away
                                                           : TkavioOnlineStatus::Online;
        const bool online = state != TkavioOnlineStatus::Offline;
        const std::string userId = uid->hex();
        // A known pal always takes the engine's current name, but its shown Name is kept. The
        // event fires only when online flips, so a change between Online and Away is not reported.
        if (TKAV2PalUser* pal = FindPal(userId)) {
            pal->HandleName = *name;
            if (pal->Online != online) {
                pal->Online = online;
                // The name is copied because a handler of OnPalUpdate could change Pals and leave
                // pal dangling.
                const std::string shown = pal->Name;
                if (OnPalUpdate)
                    OnPalUpdate(shown, userId, state);
            }
        } else {
            TKAV2PalItem item;
            item.UserID = userId;
            item.User.HandleName = *name;
            // A new pal shows its alias, else the engine's name, else "Anonymous".
            item.User.Name = LookupAlias(userId, *name);
            if (IsBlank(item.User.Name))
                item.User.Name = "Anonymous";
            item.User.Online = online;
            // The name is copied before item is moved into Pals.
            const std::string shown = item.User.Name;
            Pals.push_back(std::move(item));
            if (OnPalUpdate)
                OnPalUpdate(shown, userId, state);
        }
    }
    if (OnPalListUpdateDone)
        OnPalListUpdateDone();
    return false;
}

void TKAV2PalMan::ReloadPals() {
    // Every pal then comes back as new, so each one raises OnPalUpdate again.
    Pals.clear();
    Refresh();
}

void TKAV2PalMan::AddPal(const std::string& UserID) {
    // A user id text that is not valid hex is ignored.
    std::optional<UserId> uid = UserId::fromHex(UserID);
    if (!uid)
        return;
    const std::string bytes = uid->bytes();
    dwyco_pal_add(bytes.data(), UserId::Size);
    Refresh();
}

void TKAV2PalMan::AddExternalPal(int Network, const std::string& ScreenName, const std::string& NickName) {
    dwyco_eim_pal_add(Network, ScreenName.c_str(), static_cast<int>(ScreenName.size()), NickName.c_str(),
                      static_cast<int>(NickName.size()));
    Refresh();
}

bool TKAV2PalMan::DeletePal(const std::string& UserID) {
    if (std::optional<UserId> uid = UserId::fromHex(UserID)) {
        const std::string bytes = uid->bytes();
        // The engine is told only when it still counts the user as a pal. The local entry and
        // alias go even when the id isn't valid hex, as long as the text matches a listed pal.
        if (dwyco_is_pal(bytes.data(), UserId::Size) == 1)
            dwyco_pal_delete(bytes.data(), UserId::Size);
    }
    const int index = IndexOfPal(UserID);
    if (index < 0)
        return false;
    RemoveAlias(UserID);
    Pals.erase(Pals.begin() + index);
    if (OnPalRemove)
        OnPalRemove(UserID);
    return true;
}

void TKAV2PalMan::RemoveNetworkPals(int Network) {
    // The loop runs backwards, so erasing an entry never moves one not yet visited.
    for (size_t i = Pals.size(); i-- > 0;) {
        // A handler of OnPalRemove may have changed the list.
        if (i >= Pals.size())
            continue;
        const std::string userId = Pals[i].UserID;
        // Only the low 7 bits name the network, as GetPalType's result carries it.
        if ((GetPalType(userId) & 0x7F) != Network)
            continue;
        // Erasing and saving here does the same as RemoveAlias.
        if (EraseAlias(userId))
            SaveAliases();
        Pals.erase(Pals.begin() + static_cast<std::ptrdiff_t>(i));
        if (OnPalRemove)
            OnPalRemove(userId);
    }
}

void TKAV2PalMan::PalRelogin() {
    dwyco_pal_relogin();
}

int TKAV2PalMan::GetPalType(const std::string& UserID) {
    std::optional<UserId> uid = UserId::fromHex(UserID);
    // An invalid id gives 0, the same as the own network.
    if (!uid)
        return 0;
    const std::string bytes = uid->bytes();
    return dwyco_pal_type(bytes.data(), UserId::Size);
}

std::optional<std::string> TKAV2PalMan::GetPalEngineName(const std::string& UserID) const {
    if (const TKAV2PalUser* pal = FindPal(UserID))
        return pal->HandleName;
    return std::nullopt;
}

bool TKAV2PalMan::SetPalAlias(const std::string& UserID, const std::string& Alias) {
    TKAV2PalUser* pal = FindPal(UserID);
    if (!pal)
        return false;
    // The alias is one line of palnames.dat.
    const std::string alias = kavioLineFile::WithoutLineBreaks(Alias);
    // An alias equal to the engine's name is not stored, so palnames.dat keeps only names that
    // differ.
    if (alias != pal->HandleName) {
        pal->Name = alias;
        StoreAlias(UserID, alias);
    } else {
        ResetPalAlias(UserID);
    }
    return true;
}

bool TKAV2PalMan::ResetPalAlias(const std::string& UserID) {
    TKAV2PalUser* pal = FindPal(UserID);
    if (!pal)
        return false;
    // The alias line is removed even when the shown name already matched.
    const bool differed = pal->Name != pal->HandleName;
    if (differed)
        pal->Name = pal->HandleName;
    RemoveAlias(UserID);
    return differed;
}

int TKAV2PalMan::GetPalVisibility(const std::string& UserID) {
    std::optional<UserId> uid = UserId::fromHex(UserID);
    if (!uid)
        return 0;
    const std::string bytes = uid->bytes();
    int visibility = 0;
    // Never visible is checked second, so when the engine reports both, 2 wins.
    if (dwyco_is_always_visible(bytes.data(), UserId::Size) != 0)
        visibility = 1;
    if (dwyco_is_never_visible(bytes.data(), UserId::Size) != 0)
        visibility = 2;
    return visibility;
}

void TKAV2PalMan::SetPalVisibility(const std::string& UserID, int Visibility) {
    std::optional<UserId> uid = UserId::fromHex(UserID);
    if (!uid)
        return;
    const std::string bytes = uid->bytes();
    switch (Visibility) {
    // Normal clears both settings. Values 1 and 2 each set their own one and leave the other as it
    // is, and any other value does nothing.
    case 0:
        dwyco_never_visible(bytes.data(), UserId::Size, 0);
        dwyco_always_visible(bytes.data(), UserId::Size, 0);
        break;
    case 1:
        dwyco_always_visible(bytes.data(), UserId::Size, 1);
        break;
    case 2:
        dwyco_never_visible(bytes.data(), UserId::Size, 1);
        break;
    default:
        break;
    }
}

void TKAV2PalMan::RevokePalAuthorization(const std::string& UserID) {
    std::optional<UserId> uid = UserId::fromHex(UserID);
    if (!uid)
        return;
    const std::string bytes = uid->bytes();
    dwyco_revoke_pal_auth(bytes.data(), UserId::Size);
    // Tells the pal with a special quick message.
    SendSpecial(*uid, SpecialRefuse);
}

void TKAV2PalMan::AnswerAddedYou(const std::string& UserID, TAddedYouAnswer Answer) {
    std::optional<UserId> uid = UserId::fromHex(UserID);
    if (!uid)
        return;
    switch (Answer) {
    case TAddedYouAnswer::AddPal: {
        // The network's add puts the contact on the user's list and allows it.
        const TkavioEngineList info = TkavioEngineList::UserInfo(*uid);
        const std::string address = info.Text(0, "002").value_or("");
        const int network = GetPalType(UserID);
        // The contact is added only when the engine has an address for it and its type lies in the
        // ICQ to Yahoo range. The nickname falls back to the address.
        if (!address.empty() && network >= DWYCO_EIM_ICQ && network <= DWYCO_EIM_YAHOO)
            AddExternalPal(network, address, info.Text(0, "000").value_or(address));
        break;
    }
    case TAddedYouAnswer::Allow:
        SendSpecial(*uid, SpecialGrant);
        break;
    case TAddedYouAnswer::Block:
        SendSpecial(*uid, SpecialRefuse);
        break;
    }
}

void TKAV2PalMan::SetRequirePalAuthorization(bool Value) {
    // While logged out, the value is neither stored nor sent.
    if (!LoggedIn)
        return;
    requirePalAuthorization_ = Value;
    dwyco_set_pal_auth_state(Value ? 1 : 0, IgnoreCommandResult, nullptr);
}

void TKAV2PalMan::RegisterPalAuthCallback() {
    dwyco_set_pal_auth_callback(PalAuthCallback);
}

void TKAV2PalMan::PalAuthCallback(const char* uid, int len_uid, int kind) {
    KAVIOConManCallbacks::Guarded("pal authorization", [&] {
        // Only kind 1 with a whole user id raises a question. Anything else, or no manager, is
        // ignored.
        if (kind != 1 || !PalMan || !uid || len_uid != static_cast<int>(UserId::Size))
            return;
        std::optional<UserId> id = UserId::fromBytes(std::string_view(uid, UserId::Size));
        if (!id)
            return;
        const std::string userId = id->hex();
        const TkavioEngineList info = TkavioEngineList::UserInfo(*id);
        const std::string name = info.Text(0, "000").value_or("");
        TKAV2PalMan& pals = *PalMan;
        TkavioPromptQueue::TAsk ask;
        if (pals.GetPalType(userId) == DWYCO_EIM_MSN) {
            const std::string address = info.Text(0, "002").value_or(name);
            // The asks capture copies and look up PalMan again when they run, because the manager
            // may be gone by then.
            ask = [userId, address, name] {
                if (PalMan && PalMan->OnContactAddedYou)
                    PalMan->OnContactAddedYou(userId, address, name);
            };
        } else {
            ask = [userId, name] {
                if (PalMan && PalMan->OnPalAuthRequired)
                    PalMan->OnPalAuthRequired(userId, name);
            };
        }
        // The key makes a second request for a user while the first still waits a no-op. Without a
        // queue, the event is raised at once inside the callback.
        if (pals.Prompts)
            pals.Prompts->Post(std::move(ask), std::string(AskedKey) + userId);
        else
            ask();
    });
}

TKAV2PalUser* TKAV2PalMan::FindPal(const std::string& UserID) {
    const int index = IndexOfPal(UserID);
    // The pointer stays valid only until Pals changes.
    return index < 0 ? nullptr : &Pals[static_cast<size_t>(index)].User;
}

const TKAV2PalUser* TKAV2PalMan::FindPal(const std::string& UserID) const {
    const int index = IndexOfPal(UserID);
    return index < 0 ? nullptr : &Pals[static_cast<size_t>(index)].User;
}

int TKAV2PalMan::IndexOfPal(const std::string& UserID) const {
    for (size_t i = 0; i < Pals.size(); ++i)
        if (SameUidText(Pals[i].UserID, UserID))
            return static_cast<int>(i);
    return -1;
}

int TKAV2PalMan::IndexOfAlias(const std::string& UserID) const {
    for (size_t i = 0; i < Aliases.size(); ++i) {
        const std::string& line = Aliases[i];
        const size_t dash = line.find('-');
        // The text before the first "-" must equal the id exactly. For example, "ab12-Bob-X"
        // matches "ab12", and its alias is "Bob-X".
        if (dash != std::string::npos && line.compare(0, dash, UserID) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

std::string TKAV2PalMan::LookupAlias(const std::string& UserID, const std::string& DefaultName) const {
    const int index = IndexOfAlias(UserID);
    if (index < 0)
        return DefaultName;
    const std::string& line = Aliases[static_cast<size_t>(index)];
    // The index came from IndexOfAlias, so the line is known to hold a "-".
    return line.substr(line.find('-') + 1);
}

void TKAV2PalMan::StoreAlias(const std::string& UserID, const std::string& Alias) {
    std::string line =
        kavioLineFile::WithoutLineBreaks(UserID) + "-" + kavioLineFile::WithoutLineBreaks(Alias);
    const int index = IndexOfAlias(UserID);
    if (index < 0) {
        Aliases.push_back(std::move(line));
    } else {
        std::string& stored = Aliases[static_cast<size_t>(index)];
        // An unchanged line skips the write.
        if (stored == line)
            return;
        stored = std::move(line);
    }
    SaveAliases();
}

void TKAV2PalMan::RemoveAlias(const std::string& UserID) {
    if (EraseAlias(UserID))
        SaveAliases();
}

bool TKAV2PalMan::EraseAlias(const std::string& UserID) {
    const int index = IndexOfAlias(UserID);
    // With no line for the id, the file is left alone.
    if (index < 0)
        return false;
    Aliases.erase(Aliases.begin() + index);
    return true;
}

void TKAV2PalMan::SaveAliases() const {
    // Written at each change, so a client that ends without its exit loses no name; a refused
    // write is kept, told and written again.
    kavioLineFile::Write(AliasesWhat, fileName_, Aliases);
}
