// The directory's mini profile pane: a few fields and the picture of the selected user's or
// pal's profile, asked for on selection and filled by the main window's profile handler.
#include "DirectoryForm.h"
#include "DirectoryRow.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>

#include "EventHook.h"
#include "KAVIOWinMan.h"
#include "KAVMainForm.h"
#include "ListView.h"
#include "RollPanel.h"
#include "kavioProfileText.h"
#include "kavioUidMatch.h"
#include "kavioUserMan.h"

namespace {

// User rows of these images and above carry a profile.
constexpr int FirstProfileImage = 6;
// ShowMiniProfileBlocked(false) puts this caption back.
const char* const MiniProfileCaption = "Mini Profile";

// A label for text from a peer: never read as markup.
QLabel* PeerLabel(QWidget* Parent, const char* Name) {
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setTextFormat(Qt::PlainText);
    // Long texts are cut by the pane rather than widening it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(11);
    return label;
}

} // namespace

// The picture fills column 0 over five rows, with lblMini laid on the same cell. The five field
// names sit in column 1, and their values sit in column 2, which takes all the spare width.
QWidget* TfrmDirectory::BuildMiniProfilePane() {
    pnlMiniProfile = new vcl::RollPanel(MiniProfileCaption, this);
    pnlMiniProfile->setObjectName("pnlMiniProfile");
    QWidget* content = pnlMiniProfile->content();
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);

    // The label shows through until a picture comes; clicks go to the picture below it.
    imgCapture = new QLabel(content);
    imgCapture->setObjectName("imgCapture");
    imgCapture->setToolTip("Click here to Show Full Profile Window");
    imgCapture->setFixedSize(80, 60);
    imgCapture->setScaledContents(true);
    imgCapture->setCursor(Qt::PointingHandCursor);
    lblMini = new QLabel("Profile", content);
    lblMini->setObjectName("lblMini");
    lblMini->setAlignment(Qt::AlignCenter);
    // The placeholder has the picture's size and sits in the same cell, so it covers the empty
    // picture exactly.
    lblMini->setFixedSize(imgCapture->size());
    lblMini->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid->addWidget(imgCapture, 0, 0, 5, 1, Qt::AlignTop);
    grid->addWidget(lblMini, 0, 0, 5, 1, Qt::AlignTop);
    // A click opens the full profile window only while a uid is set, that is, after a selection
    // has asked for a profile. The hook returns false for every event.
    TEventHook::Install(imgCapture, [this](QEvent* Event) {
        if (Event->type() == QEvent::MouseButtonRelease && !FMiniProfileUid.empty())
            KAVIOWinMan::ShowProfile(FMiniProfileUid);
        return false;
    });

    // rows and names are matched by index and both hold five entries, so the loop bound, the order
    // and the grid rows must all change together.
    const std::pair<const char*, QLabel**> rows[] = {{"Nickname:", &lblNickName},
                                                     {"Location:", &lblLocation},
                                                     {"Comment:", &lblComment},
                                                     {"Gender:", &lblGender},
                                                     {"Age:", &lblAge}};
    const char* const names[] = {"lblNickName", "lblLocation", "lblComment", "lblGender", "lblAge"};
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(rows[i].first, content), i, 1);
        *rows[i].second = PeerLabel(content, names[i]);
        grid->addWidget(*rows[i].second, i, 2);
    }
    grid->setColumnStretch(2, 1);
    return pnlMiniProfile;
}

void TfrmDirectory::EnableProfileCommands(bool Enabled) {
    if (btnProfile)
        btnProfile->setEnabled(Enabled);
    if (actUserProfile)
        actUserProfile->setEnabled(Enabled);
}

