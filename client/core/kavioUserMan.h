#pragma once
// The users the engine has on record for this client (everyone the user exchanged messages
// with), their profiles, and ignoring and un-ignoring them. Owns the ignore list.
#include "kavioIgnoreList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TKAV2UserMan;

using TUserListedEvent = std::function<void(const std::string& Name, const std::string& UserID)>;
using TIgnoreListDoneEvent = std::function<void(TKAV2UserMan& Sender)>;
using TProfileEvent = std::function<void(
    bool Success, const std::string& Reason, const std::string& PictureFile, const std::string& Rating,
    const std::string& ProfileText, const std::string& Text3, const std::string& UserID)>;
// SaveId is the number SetProfile gave the save the outcome belongs to.
using TProfileSavedEvent = std::function<void(bool Success, const std::string& Reason, int SaveId)>;

class TKAV2UserMan {
public:
    // Creates the ignore list, which reads ignore.dat.
    TKAV2UserMan();
    // Frees the ignore list.
    ~TKAV2UserMan();
    TKAV2UserMan(const TKAV2UserMan&) = delete;
    TKAV2UserMan& operator=(const TKAV2UserMan&) = delete;

    // Adds the users the engine newly reports (OnUserListed for each) and renames known ones.
    void Refresh();
    // OnUserListed for every known user in order.
    void EnumerateUsers();
    void DeleteUser(const std::string& UserID);
    // OnIgnoredUser for each user the engine ignores, in its order, then OnIgnoreListDone.
    void ListIgnored();
    void IgnoreUser(const std::string& UserID, const std::string& Name);
    void UnignoreUser(const std::string& UserID);
    // False without asking the engine unless the text is a 20-character user id.
    bool IsIgnored(const std::string& UserID);
    // The answer comes later as OnProfile.
    void GetProfile(const std::string& UserID);
    // The answer comes later as OnMyProfile.
    void GetMyProfile();
    // The save's number when the engine took the profile, none when it refused at once; the
    // outcome comes later as OnProfileSaved with that number.
    std::optional<int> SetProfile(const std::string& MyUserID, const std::string& Rating,
                                  const std::string& PictureFile, const std::string& ExtraText,
                                  const std::string& ProfileText);
    // The user's address as the engine knows it ("0.0.0.0" or empty for a user who is not online).
    std::string GetUserIP(const std::string& UserID);
    // The own user id text; empty when the engine has none.
    std::string GetMyUid();
    // The own name, as others see it on the own lines; empty when the engine has none.
    std::string GetMyName();
    // 0 own network, 1 ICQ, 2 AIM, 3 MSN, 4 Yahoo.
    int GetPalType(const std::string& UserID);

    // Never written: count UserIds instead.
    int Count() const { return 0; }

    // Engine callbacks; they reach the manager through UserMan.
    static void ProfileCallback(int result, const char* reason, const char* s1, int len_s1, const char* s2,
                                int len_s2, const char* s3, int len_s3, const char* filename, const char* uid,
                                int len_uid, void* arg);
    static void MyProfileCallback(int result, const char* reason, const char* s1, int len_s1, const char* s2,
                                  int len_s2, const char* s3, int len_s3, const char* filename,
                                  const char* uid, int len_uid, void* arg);
    static void ProfileSavedCallback(const char* cmd, void* arg, int success, const char* failed_reason);

    std::vector<std::string> UserIds;   // in the order first met
    std::vector<std::string> UserNames; // parallel to UserIds
    std::unique_ptr<TKAV2IgnoreList> IgnoreList;

    TUserListedEvent OnUserListed;
    TUserListedEvent OnIgnoredUser;
    TIgnoreListDoneEvent OnIgnoreListDone;
    TProfileEvent OnProfile;
    TProfileEvent OnMyProfile;
    TProfileSavedEvent OnProfileSaved;

private:
    int IndexOfUser(const std::string& UserID) const;

    int LastSaveId = 0;
};

// The one user manager while it exists, for the engine's callbacks.
extern TKAV2UserMan* UserMan;
