/*
 * Keeps one own-profile editor in FProfileEditor, and asks the user manager for the stored profile
 * only when that editor is newly made. The manager's load and save replies are routed to the
 * editor only while the pointer is set. FreeProfileEditor clears the pointer straight away, so a
 * reply arriving after the editor closed is dropped.
 */
#include "KAVMainForm.h"

#include "DialogService.h"
#include "KAVIOConMan.h"
#include "KAVIOglobal.h"
#include "ProfileSetForm.h"
#include "kavioUserMan.h"

void TfrmKAV2Main::ShowProfileEditor(QWidget* Asker) {
    // Without a connection manager, or while the directory is offline, the editor is never opened;
    // the note is parented to Asker when one is given, so it appears over the window that asked.
    if (!ConMan || ConMan->DirectoryState == dsOffline) {
        KAVIOglobal::SkinMessageBox("Note", "Please enter a server first.", vcl::mbOK,
                                    KAVIOglobal::mtInformation, Asker ? Asker : this);
        return;
    }
    // An open editor only comes forward: its profile is loaded or on its way, and the user's
    // edits stay.
    const bool opening = !FProfileEditor;
    if (opening)
        FProfileEditor = new TfrmProfileSet;
    FProfileEditor->show();
    FProfileEditor->raise();
    FProfileEditor->activateWindow();
    if (opening && ConMan->UserMan)
        ConMan->UserMan->GetMyProfile();
}

void TfrmKAV2Main::FreeProfileEditor() {
    if (!FProfileEditor)
        return;
    // Asked from the editor's own close or answer handlers: freed once they have returned.
    FProfileEditor->hide();
    // deleteLater defers the delete to the event loop, so the calling handler finishes on a live
    // object; clearing the pointer lets the next ShowProfileEditor build a fresh editor.
    FProfileEditor->deleteLater();
    FProfileEditor = nullptr;
}

void TfrmKAV2Main::WireProfileEditorEvents() {
    if (!ConMan->UserMan)
        return;
    ConMan->UserMan->OnMyProfile = [this](bool Success, const std::string& Reason,
                                          const std::string& PictureFile, const std::string& Rating,
                                          const std::string& ProfileText, const std::string& Text3,
                                          const std::string& UserID) {
        if (FProfileEditor)
            FProfileEditor->ProfileLoaded(Success, Reason, PictureFile, Rating, ProfileText, Text3, UserID);
    };
    ConMan->UserMan->OnProfileSaved = [this](bool Success, const std::string& Reason, int SaveId) {
        if (FProfileEditor)
            FProfileEditor->SaveResult(Success, Reason, SaveId);
    };
}
