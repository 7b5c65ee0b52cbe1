/*
 * Wraps the engine's C user API for the client. It keeps the known users as two parallel vectors,
 * hex id text and name, filled from the engine's user list, and passes ignore, profile, address
 * and pal queries on to the engine. Public methods take ids as hex text and turn them into raw
 * bytes of UserId::Size through UserId::fromHex. Text that does not parse makes most calls do
 * nothing or return an empty or zero result. Profile fetches and saves answer later through static
 * callbacks, which run inside KAVIOConManCallbacks::Guarded and find the instance through the
 * global UserMan that the constructor sets. Engine ignore calls are mirrored into the owned ignore
 * list, which keeps names.
 */
#include "kavioUserMan.h"

#include "KAVIOConManCallbacks.h"
#include "UserId.h"
#include "dwyco.h"
#include "kavioEngineList.h"
#include "kavioUidMatch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

// Set by each constructor, so a second manager takes over from the first; the destructor clears it
// only while it still points at that instance.
TKAV2UserMan* UserMan = nullptr;

namespace {

// A null pointer becomes the empty text, because constructing std::string from null is undefined.
std::string CText(const char* s) {
    return s ? std::string(s) : std::string();
}

// A text of the profile callback, up to its first NUL and never past its stated length.
std::string CText(const char* s, int len) {
    // A null pointer or a zero or negative length gives the empty text.
    if (!s || len <= 0)
        return std::string();
    // The stated length caps the scan. For example "ab\0cd" with length 5 gives "ab", and "abc"
    // with length 2 gives "ab".
    const void* nul = std::memchr(s, '\0', static_cast<size_t>(len));
    return std::string(s, nul ? static_cast<size_t>(static_cast<const char*>(nul) - s)
                              : static_cast<size_t>(len));
}

// Only a byte id of exactly UserId::Size bytes is turned into hex. Null or any other length gives
// the empty text, which later fails UserId::fromHex, so callers such as GetMyProfile send no
// request.
std::string UidText(const char* uid, int len_uid) {
    if (!uid || len_uid != static_cast<int>(UserId::Size))
        return std::string();
    return UidToHex(std::string_view(uid, UserId::Size));
}

// A result of 1 is success. On failure the three profile texts are blanked, while reason, filename
// and uid still pass through. Argument order maps filename to PictureFile, s1 to Rating, s2 to
// ProfileText and s3 to Text3.
void FireProfile(const TProfileEvent& event, int result, const char* reason, const char* s1, int len_s1,
                 const char* s2, int len_s2, const char* s3, int len_s3, const char* filename,
                 const char* uid, int len_uid) {
    // With no handler set, nothing is converted.
    if (!event)
        return;
    const bool success = result == 1;
    event(success, CText(reason), CText(filename), success ? CText(s1, len_s1) : std::string(),
          success ? CText(s2, len_s2) : std::string(), success ? CText(s3, len_s3) : std::string(),
          UidText(uid, len_uid));
}

} // namespace

// Registers itself as UserMan so the static engine callbacks can reach it.
TKAV2UserMan::TKAV2UserMan() : IgnoreList(std::make_unique<TKAV2IgnoreList>()) {
    UserMan = this;
}

TKAV2UserMan::~TKAV2UserMan() {
    // A newer manager that took over UserMan stays registered.
    if (UserMan == this)
        UserMan = nullptr;
}

// Loads the engine's users and walks its list row by row. A row is skipped unless columns "000",
// "001000" and "001001" all read. An id already known, matched case-insensitively, only gets its
// name replaced and fires no event. A new id is appended to both vectors and announced.
void TKAV2UserMan::Refresh() {
    dwyco_load_users();
    DWYCO_LIST raw = nullptr;
    int count = 0;
    dwyco_get_user_list(&raw, &count);
    TkavioEngineList list(raw);
    const int rows = list.Rows();
    for (int row = 0; row < rows; ++row) {
        std::optional<std::string> hexText = list.Text(row, "000");
        std::optional<UserId> uid = list.Uid(row, "001000");
        std::optional<std::string> name = list.Text(row, "001001");
        if (!hexText || !uid || !name)
            continue;
        // The id is stored in UserId::hex form, whatever case the engine used.
        const std::string userId = uid->hex();
        const int index = IndexOfUser(userId);
        if (index >= 0) {
            UserNames[static_cast<size_t>(index)] = *name;
            continue;
        }
        UserIds.push_back(userId);
        UserNames.push_back(*name);
        // The handler runs after both vectors have grown, so it sees them parallel.
        if (OnUserListed)
            OnUserListed(*name, userId);
    }
}

