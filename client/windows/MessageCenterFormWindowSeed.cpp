// Until the window half lands: the few window helpers the viewer calls, as the window defines
// them. Delete this file when MessageCenterForm.cpp defines them.
#include "MessageCenterForm.h"

#include "KAVIOConMan.h"
#include "ListView.h"
#include "kavioInbox.h"

namespace {

// Reports which user or message row the message centre viewer has picked, and keeps a message
// row's image and its inbox entry's read state in step. firstSelected gives the first selected
// row, or null when the list is null or nothing is selected. IsUnreadView chooses between the
// unread list and a user's messages. GetSelectedUid and GetSelectedMessageId read the text stored
// in a row's data. UpdateRefuseBox and UpdateCommands do nothing here.
QTreeWidgetItem* firstSelected(const vcl::ListView* list) {
    if (!list)
        return nullptr;
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

} // namespace

// With a selected user row, the unread view is the row showing the unread image; with no selection
// it is the remembered user index 0, so no selection and FLastUserIndex 0 gives true.
bool TfrmMessageCenter::IsUnreadView() const {
    if (QTreeWidgetItem* row = firstSelected(lvUsers))
        return vcl::ListView::ImageIndex(row) == UserImageUnread;
    return FLastUserIndex == 0;
}

std::string TfrmMessageCenter::GetSelectedUid() const {
    // In the unread view the sender comes from the connection manager by the selected message id;
    // without ConMan the result is empty.
    if (IsUnreadView())
        return ConMan ? ConMan->GetMessageSenderUid(GetSelectedMessageId()) : std::string();
    QTreeWidgetItem* row = firstSelected(lvUsers);
    // With no selected user, the row at FLastUserIndex is used instead; an index past the end gets
    // no row from topLevelItem, and so an empty id.
    if (!row && lvUsers)
        row = lvUsers->topLevelItem(FLastUserIndex);
    return row ? vcl::ListView::Data(row).toString().toStdString() : std::string();
}

std::string TfrmMessageCenter::GetSelectedMessageId() const {
    // The unread list is read only while it exists and is not hidden; otherwise the message list
    // is read.
    const vcl::ListView* list = lvUnread && !lvUnread->isHidden() ? lvUnread : lvMsg;
    QTreeWidgetItem* row = firstSelected(list);
    return row ? vcl::ListView::Data(row).toString().toStdString() : std::string();
}

void TfrmMessageCenter::SetRowState(QTreeWidgetItem* Row, const std::string& MessageId, int State) {
    TkavioMessageItem* entry =
        ConMan && ConMan->Inbox ? ConMan->Inbox->Messages.FindByID(MessageId) : nullptr;
    // Row must not be null, and its tree widget must be a vcl::ListView for this cast.
    auto* list = static_cast<vcl::ListView*>(Row->treeWidget());
    // An id not in the inbox only gets the new-row image. State -1 shows the stored read state
    // unchanged; any other State is both shown and stored on the entry.
    if (!entry)
        list->SetImageIndex(Row, RowNew);
    else if (State == -1)
        list->SetImageIndex(Row, entry->ReadState);
    else {
        list->SetImageIndex(Row, State);
        entry->SetReadState(State);
    }
}

void TfrmMessageCenter::UpdateRefuseBox() {}
void TfrmMessageCenter::UpdateCommands() {}
