#pragma once
// The client's view of the user's pals: who the engine lists as a pal, their names and online
// state, and the nicknames (aliases) that only this client knows, kept in palnames.dat. Every
// pal operation of the windows goes to the engine through here.
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The online state reported with a pal update; receivers treat Online and Away alike.
enum class TkavioOnlineStatus { Offline = 0, Online = 1, Away = 2 };

using TPalAuthorizationRequiredEvent =
    std::function<void(const std::string& UserID, const std::string& UserName)>;
// A contact of an external network put the user on their contact list: its address there and the
// name it goes by.
using TContactAddedYouEvent = std::function<void(const std::string& UserID, const std::string& Address,
                                                 const std::string& FriendlyName)>;
using TPalUpdateEvent = std::function<void(const std::string& NickName, const std::string& UserID,
                                           TkavioOnlineStatus OnlineState)>;
using TPalRemoveEvent = std::function<void(const std::string& UserID)>;
using TPalListNotifyEvent = std::function<void()>;

class TkavioPromptQueue;

class TKAV2PalUser {
public:
    std::string Name;       // shown: the alias, else the engine's name, else "Anonymous"
    std::string HandleName; // the engine's own name
    bool Online = false;
};

// A pal under its user id text.
struct TKAV2PalItem {
    std::string UserID;
    TKAV2PalUser User;
};

class TKAV2PalMan {
public:
    // Loads palnames.dat from the client's folder when it is there.
    TKAV2PalMan();
    ~TKAV2PalMan();
    TKAV2PalMan(const TKAV2PalMan&) = delete;
    TKAV2PalMan& operator=(const TKAV2PalMan&) = delete;

    // Brings the pals' names and states up to date with the engine's pal list. Entries the
    // engine no longer lists stay. Always returns false.
    bool Refresh();
    // Forgets every pal (without OnPalRemove) and refreshes.
    void ReloadPals();
    void AddPal(const std::string& UserID);
    // Networks: 1 ICQ, 2 AIM, 3 MSN, 4 Yahoo.
    void AddExternalPal(int Network, const std::string& ScreenName, const std::string& NickName);
    // True when the pal was listed here.
    bool DeletePal(const std::string& UserID);
    // Drops the listed pals of one external network; the engine is not told.
    void RemoveNetworkPals(int Network);
    void PalRelogin();
    // 0 own network, else the external network in the low 7 bits.
    int GetPalType(const std::string& UserID);
    // The engine's name of a listed pal; nothing when the pal is not listed.
    std::optional<std::string> GetPalEngineName(const std::string& UserID) const;
    // True when the pal is listed.
    bool SetPalAlias(const std::string& UserID, const std::string& Alias);
    // True only when the pal is listed and showed an alias.
    bool ResetPalAlias(const std::string& UserID);
    // 0 normal, 1 always visible to the pal, 2 never visible to the pal.
    int GetPalVisibility(const std::string& UserID);
    void SetPalVisibility(const std::string& UserID, int Visibility);
    void RevokePalAuthorization(const std::string& UserID);
    // The answer to OnContactAddedYou, kept on the network's lists: Allow lets the contact see the
    // user, Block does not, AddPal also puts the contact on the user's own list (and allows it).
    enum class TAddedYouAnswer { AddPal, Allow, Block };
    void AnswerAddedYou(const std::string& UserID, TAddedYouAnswer Answer);

    // Passed to the engine only while logged in; ignored otherwise.
    void SetRequirePalAuthorization(bool Value);
    bool RequirePalAuthorization() const { return requirePalAuthorization_; }
    void RegisterPalAuthCallback();
    // The engine's pal authorisation callback; reaches the manager through PalMan. The events
    // it raises ask the user, so they go through Prompts (when set) to be raised after the
    // service step: once for a user while that one waits.
    static void PalAuthCallback(const char* uid, int len_uid, int kind);

    // The listed pal, matched without regard to letter case; null when not listed.
    TKAV2PalUser* FindPal(const std::string& UserID);
    const TKAV2PalUser* FindPal(const std::string& UserID) const;

    // The alias after the first "-" of the first line for exactly this user id text.
    std::string LookupAlias(const std::string& UserID, const std::string& DefaultName) const;
    // Each writes palnames.dat when it changes the aliases.
    void StoreAlias(const std::string& UserID, const std::string& Alias);
    void RemoveAlias(const std::string& UserID);

    std::vector<TKAV2PalItem> Pals;   // in the order Refresh first met them
    std::vector<std::string> Aliases; // the lines of palnames.dat
    bool LoggedIn = false;

    TkavioPromptQueue* Prompts = nullptr;

    TPalAuthorizationRequiredEvent OnPalAuthRequired;
    // On MSN the request means the contact added the user (the contact is on the reverse list
    // only); answered with AnswerAddedYou.
    TContactAddedYouEvent OnContactAddedYou;
    TPalUpdateEvent OnPalUpdate;
    TPalRemoveEvent OnPalRemove;
    TPalListNotifyEvent OnPalListUpdateBegin;
    TPalListNotifyEvent OnPalListUpdateDone;

private:
    int IndexOfPal(const std::string& UserID) const;
    int IndexOfAlias(const std::string& UserID) const;
    // Drops the alias line of the user; true when there was one.
    bool EraseAlias(const std::string& UserID);
    void SaveAliases() const;

    std::string fileName_;
    bool requirePalAuthorization_ = false;
};

// The one pal manager while it exists, for the engine's callback.
extern TKAV2PalMan* PalMan;
