#pragma once
// The event types and network ids every record of the library carries: the numbers the host
// and the event dispatch know them by. New transports add their events here, nowhere else.

#include <cstdint>
#include <optional>

// Network ids, as the host passes them to every export.
enum class TrelinkNetwork : int32_t {
    Icq = 0,
    Msn = 1,
    Aim = 2,
    Yahoo = 3,
};

inline constexpr int kTrelinkNetworkCount = 4;

constexpr int toInt(TrelinkNetwork network) {
    return static_cast<int>(network);
}

// Event types of the dispatch (1..60). Numbers without a name of their own are raised only as
// failures and reported under their canonical failure (see canonicalFailure in the dispatch).
enum class TrelinkEvent : int32_t {
    None = 0, // a record not yet given an event
    Log = 1,
    AddMeToContactList = 2,
    RemoveMeFromContactList = 3,
    MessageReceived = 4,
    StatusChanged = 5,
    ConnectionFailed = 6,
    ErrorLog = 7,
    TransportConnected = 8,
    AuthorizationFailed = 9,
    Ert = 10,
    TransportDisconnected = 11,
    AuthorizationRequestReceived = 12,
    AuthorizationGranted = 13,
    AuthorizationRefused = 14,
    UserAddYou = 15,
    NickChanged = 16,
    GroupAdded = 17,
    IncomingFileReceived = 18,
    FilePartReceived = 19,
    SendingFileAccepted = 20,
    SendingFileRejected = 21,
    FileSendingSucceeded = 22,
    FileSendingFailed = 23,
    FileReceivingSucceeded = 24,
    FileReceivingFailed = 25,
    FilePartSent = 26,
    ConnectionFailedTalert = 27,
    UserAddedToIgnoreList = 28,
    UserRemovedFromIgnoreList = 29,
    UserAddedToVisibleList = 30,
    UserRemovedFromVisibleList = 31,
    AddGroupToContactList = 32,
    LoggedInElsewhere = 33,
    AddContactWithoutNick = 36,     // reported as AddUserFailed
    AddContactExists = 43,          // reported as AddUserFailed
    FileSending = 44,               // OSCAR file sending, no handling
    AddContactStepRefused = 45,     // reported as AddUserFailed
    AddContactStepRefused2 = 46,    // reported as AddUserFailed
    RemoveContactStepRefused = 47,  // reported as RemoveUserFailed
    RemoveContactStepRefused2 = 48, // reported as RemoveUserFailed
    NickChangeRefused = 49,         // reported as ChangeNickFailed
    AddGroupStep = 50,              // no handling
    AddGroupStep2 = 51,             // no handling
    AddContactStepRefused3 = 53,    // reported as AddUserFailed
    UserFound = 54,
    AddUserFailed = 55,
    RemoveUserFailed = 56,
    ChangeNickFailed = 57,
    SendMessageFailed = 58,
    AddContactReplyFailed = 60, // Yahoo's add reply; reported as AddUserFailed
};

inline constexpr int kTrelinkFirstEvent = 1;
inline constexpr int kTrelinkLastEvent = 60;

constexpr int toInt(TrelinkEvent event) {
    return static_cast<int>(event);
}

constexpr bool isNetwork(int networkId, TrelinkNetwork network) {
    return networkId == toInt(network);
}

// The name the dispatch logs for an event it passes on; null: the event logs no name line.
const char* trelinkEventName(TrelinkEvent event);

// The failure an event is reported to the host under; nullopt: the event is no failure.
std::optional<TrelinkEvent> trelinkReportedFailure(TrelinkEvent event);
