// The main window's profile viewers, filled from other users' profiles as the user manager
// delivers them.
#include "KAVMainForm.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "KAVIOWinMan.h"
#include "ProfileGetForm.h"

// Bytes are decoded with any format QImage recognises, and the label's pixmap is replaced only on
// success. A null label or undecodable bytes return false and leave the label untouched.
bool TfrmKAV2Main::LoadPicture(QLabel* Image, const std::string& Bytes) {
    QImage picture;
    if (!Image ||
        !picture.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size())))
        return false;
    Image->setPixmap(QPixmap::fromImage(picture));
    return true;
}

void TfrmKAV2Main::ShowProfileInViewers(bool Blocked, const std::optional<std::string>& Picture, bool Success,
                                        const std::string& Reason, const std::string& PictureFile,
                                        const std::string& Rating, const std::string& ProfileText,
                                        const std::string& Text3, const std::string& UserID) {
    // Every open viewer whose FUid matches gets this profile, so two viewers on one user both
    // fill. A failed or blocked profile shows only a caption and no picture, and each matching
    // viewer is raised and activated.
    for (TfrmProfileGet* viewer : KAVIOWinMan::ProfileViewers()) {
        if (viewer->FUid != UserID)
            continue;
        if (Success && !Blocked) {
            const bool pictureShown = Picture && LoadPicture(viewer->imgCapture, *Picture);
            viewer->lblProfile->setText("No Picture Available");
            viewer->ShowPictureOrNote(pictureShown);
            viewer->ShowProfile(Success, Reason, PictureFile, Rating, ProfileText, Text3, UserID);
        } else {
            viewer->lblProfile->setText(Success ? "Adult Profile" : "No Profile Available!");
            viewer->ShowPictureOrNote(false);
        }
        viewer->raise();
        viewer->activateWindow();
    }
}
