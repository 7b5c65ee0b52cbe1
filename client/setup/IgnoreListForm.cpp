/*
 * Lists the users the engine ignores, by name and user id, and takes selected ones off that list.
 * Refresh empties the rows and asks the user manager to list the ignored users; the rows come back
 * through AddUser. Unignore tells the user manager and the main window about each selected row,
 * then deletes the row. On first show the window is placed and the list read once. Close requests
 * go to the main window, and the position is saved on destruction only if the window was ever
 * placed.
 */
#include "IgnoreListForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "FormControls.h"
#include "KAVIOConMan.h"
#include "KAVMainForm.h"
#include "KWFormUtils.h"
#include "ListView.h"
#include "kavioUserMan.h"

namespace {

const char* const HelpTopic = "HCI_IGNORELIST";
constexpr int NameColumnWidth = 150;
// The second column added in the constructor ("User ID"); Unignore reads the id from it.
constexpr int UidColumn = 1;

// Null without a main window or connection manager, and callers then skip the engine work.
TKAV2UserMan* userManager() {
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    return main && main->ConMan ? main->ConMan->UserMan.get() : nullptr;
}

} // namespace

// A top-level window kept above others. Unignore starts disabled and is enabled by a selection.
TfrmIgnoreList::TfrmIgnoreList(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("frmIgnoreList");
    setWindowTitle("Ignore List");

    lvUsers = new vcl::ListView(this);
    lvUsers->setObjectName("lvUsers");
    lvUsers->AddColumn("Name", NameColumnWidth);
    lvUsers->AddColumn("User ID");
    lvUsers->SetMultiSelect(true);
    lvUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnUnignore = FormControls::Button(this, "btnUnignore", "&Unignore", "Stop Ignoring the Selected Users");
    btnRefresh = FormControls::Button(this, "btnRefresh", "&Refresh", "Read the Ignore List Again");
    btnClose = FormControls::Button(this, "btnClose", "Close", "Close this Window");
    btnHelp = FormControls::HelpButton(this, "Open Help for this window", HelpTopic);
    btnUnignore->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnUnignore);
    buttons->addWidget(btnRefresh);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Currently Ignored Users:", this));
    layout->addWidget(lvUsers, 1);
    layout->addLayout(buttons);
    resize(400, 300);

    connect(lvUsers, &QTreeWidget::itemSelectionChanged, this, &TfrmIgnoreList::lvUsersSelectItem);
    connect(btnUnignore, &QPushButton::clicked, this, &TfrmIgnoreList::btnUnignoreClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmIgnoreList::Refresh);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    FormControls::FollowSkin(this, [this] { FormControls::FitBeyond(this, btnHelp); });
}

// placed_ is set only on first show, so a window never shown does not overwrite the saved
// position.
TfrmIgnoreList::~TfrmIgnoreList() {
    if (placed_)
        KWFormUtils::SaveFormPosition(this);
}

void TfrmIgnoreList::AddUser(const std::string& Name, const std::string& UID) {
    lvUsers->AddItem({QString::fromStdString(Name), QString::fromStdString(UID)});
}

// Unignore is disabled because clearing the rows drops the selection. With no user manager the
// list simply stays empty.
void TfrmIgnoreList::Refresh() {
    btnUnignore->setEnabled(false);
    lvUsers->clear();
    if (TKAV2UserMan* users = userManager())
        users->ListIgnored();
}

void TfrmIgnoreList::lvUsersSelectItem() {
    btnUnignore->setEnabled(!lvUsers->selectedItems().isEmpty());
}

// The walk goes from the last row up, because deleting an item shifts the rows below it, and going
// upward keeps the unvisited indices valid. The uid is copied out before the item is deleted.
void TfrmIgnoreList::btnUnignoreClick() {
    btnUnignore->setEnabled(false);
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    TKAV2UserMan* users = userManager();
    for (int row = lvUsers->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* item = lvUsers->topLevelItem(row);
        if (!item->isSelected())
            continue;
        const std::string uid = item->text(UidColumn).toStdString();
        if (users)
            users->UnignoreUser(uid);
        delete item;
        if (main)
            main->TellMessageCenterUserIgnored(uid, false);
    }
}

// The position is restored only once; with nothing saved, the window is centered.
void TfrmIgnoreList::showEvent(QShowEvent* e) {
    if (!placed_) {
        placed_ = true;
        if (!KWFormUtils::RestoreFormPosition(this, true, false))
            KWFormUtils::CenterForm(this);
    }
    QWidget::showEvent(e);
    // The list is read when the window first comes up (some window systems never activate it).
    if (!refreshed_) {
        refreshed_ = true;
        Refresh();
    }
}

// Ignoring the event keeps Qt from closing the window itself; the main window frees it instead.
void TfrmIgnoreList::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->FreeIgnoreList();
}

// Only a bare Escape closes, through close(), so it takes the same closeEvent path.
void TfrmIgnoreList::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}
