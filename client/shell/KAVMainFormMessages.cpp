// The main window's handlers of the quick-message composition events and of the video frames
// that composers show.
#include "KAVMainForm.h"

#include "ComposeMessageForm.h"
#include "KAVIOWinMan.h"

void TfrmKAV2Main::ZapStoppedHandler(int CompId) {
    if (TfrmComposeMessage* composer = KAVIOWinMan::FindComposer(CompId))
        composer->RecordingStopped();
}

void TfrmKAV2Main::MessageSendStatusHandler(int CompId, int Code) {
    if (TfrmComposeMessage* composer = KAVIOWinMan::FindComposer(CompId))
        composer->SendResult(Code);
}

void TfrmKAV2Main::MessageSendProgressHandler(int CompId, int Percent, const std::string& Text) {
    if (TfrmComposeMessage* composer = KAVIOWinMan::FindComposer(CompId))
        composer->SendProgress(Text, Percent);
}

void TfrmKAV2Main::PreviewFrameHandler(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel) {
    // The first-run wizard and the self view draw frames once they have their pictures.
    if (FirstRunActive || SelfTimerActive <= 0)
        return;
    // A composer may close while it shows a frame; the list is walked on a copy.
    const std::vector<QPointer<TfrmComposeMessage>> composers = FComposers;
    for (const QPointer<TfrmComposeMessage>& composer : composers)
        if (composer && composer->SelfTimerRunning())
            composer->ShowFrame(UIId, Pixels, Width, Height, BytesPerPixel);
}

void TfrmKAV2Main::VideoFrameHandler(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel) {
    // The message center's playback comes first once it exists.
    for (const QPointer<TfrmComposeMessage>& composer : FComposers)
        if (composer && composer->UIId == UIId) {
            composer->ShowFrame(UIId, Pixels, Width, Height, BytesPerPixel);
            return;
        }
}