void TKAV2UserMan::EnumerateUsers() {
    // By index: a handler may change the lists.
    for (size_t i = 0; i < UserIds.size() && i < UserNames.size(); ++i) {
        // Checked each time because a handler may clear OnUserListed.
        if (!OnUserListed)
            return;
        // Copies are taken because the handler may change the vectors and invalidate references
        // into them.
        const std::string name = UserNames[i];
        const std::string userId = UserIds[i];
        OnUserListed(name, userId);
    }
}

// The engine deletion happens only when the text parses. The local row is removed in any case,
// with the id matched case-insensitively.
void TKAV2UserMan::DeleteUser(const std::string& UserID) {
    if (std::optional<UserId> uid = UserId::fromHex(UserID)) {
        const std::string bytes = uid->bytes();
        dwyco_delete_user(bytes.data(), UserId::Size);
    }
    const int index = IndexOfUser(UserID);
    if (index < 0)
        return;
    UserIds.erase(UserIds.begin() + index);
    // Guards the erase in case UserNames has become shorter than UserIds.
    if (static_cast<size_t>(index) < UserNames.size())
        UserNames.erase(UserNames.begin() + index);
}

void TKAV2UserMan::ListIgnored() {
    {
        TkavioEngineList list(dwyco_ignore_list_get());
        const int rows = list.Rows();
        for (int row = 0; row < rows; ++row) {
            std::optional<UserId> uid = list.Uid(row, "");
            if (!uid)
                continue;
            // A user without an engine name is skipped entirely, even when the ignore list has a
            // name for them.
            std::optional<std::string> engineName = TkavioEngineList::UserInfo(*uid).Text(0, "000");
            if (!engineName)
                continue;
            const std::string userId = uid->hex();
            // The name kept in the ignore list wins; the engine's name is only the fallback.
            std::string name = IgnoreList->FindName(userId);
            if (name.empty())
                name = *engineName;
            if (OnIgnoredUser)
                OnIgnoredUser(name, userId);
        }
    }
    if (OnIgnoreListDone)
        OnIgnoreListDone(*this);
}

// The engine is told first, then the local list. Text that does not parse changes neither.
void TKAV2UserMan::IgnoreUser(const std::string& UserID, const std::string& Name) {
    std::optional<UserId> uid = UserId::fromHex(UserID);
    if (!uid)
        return;
    const std::string bytes = uid->bytes();
    dwyco_ignore(bytes.data(), UserId::Size);
    IgnoreList->Add(UserID, Name);
}

// Unlike IgnoreUser, the local entry is removed even when the text does not parse.
void TKAV2UserMan::UnignoreUser(const std::string& UserID) {
    if (std::optional<UserId> uid = UserId::fromHex(UserID)) {
        const std::string bytes = uid->bytes();
        dwyco_unignore(bytes.data(), UserId::Size);
    }
    IgnoreList->Remove(UserID);
}

// The answer comes from the engine, not from IgnoreList.
bool TKAV2UserMan::IsIgnored(const std::string& UserID) {
    std::optional<UserId> uid = UserId::fromHex(UserID);
    if (!uid)
        return false;
    const std::string bytes = uid->bytes();
    return dwyco_is_ignored(bytes.data(), UserId::Size) != 0;
}

// Text that does not parse sends no request, so no OnProfile follows.
void TKAV2UserMan::GetProfile(const std::string& UserID) {
    std::optional<UserId> uid = UserId::fromHex(UserID);
    if (!uid)
        return;
    const std::string bytes = uid->bytes();
    dwyco_get_profile(bytes.data(), UserId::Size, ProfileCallback, nullptr);
}

// Round-trips the own id from hex back to bytes. With no own id, nothing is requested.
void TKAV2UserMan::GetMyProfile() {
    std::optional<UserId> uid = UserId::fromHex(GetMyUid());
    if (!uid)
        return;
    const std::string bytes = uid->bytes();
    dwyco_get_profile(bytes.data(), UserId::Size, MyProfileCallback, nullptr);
}

