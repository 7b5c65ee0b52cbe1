// The main window's handling of other users' profiles as the user manager delivers them.
#include "KAVMainForm.h"

#include <QLabel>
#include <QPixmap>

#include "KAV2Settings.h"
#include "KAVIOWinMan.h"
#include "KWFiles.h"
#include "ProfileGetForm.h"

namespace {

constexpr const char* AdultRatingLetter = "a";

std::string ClientFolder() {
    return Settings ? Settings->AppFolder : KWFiles::AppFolder();
}

} // namespace

bool TfrmKAV2Main::LoadPicture(QLabel* Image, const std::string& PictureFile) {
    // The engine names the file; only a plain file of the client folder is read.
    if (!Image || !KWFiles::IsPlainFileIn(PictureFile, ClientFolder()))
        return false;
    QPixmap picture;
    if (!picture.load(QString::fromStdString(PictureFile)))
        return false;
    Image->setPixmap(picture);
    return true;
}

void TfrmKAV2Main::ProfileHandler(bool Success, const std::string& Reason, const std::string& PictureFile,
                                  const std::string& Rating, const std::string& ProfileText,
                                  const std::string& Text3, const std::string& UserID) {
    const bool Blocked = Settings && !Settings->AdultRating && Rating == AdultRatingLetter;
    ShowProfileInViewers(Blocked, Success, Reason, PictureFile, Rating, ProfileText, Text3, UserID);
    // The picture was written for this event alone.
    if (KWFiles::IsPlainFileIn(PictureFile, ClientFolder()))
        KWFiles::DeleteFileQuiet(PictureFile);
}

void TfrmKAV2Main::ShowProfileInViewers(bool Blocked, bool Success, const std::string& Reason,
                                        const std::string& PictureFile, const std::string& Rating,
                                        const std::string& ProfileText, const std::string& Text3,
                                        const std::string& UserID) {
    for (TfrmProfileGet* viewer : KAVIOWinMan::ProfileViewers()) {
        if (viewer->FUid != UserID)
            continue;
        if (Success && !Blocked) {
            LoadPicture(viewer->imgCapture, PictureFile);
            viewer->lblProfile->setText("No Picture Available");
            viewer->ShowProfile(Success, Reason, PictureFile, Rating, ProfileText, Text3, UserID);
        } else
            viewer->lblProfile->setText(Success ? "Adult Profile" : "No Profile Available!");
        viewer->raise();
        viewer->activateWindow();
    }
}
