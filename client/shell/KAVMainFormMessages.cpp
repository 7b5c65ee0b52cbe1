// The main window's handlers of the quick-message composition events.
#include "KAVMainForm.h"

#include "ComposeMessageForm.h"
#include "KAVIOWinMan.h"

// Each handler finds the composer by the engine's composition id; when FindComposer returns null
// the event is dropped.
void TfrmKAV2Main::ZapStoppedHandler(int CompId) {
    if (TfrmComposeMessage* composer = KAVIOWinMan::FindComposer(CompId))
        composer->RecordingStopped();
}

void TfrmKAV2Main::MessageSendStatusHandler(int CompId, int Code) {
    if (TfrmComposeMessage* composer = KAVIOWinMan::FindComposer(CompId))
        composer->SendResult(Code);
}

// The composer takes the text before the percentage, the reverse of the engine's order here.
void TfrmKAV2Main::MessageSendProgressHandler(int CompId, int Percent, const std::string& Text) {
    if (TfrmComposeMessage* composer = KAVIOWinMan::FindComposer(CompId))
        composer->SendProgress(Text, Percent);
}
