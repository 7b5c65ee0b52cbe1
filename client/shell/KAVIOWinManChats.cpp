/*
 * Opens and tracks private chat windows. Each chat is made with CreateForm and listed in the main
 * window's FPrivateChats, whose QPointer entries turn null once a window is deleted. Lookups skip
 * null and released entries. Removal takes a chat off the list before releasing it. Ending all
 * chats goes through the call manager by ui id and leaves the list to shrink as the ends are
 * reported.
 */
#include "KAVIOWinMan.h"

#include "KAVIOConMan.h"
#include "KAVMainForm.h"
#include "PrivChatForm.h"
#include "kavioCallMan.h"

#include <algorithm>
#include <vector>

namespace KAVIOWinMan {

// Without a main window the chat still opens but is not listed, so FindPrivateChat and
// RemovePrivateChat never see it.
TfrmPrivChat* ShowPrivateChat(int UIId, int ChanId, const std::string& Name) {
    auto* chat = CreateForm<TfrmPrivChat>();
    chat->UIId = UIId;
    chat->SetPeerName(Name);
    chat->ChannelId = ChanId;
    chat->show();
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->FPrivateChats.emplace_back(chat);
    return chat;
}

// A released chat still listed is skipped, so each channel resolves to a live chat or to null.
TfrmPrivChat* FindPrivateChat(int ChanId) {
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        for (const QPointer<TfrmPrivChat>& chat : main->FPrivateChats)
            if (chat && !chat->Released() && chat->ChannelId == ChanId)
                return chat;
    return nullptr;
}

bool RemovePrivateChat(int ChanId) {
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    if (!main)
        return false;
    std::vector<QPointer<TfrmPrivChat>>& chats = main->FPrivateChats;
    // Deleted windows are pruned first, so the search below can dereference every entry.
    std::erase_if(chats, [](const QPointer<TfrmPrivChat>& chat) { return !chat; });
    const auto it = std::find_if(chats.begin(), chats.end(), [ChanId](const QPointer<TfrmPrivChat>& chat) {
        return chat->ChannelId == ChanId && !chat->Released();
    });
    if (it == chats.end())
        return false;
    TfrmPrivChat* chat = *it;
    // The entry leaves the list before Release, so nothing finds the chat while it is going.
    chats.erase(it);
    chat->Release();
    return true;
}

void EndAllPrivateChats() {
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    if (!main || !CallMan)
        return;
    // Ending a call may take its window off the list on the way.
    std::vector<int> uiIds;
    // Chats already deleted are skipped; the ids are copied so the loop below does not walk a list
    // that may change under it.
    for (const QPointer<TfrmPrivChat>& chat : main->FPrivateChats)
        if (chat)
            uiIds.push_back(chat->UIId);
    for (int uiId : uiIds)
        if (CallMan)
            CallMan->DestroyByUIId(uiId);
}

} // namespace KAVIOWinMan
