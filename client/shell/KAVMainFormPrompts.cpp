// The main window's side of the incoming-call and quick-message prompts: the engine's offers
// open them (or are refused in panic mode), their answers go back to the managers, and the
// profiles they asked for fill them.
#include "KAVMainForm.h"

#include <optional>

#include "AcceptCallForm.h"
#include "AcceptZapForm.h"
#include "AppFolderFile.h"
#include "DirectoryForm.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "UserId.h"
#include "kavioCallMan.h"
#include "kavioUserMan.h"

namespace {

// The rating of a profile for adults.
constexpr const char* AdultRatingCode = "a";

} // namespace

void TfrmKAV2Main::AnswerCall(int ChanId, int Answer) {
    TKAV2CallMan* calls = ConMan ? ConMan->CallMan.get() : nullptr;
    if (!calls)
        return;
    switch (Answer) {
    case CallReject:
        calls->RejectCall(ChanId, false);
        break;
    case CallAccept:
        calls->AcceptCall(ChanId);
        break;
    case CallRejectIgnore:
        calls->RejectCall(ChanId, true);
        break;
    default:
        break;
    }
}

void TfrmKAV2Main::AnswerZap(int OfferId, int Answer) {
    if (ConMan)
        ConMan->AnswerZap(OfferId, Answer);
}

void TfrmKAV2Main::CallAppearanceHandler(const std::string& Name, const std::string& Location, int ChanId,
                                         const std::string& UID) {
    if (PanicMode != 0)
        AnswerCall(ChanId, CallReject);
    else
        KAVIOWinMan::ShowAcceptCall(Name, Location, ChanId, UID);
}

void TfrmKAV2Main::CallAppearanceDeathHandler(int ChanId) {
    KAVIOWinMan::CancelAcceptCall(ChanId);
}

void TfrmKAV2Main::ZapAppearedHandler(int OfferId, const std::string& Name, int Size,
                                      const std::string& UID) {
    PlaySoundEvent("QMAppeared");
    if (UID == AdministratorUid)
        AnswerZap(OfferId, ZapAlwaysAccept);
    else if (PanicMode != 0)
        AnswerZap(OfferId, ZapDecline);
    else
        KAVIOWinMan::ShowAcceptZap(OfferId, Name, Size, UID);
}

void TfrmKAV2Main::ProfileHandler(bool Success, const std::string& Reason, const std::string& PictureFile,
                                  const std::string& Rating, const std::string& ProfileText,
                                  const std::string& Text3, const std::string& UserID) {
    bool blocked = Settings && !Settings->AdultRating && Rating == AdultRatingCode;
    // The administrator sees every profile; the mini profile's caption tells an adult one.
    if (FDirectory && UserMan && UserMan->GetMyUid() == AdministratorUid) {
        FDirectory->ShowMiniProfileBlocked(blocked);
        blocked = false;
    }
    // The picture is read only from a regular file of the client folder itself, never through
    // a link or from a path the engine names elsewhere.
    const std::string folder = Settings ? Settings->AppFolder : std::string();
    const std::optional<std::string> picture =
        PictureFile.empty() || folder.empty() ? std::nullopt : AppFolderFile::BaseNameIn(PictureFile, folder);
    const std::optional<std::string> bytes =
        Success && !blocked && picture ? AppFolderFile::Read(folder, *picture) : std::nullopt;
    for (TKAVPromptForm* prompt : KAVIOWinMan::OpenPrompts()) {
        if (prompt->ProfileUID() != UserID)
            continue;
        if (!Success) {
            prompt->SetProfileText(TKAVPromptForm::NoProfileText);
        } else if (blocked) {
            prompt->SetProfileText("Adult Profile");
        } else {
            if (bytes)
                prompt->SetPicture(*bytes);
            prompt->SetProfileText("No Picture Available");
        }
    }
    if (FDirectory)
        FDirectory->MiniProfileArrived(blocked, bytes, Success, ProfileText, UserID);
    ShowProfileInViewers(blocked, bytes, Success, Reason, PictureFile, Rating, ProfileText, Text3, UserID);
    if (picture)
        AppFolderFile::Delete(folder, *picture);
}