// MyUserID is not used. The counter grows even when the engine refuses, so numbers are never
// reused: a refused first call uses 1, and the next call gets 2.
std::optional<int> TKAV2UserMan::SetProfile(const std::string& /*MyUserID*/, const std::string& Rating,
                                            const std::string& PictureFile, const std::string& ExtraText,
                                            const std::string& ProfileText) {
    // The save's number rides in the callback's argument, so its outcome finds its way back.
    const int saveId = ++LastSaveId;
    const bool taken =
        dwyco_set_profile(Rating.c_str(), static_cast<int>(Rating.size()), PictureFile.c_str(),
                          static_cast<int>(PictureFile.size()), ExtraText.c_str(),
                          static_cast<int>(ExtraText.size()),
                          ProfileText.empty() ? nullptr : ProfileText.c_str(), ProfileSavedCallback,
                          reinterpret_cast<void*>(static_cast<intptr_t>(saveId))) == 1;
    return taken ? std::optional<int>(saveId) : std::nullopt;
}

std::string TKAV2UserMan::GetUserIP(const std::string& UserID) {
    std::optional<UserId> uid = UserId::fromHex(UserID);
    if (!uid)
        return std::string();
    const std::string bytes = uid->bytes();
    // The direct-connection flag is fetched but not used. A null address becomes the empty text.
    int canDoDirect = 0;
    const char* ip = nullptr;
    dwyco_uid_to_ip(bytes.data(), UserId::Size, &canDoDirect, &ip);
    return CText(ip);
}

std::string TKAV2UserMan::GetMyUid() {
    const char* uid = nullptr;
    int len = 0;
    dwyco_get_my_uid(&uid, &len);
    return UidText(uid, len);
}

// The name is column "000" of row 0 in the engine's info for the own id.
std::string TKAV2UserMan::GetMyName() {
    const std::optional<UserId> uid = UserId::fromHex(GetMyUid());
    if (!uid)
        return {};
    return TkavioEngineList::UserInfo(*uid).Text(0, "000").value_or(std::string());
}

// Text that does not parse returns 0, which reads the same as the own network type.
int TKAV2UserMan::GetPalType(const std::string& UserID) {
    std::optional<UserId> uid = UserId::fromHex(UserID);
    if (!uid)
        return 0;
    const std::string bytes = uid->bytes();
    return dwyco_pal_type(bytes.data(), UserId::Size);
}

// A result arriving after the manager is gone is dropped. The callback argument is not used.
void TKAV2UserMan::ProfileCallback(int result, const char* reason, const char* s1, int len_s1, const char* s2,
                                   int len_s2, const char* s3, int len_s3, const char* filename,
                                   const char* uid, int len_uid, void* /*arg*/) {
    KAVIOConManCallbacks::Guarded("profile", [&] {
        if (UserMan)
            FireProfile(UserMan->OnProfile, result, reason, s1, len_s1, s2, len_s2, s3, len_s3, filename, uid,
                        len_uid);
    });
}

// Same as ProfileCallback except that it raises OnMyProfile.
void TKAV2UserMan::MyProfileCallback(int result, const char* reason, const char* s1, int len_s1,
                                     const char* s2, int len_s2, const char* s3, int len_s3,
                                     const char* filename, const char* uid, int len_uid, void* /*arg*/) {
    KAVIOConManCallbacks::Guarded("my profile", [&] {
        if (UserMan)
            FireProfile(UserMan->OnMyProfile, result, reason, s1, len_s1, s2, len_s2, s3, len_s3, filename,
                        uid, len_uid);
    });
}

// Only a success value of exactly 1 counts. The argument holds the saveId that SetProfile packed
// through intptr_t; it came from an int, so the cast back is exact.
void TKAV2UserMan::ProfileSavedCallback(const char* /*cmd*/, void* arg, int success,
                                        const char* failed_reason) {
    KAVIOConManCallbacks::Guarded("profile saved", [&] {
        if (UserMan && UserMan->OnProfileSaved)
            UserMan->OnProfileSaved(success == 1, CText(failed_reason),
                                    static_cast<int>(reinterpret_cast<intptr_t>(arg)));
    });
}

// Linear search, case-insensitive through SameUidText. It returns the first match, or -1 when none
// matches.
int TKAV2UserMan::IndexOfUser(const std::string& UserID) const {
    for (size_t i = 0; i < UserIds.size(); ++i)
        if (SameUidText(UserIds[i], UserID))
            return static_cast<int>(i);
    return -1;
}
