/*
 * Maps each event type to the name the dispatch logs for it and to the failure it is reported to
 * the host under, from one constant table searched by rowOf. trelinkEventName and
 * trelinkReportedFailure are thin lookups over that search. An event with no row (None, Log,
 * ErrorLog, AuthorizationGranted, FileSending and the other unlisted numbers) gets a null name and
 * no failure. Each row shown carries either a name or a reported failure, never both.
 */
#include "TrelinkEventType.h"

#include <array>

namespace {

// One table row: the event, its log name or null, and its reported failure or nullopt.
struct EventRow {
    TrelinkEvent event;
    const char* name;                       // logged by the dispatch; null: no name line
    std::optional<TrelinkEvent> reportedAs; // a failure reaches the host under this event
};

using E = TrelinkEvent;

// Rows with a null name are failures: e.g. AddContactStepRefused2 (46) is reported as
// AddUserFailed (55), and the canonical failures such as AddUserFailed map to themselves, so
// applying the lookup twice gives the same event.
constexpr std::array kEvents{
    EventRow{E::AddMeToContactList, "__EVENT_ADD_ME_TO_CONTACT_LIST", {}},
    EventRow{E::RemoveMeFromContactList, "__EVENT_REMOVE_ME_FROM_CONTACT_LIST", {}},
    EventRow{E::MessageReceived, "__EVENT_ME_MESSAGE_RECEIVED", {}},
    EventRow{E::StatusChanged, "__EVENT_STATUS_CHANGED", {}},
    EventRow{E::ConnectionFailed, "__EVENT_CONNECTION_FAILED", {}},
    EventRow{E::TransportConnected, "__EVENT_TRANSPORT_CONNECTED", {}},
    EventRow{E::AuthorizationFailed, "__EVENT_AUTHORIZATION_FAILED", {}},
    EventRow{E::Ert, "__EVENT_ERT", {}},
    EventRow{E::TransportDisconnected, "__EVENT_TRANSPORT_DISCONNECTED", {}},
    EventRow{E::AuthorizationRequestReceived, "__EVENT_ME_AUTHORIZATION_REQUEST_RECEIVED", {}},
    EventRow{E::UserAddYou, "__EVENT_USER_ADD_YOU", {}},
    EventRow{E::NickChanged, "__EVENT_ME_NICK_CHANGED", {}},
    EventRow{E::GroupAdded, "__EVENT_ME_GROUP_ADDED", {}},
    EventRow{E::IncomingFileReceived, "__EVENT_ME_INCOMING_FTR_RECEIVED", {}},
    EventRow{E::FilePartReceived, "__EVENT_ME_FILE_PART_RECEIVED", {}},
    EventRow{E::SendingFileAccepted, "__EVENT_SENDING_FILE_ACCEPTED", {}},
    EventRow{E::SendingFileRejected, "__EVENT_SENDING_FILE_REJECTED", {}},
    EventRow{E::FileSendingSucceeded, "__EVENT_FILE_SENDING_SUCCSESSFULL", {}},
    EventRow{E::FileSendingFailed, "__EVENT_FILE_SENDING_FAILED", {}},
    EventRow{E::FileReceivingSucceeded, "__EVENT_FILE_RECEIVING_SUCCSESSFULL", {}},
    EventRow{E::FileReceivingFailed, "__EVENT_FILE_RECEIVING_FAILED", {}},
    EventRow{E::FilePartSent, "__EVENT_FILE_PART_SENT", {}},
    EventRow{E::ConnectionFailedTalert, "__EVENT_CONNECTION_FAILED_TALERT", {}},
    EventRow{E::UserAddedToIgnoreList, "__EVENT_USER_ADDED_TO_IGNORE_LIST", {}},
    EventRow{E::UserRemovedFromIgnoreList, "__EVENT_USER_REMOVED_FROM_IGNORE_LIST", {}},
    EventRow{E::UserAddedToVisibleList, "__EVENT_USER_ADDED_TO_VISIBLE_LIST", {}},
    EventRow{E::UserRemovedFromVisibleList, "__EVENT_USER_REMOVED_FROM_VISIBLE_LIST", {}},
    EventRow{E::AddGroupToContactList, "__EVENT_ADD_GROUP_TO_CONTACT_LIST", {}},
    EventRow{E::LoggedInElsewhere, nullptr, E::LoggedInElsewhere},
    EventRow{E::AddContactWithoutNick, nullptr, E::AddUserFailed},
    EventRow{E::AddContactExists, nullptr, E::AddUserFailed},
    EventRow{E::AddContactStepRefused, nullptr, E::AddUserFailed},
    EventRow{E::AddContactStepRefused2, nullptr, E::AddUserFailed},
    EventRow{E::RemoveContactStepRefused, nullptr, E::RemoveUserFailed},
    EventRow{E::RemoveContactStepRefused2, nullptr, E::RemoveUserFailed},
    EventRow{E::NickChangeRefused, nullptr, E::ChangeNickFailed},
    EventRow{E::AddContactStepRefused3, nullptr, E::AddUserFailed},
    EventRow{E::UserFound, "__EVENT_USER_FOUND__", {}},
    EventRow{E::AddUserFailed, nullptr, E::AddUserFailed},
    EventRow{E::RemoveUserFailed, nullptr, E::RemoveUserFailed},
    EventRow{E::ChangeNickFailed, nullptr, E::ChangeNickFailed},
    EventRow{E::SendMessageFailed, nullptr, E::SendMessageFailed},
    EventRow{E::AddContactReplyFailed, nullptr, E::AddUserFailed},
};

// Linear search over the rows in table order; the first row with a matching event wins, so a
// duplicate row further down would never be read.
const EventRow* rowOf(TrelinkEvent event) {
    for (const EventRow& row : kEvents) {
        if (row.event == event)
            return &row;
    }
    // Reached for any event that has no row, including None and out-of-range values cast to
    // TrelinkEvent.
    return nullptr;
}

} // namespace

// Null both for an unlisted event and for a listed failure row, so null alone does not tell which.
const char* trelinkEventName(TrelinkEvent event) {
    const EventRow* row = rowOf(event);
    return row ? row->name : nullptr;
}

// nullopt both for an unlisted event and for a row that has a log name.
std::optional<TrelinkEvent> trelinkReportedFailure(TrelinkEvent event) {
    const EventRow* row = rowOf(event);
    return row ? row->reportedAs : std::nullopt;
}
