#pragma once
// The direct file senders of one OSCAR transport, at most one per peer and file name: adding a
// sender replaces the listed one of the same key. Finished senders stay listed until replaced or
// until the list goes. The list holds the packet-check table its senders use.
#include "FileTransferElement.h"
#include "PeerCheckTable.h"
#include "TransportSettings.h"

#include <memory>
#include <string>
#include <vector>

class CAIMDirectSender;
class IEventSink;

class CAIMDirectSenderList {
public:
    // Loads the packet-check table the host names; without it every send fails (logged once here).
    CAIMDirectSenderList(const CTransportSettings& settings, IEventSink& manager, int value = 0);
    ~CAIMDirectSenderList();
    CAIMDirectSenderList(const CAIMDirectSenderList&) = delete;
    CAIMDirectSenderList& operator=(const CAIMDirectSenderList&) = delete;

    // A new sender of a copy of the element, listed; not started.
    CAIMDirectSender& createSender(const CFileTransferElement& element);
    void add(std::unique_ptr<CAIMDirectSender> sender);
    CAIMDirectSender* find(const std::string& key) const;
    // Deletes every listed sender with the key of the given one.
    void remove(const CAIMDirectSender& sender);
    int count() const { return static_cast<int>(senders_.size()); }

    CPeerCheckTable& checkTable() { return table_; }

private:
    void removeKey(const std::string& key);

    const CTransportSettings& settings_;
    IEventSink& manager_;
    CPeerCheckTable table_;
    std::vector<std::unique_ptr<CAIMDirectSender>> senders_;
};
