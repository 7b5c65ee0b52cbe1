// The transport's file operations: offering a file by the route the contact allows, and the
// answers to a gateway peer's offer. Each waits for the sign-on.
#include "AIMNetwork.h"

#include "AIMDirectSender.h"
#include "AIMDirectSenderList.h"
#include "FileRoute.h"
#include "IM2IMFTServer.h"
#include "TransportManager.h"

void CAIMNetwork::sendFile(CFileTransferElement& transfer) {
    if (!bosReady() || !fileTransferServer_ || !transfer.getContact()) {
        return;
    }
    const CContactElement& peer = *transfer.getContact();
    const CContactElement* stored = manager_.findContact(peer.getContactId(), peer.getNetworkId());
    switch (chooseFileRoute(manager_.isOrbiUser(peer), stored)) {
    case FileRoute::Gateway:
        fileTransferServer_->sendFile(transfer);
        return;
    case FileRoute::None:
        message_->setNetworkId(transfer.getNetworkId());
        message_->setEventType(TrelinkEvent::FileSending);
        manager_.meEventReceived(*message_);
        return;
    case FileRoute::Direct:
        break;
    }
    CFileTransferElement direct(transfer);
    // The handshake names the peer's cookie as the peer announced it.
    direct.getContact()->setDirectCookie(stored->getDirectCookie());
    CAIMDirectSender& sender = directSenders_->createSender(direct);
    sender.setRemoteAddress(directAddressOf(*stored));
    sender.setRemotePort(stored->getDirectPort());
    sender.start();
}

void CAIMNetwork::acceptFile(CFileTransferElement& transfer) {
    if (bosReady() && fileTransferServer_) {
        fileTransferServer_->acceptFile(transfer);
    }
}

void CAIMNetwork::rejectFile(CFileTransferElement& transfer) {
    if (bosReady() && fileTransferServer_) {
        fileTransferServer_->rejectFile(transfer);
    }
}