// The user list is found by its object name. With no current or selected row, the profile commands
// are turned off and the pane keeps what it shows.
void TfrmDirectory::ShowMiniProfile() {
    auto* users = findChild<vcl::ListView*>("lvUsers");
    QTreeWidgetItem* row = users ? users->currentItem() : nullptr;
    if (!row || !row->isSelected()) {
        EnableProfileCommands(false);
        return;
    }
    // The user list's row keeps its directory record as its data.
    ShowMiniProfileFor(vcl::ListView::ImageIndex(row), vcl::ListView::Data(row).value<TDirectoryRow>().UID);
}

void TfrmDirectory::ShowMiniProfileFor(int Image, const std::string& UID) {
    // While the pane is hidden no profile is asked for. The button follows the image, and the menu
    // item is enabled whatever the image is.
    if (pnlMiniProfile->isHidden()) {
        if (Image >= FirstProfileImage)
            btnProfile->setEnabled(true);
        actUserProfile->setEnabled(true);
        return;
    }
    ClearMiniProfile();
    // For example, image 5 shows "No Profile" and turns the commands off, while image 6 shows
    // "Retrieving..." and asks for the profile.
    if (Image < FirstProfileImage) {
        lblMini->setText("No Profile");
        EnableProfileCommands(false);
        return;
    }
    lblMini->setText("Retrieving...");
    FMiniProfileUid = UID;
    if (UserMan)
        UserMan->GetProfile(UID);
    EnableProfileCommands(true);
}

// Clearing FMiniProfileUid makes MiniProfileArrived ignore answers to earlier requests that arrive
// late.
void TfrmDirectory::ClearMiniProfile() {
    for (QLabel* label : {lblNickName, lblLocation, lblComment, lblGender, lblAge})
        label->clear();
    FMiniProfileUid.clear();
    imgCapture->clear();
    lblMini->show();
}

void TfrmDirectory::ToggleMiniProfile() {
    // Shows the pane if it was hidden and hides it otherwise.
    pnlMiniProfile->setVisible(pnlMiniProfile->isHidden());
    if (pnlMiniProfile->isHidden())
        return;
    // A pane shown with no uid is filled from the user list's selection.
    if (FMiniProfileUid.empty())
        ShowMiniProfile();
    if (pnlMiniProfile->Rolled())
        pnlMiniProfile->Unroll();
}

// Answers for any uid other than the current one are dropped, and uids are compared with
// SameUidText. Fields were cleared when the request went out, so fields missing from the profile
// stay empty.
void TfrmDirectory::MiniProfileArrived(bool Blocked, const std::optional<std::string>& Picture, bool Success,
                                       const std::string& ProfileText, const std::string& UserID) {
    if (FMiniProfileUid.empty() || !SameUidText(FMiniProfileUid, UserID))
        return;
    if (Blocked) {
        lblNickName->setText("Adult Profile - blocked");
        lblMini->setText("Blocked");
        return;
    }
    lblMini->setText("No Picture");
    if (!Success) {
        lblNickName->setText("No Profile Available!");
        return;
    }
    // lblMini is hidden only once a picture has actually loaded. Otherwise it keeps showing "No
    // Picture".
    if (Picture && TfrmKAV2Main::LoadPicture(imgCapture, *Picture))
        lblMini->hide();
    const TkavioProfileText profile = TkavioProfileText::Read(ProfileText);
    const std::pair<TProfileField, QLabel*> fields[] = {{TProfileField::NickName, lblNickName},
                                                        {TProfileField::Location, lblLocation},
                                                        {TProfileField::Comment, lblComment},
                                                        {TProfileField::Gender, lblGender},
                                                        {TProfileField::Age, lblAge}};
    for (const auto& [field, label] : fields)
        if (const auto& value = profile.Value(field))
            label->setText(QString::fromStdString(*value));
}

// Only the caption changes. The fields are set by MiniProfileArrived.
void TfrmDirectory::ShowMiniProfileBlocked(bool Blocked) {
    pnlMiniProfile->setCaption(Blocked ? "Mini Profile - Blocked" : MiniProfileCaption);
}
