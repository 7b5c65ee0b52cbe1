/*
 * Keeps direct senders unique by getKey: add first deletes any listed sender of the same key, then
 * appends the new one. The constructor loads the packet-check table once, and every sender made
 * here holds its address, so senders_, declared after table_, is destroyed before it.
 */
#include "AIMDirectSenderList.h"

#include "AIMDirectSender.h"
#include "EventSink.h"

#include <algorithm>

// The int argument is unused. A failed load is only logged; senders are still created with the
// table's address.
CAIMDirectSenderList::CAIMDirectSenderList(const CTransportSettings& settings, IEventSink& manager, int)
    : settings_(settings), manager_(manager) {
    std::string error;
    if (!table_.loadFromSetting(error)) {
        manager_.PrintLog(
            std::string("CAIMDirectSenderList: no packet-check table, direct file sending off: ") + error);
    }
}

CAIMDirectSenderList::~CAIMDirectSenderList() = default;

CAIMDirectSender& CAIMDirectSenderList::createSender(const CFileTransferElement& element) {
    auto sender = std::make_unique<CAIMDirectSender>(manager_, settings_, element, &table_);
    CAIMDirectSender& made = *sender;
    add(std::move(sender));
    return made;
}

void CAIMDirectSenderList::add(std::unique_ptr<CAIMDirectSender> sender) {
    removeKey(sender->getKey());
    senders_.push_back(std::move(sender));
}

CAIMDirectSender* CAIMDirectSenderList::find(const std::string& key) const {
    for (const auto& s : senders_) {
        if (s->getKey() == key) {
            return s.get();
        }
    }
    return nullptr;
}

void CAIMDirectSenderList::remove(const CAIMDirectSender& sender) {
    removeKey(sender.getKey());
}

void CAIMDirectSenderList::removeKey(const std::string& key) {
    std::erase_if(senders_, [&](const auto& s) { return s->getKey() == key; });
}
