// The main window's part in what the client folder refused to take: the client's own files
// written again at their pace, and the question before the program quits with writes waiting.
#include "KAVMainForm.h"

#include <QTimer>

#include "DialogService.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOglobal.h"
#include "UnsavedFiles.h"
#include "WriteRefusal.h"
#include "kavioInbox.h"

void TfrmKAV2Main::RetryUnsaved() {
    if (FClosing)
        return;
    // The files kept with their bytes, then the index, which its inbox holds whole.
    UnsavedFiles::Retry();
    if (ConMan && ConMan->Inbox && UnsavedFiles::IsUnsaved(ConMan->Inbox->InboxFile))
        SaveInbox();
    // The engine tries its own at the same pace; the outage ends once neither side waits.
    if (!UnsavedFiles::Any() && (!ConMan || ConMan->UnsavedWriteFiles() == 0)) {
        timerUnsavedRetry->stop();
        notSavedTold_ = false;
    }
}

bool TfrmKAV2Main::ConfirmUnsavedForExit() {
    if (quitWithoutAsking_)
        return true;
    // The question names what waits: no box of its own meanwhile.
    struct Asking {
        bool& flag;
        explicit Asking(bool& f) : flag(f) { flag = true; }
        ~Asking() { flag = false; }
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;
    } asking(askingUnsaved_);
    // One more try of everything that waits, of the settings the exit writes (which finds a folder
    // that filled up since the last write) and of the index's change not saved yet.
    if (Settings && Settings->WriteOnFree)
        Settings->Save();
    if (timerInboxSave->isActive()) {
        timerInboxSave->stop();
        SaveInbox();
    }
    RetryUnsaved();
    std::vector<std::string> items;
    for (const UnsavedFiles::Waiting& waiting : UnsavedFiles::List())
        items.push_back(UnsavedFiles::Item(waiting));
    if (ConMan)
        for (const TUnsavedWrite& kind : ConMan->UnsavedWrites(true))
            items.push_back(WriteRefusal::Item(
                kind.Files > 1 ? kind.What + " (" + std::to_string(kind.Files) + " files)" : kind.What,
                kind.Folder, kind.Error));
    if (items.empty())
        return true;
    std::string text = "KAVIO could not save these yet:\n";
    for (const std::string& item : items)
        text += "\n- " + item;
    text += "\n\nQuit anyway? What was not saved is then lost.\n\nChoose No to keep KAVIO running: it "
            "goes on trying, and saves them once the folder can be written again.";
    const int answer = KAVIOglobal::SkinMessageBox("", text, vcl::mbYes | vcl::mbNo, KAVIOglobal::mtWarning);
    // The session may have ended during the question, which closed the program meanwhile.
    if (FClosing || answer == vcl::mrYes)
        return true;
    if (!timerUnsavedRetry->isActive())
        timerUnsavedRetry->start();
    return false;
}
