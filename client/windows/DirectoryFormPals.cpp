// The directory's pal pane: the online and offline pals as the pal manager reports them, kept
// row for row with their user ids, the pal commands and pop-ups, renaming in place, restoring
// a pal's name, visibility, pal authorisation and the network bar.
#include "DirectoryForm.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "DialogService.h"
#include "DirectoryImages.h"
#include "EventHook.h"
#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "ListView.h"
#include "RollPanel.h"
#include "VclTag.h"
#include "dwyco.h"
#include "kavioPalMan.h"
#include "kavioUidMatch.h"
#include "kavioUserMan.h"

namespace {

// A rename or name restore reloads one pal list after this delay. Requests that arrive within it
// restart the single-shot timer, so they produce one reload.
constexpr int PalReloadMs = 250;
// Pal images past the three visibilities: one per external network, 1 ICQ to 4 Yahoo.
constexpr int FirstNetworkImage = 3;
// The special quick message that asks a user for pal authorisation.
constexpr int AuthorizationRequestKind = 1;
// A pal type of 0 means the pal belongs to the program's own network. Any other type is an
// external network.
constexpr int OwnNetwork = 0;

// Popup commands that go through the command table.
constexpr int cmdUserProfile = 114;
constexpr int cmdDeletePal = 106;
constexpr int cmdCallPal = 201;
constexpr int cmdMessagePal = 202;
constexpr int cmdMessageOfflinePal = 203;
constexpr int cmdRevokeAuthorization = 204;
constexpr int cmdAskAuthorization = 205;
constexpr int cmdAddExternalPal = 206;

// Each entry gives a network's visible button name, the names of its three hidden glyph holders
// (on, off, trying), its hint prefix, and its face letter and colour.
struct NetworkButtonDef {
    int network;
    const char* name;
    const char* onName;
    const char* offName;
    const char* tryingName;
    const char* hint;
    const char* letter;
    QColor colour;
};

const NetworkButtonDef NetworkButtons[] = {
    {DWYCO_EIM_ICQ, "btnEIMICQ", "btnEIMICQon", "btnEIMICQoff", "btnEIMICQtrying", "ICQ", "I",
     QColor(90, 180, 40)},
    {DWYCO_EIM_AIM, "btnEIMAIM", "btnEIMAIMon", "btnEIMAIMoff", "btnEIMAIMtrying", "AOL", "A",
     QColor(240, 200, 40)},
    {DWYCO_EIM_MSN, "btnEIMMSN", "btnEIMMSNon", "btnEIMMSNoff", "btnEIMMSNtrying", "MSN", "M",
     QColor(40, 140, 230)},
    {DWYCO_EIM_YAHOO, "btnEIMYAH", "btnEIMYahon", "btnEIMYahoff", "btnEIMYahtrying", "Yahoo", "Y",
     QColor(130, 40, 160)},
};
// The off and trying glyphs share this grey. The trying glyph adds a ring in the network's colour.
const QColor NetworkOffColour(190, 190, 190);

// The index is the pal's visibility value, 0 to 2, which is also the image index of an own-network
// pal's row.
const char* const VisibilityCaptions[] = {"Normal Visibility", "Always Visible to this Pal",
                                          "Never Visible to this Pal"};

void Inform(QWidget* Owner, const std::string& Text) {
    KAVIOglobal::SkinMessageBox("Directory", Text, vcl::mbOK, KAVIOglobal::mtInformation, Owner);
}

// Items are named "<menu name>_<Name>" like AddCommand's items, so PreparePalPopup can find them.
// These items connect to their own slots rather than to MenuCommand.
QAction* MenuItem(QMenu* Menu, const char* Name, const char* Caption) {
    QAction* action = Menu->addAction(Caption);
    action->setObjectName(QString(Menu->objectName()) + "_" + Name);
    return action;
}

} // namespace

// Builds the pal-auth check box, the network buttons, the backup button and the online and offline
// lists with their pop-ups, then sets the check box from the settings.
QWidget* TfrmDirectory::BuildPalPane(QWidget* Parent) {
    pnlPals = new vcl::RollPanel("Pals", Parent);
    pnlPals->setObjectName("pnlPals");
    pnlPals->setSideways(true);
    auto* layout = new QVBoxLayout(pnlPals->content());
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    chkPalAuth = new QCheckBox("Require Pal Auth", pnlPals->content());
    chkPalAuth->setObjectName("chkPalAuth");
    connect(chkPalAuth, &QCheckBox::clicked, this, [this] { chkPalAuthClick(); });
    layout->addWidget(chkPalAuth);

    pnlEIM = new QWidget(pnlPals->content());
    pnlEIM->setObjectName("pnlEIM");
    auto* networks = new QHBoxLayout(pnlEIM);
    networks->setContentsMargins(0, 0, 0, 0);
    networks->setSpacing(1);
    for (const NetworkButtonDef& def : NetworkButtons) {
        auto holder = [&](const char* Name, const QIcon& Glyph) {
            auto* button = new QToolButton(pnlEIM);
            button->setObjectName(Name);
            button->setIcon(Glyph);
            button->hide();
            return button;
        };
        // btnEIMOn, btnEIMOff and btnEIMTrying are indexed by the network value. ExternalIMStatus
        // copies glyphs from them.
        btnEIMOn[def.network] = holder(def.onName, DirectoryImages::Icon(def.colour, def.letter));
        btnEIMOff[def.network] = holder(def.offName, DirectoryImages::Icon(NetworkOffColour, def.letter));
        btnEIMTrying[def.network] =
            holder(def.tryingName, DirectoryImages::RingedIcon(NetworkOffColour, def.colour, def.letter));
        auto* button = new QToolButton(pnlEIM);
        button->setObjectName(def.name);
        button->setToolTip(def.hint);
        button->setAutoRaise(true);
        button->setIcon(btnEIMOff[def.network]->icon());
        // The tag carries the network, so the click handler reads it back from the button.
        vcl::setTag(button, def.network);
        connect(button, &QToolButton::clicked, this, [this, button] { EIMButtonClick(vcl::tag(button)); });
        // The wait for the next try runs down: the hint is written afresh whenever it is shown.
        TEventHook::Install(button, [this, network = def.network](QEvent* Event) {
            if (Event->type() == QEvent::ToolTip)
                ShowExternalIMHint(network);
            return false;
        });
        btnEIM[def.network] = button;
        networks->addWidget(button);
    }
    networks->addStretch(1);
    layout->addWidget(pnlEIM);

    auto* backup = FormControls::Button(pnlPals->content(), "btnBackup", "Backup Utility...");
    connect(backup, &QPushButton::clicked, this, [] {
        if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
            main->ShowBackupUtility();
    });
    btnBackup = backup;
    layout->addWidget(backup);

    auto* splitter = new QSplitter(Qt::Vertical, pnlPals->content());
    splitter->setObjectName("splPals");
    // Neither list may be pushed out of sight.
    splitter->setChildrenCollapsible(false);
    // Both lists show the same pictures: they are drawn once.
    const std::vector<QIcon> palImages = DirectoryImages::PalImages();
    // Both lists are built the same way. Only the name, the column caption and which member and
    // pop-up they go to differ.
    for (bool online : {true, false}) {
        auto* list = new vcl::ListView(splitter);
        list->setObjectName(online ? "lvPalsOnline" : "lvPalsOffline");
        list->AddColumn(online ? "Online Pals" : "Offline Pals");
        list->SetSmallImages(palImages);
        // The lists never start an edit themselves. Only RenamePal opens an editor.
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        (online ? lvPalsOnline : lvPalsOffline) = list;
        list->OnSelectItem = [this, online](QTreeWidgetItem* Row, bool Selected) {
            PalSelected(online, Row, Selected);
        };
        // itemChanged also fires on image changes, and PalEdited filters those out.
        palConnections_.Add(
            connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Row) { PalEdited(Row); }));
        QMenu* popup = BuildPalPopup(online);
        // The pop-up's items are shown, hidden and checked just before it opens, according to the
        // current selection.
        connect(popup, &QMenu::aboutToShow, this, [this, online] { PreparePalPopup(online); });
        connect(list, &QWidget::customContextMenuRequested, this,
                [list, popup](const QPoint& At) { popup->exec(list->viewport()->mapToGlobal(At)); });
        splitter->addWidget(list);
    }
    // Only the online list opens a message on double click.
    connect(lvPalsOnline, &QTreeWidget::itemDoubleClicked, this, [this] { PalDoubleClicked(); });
    layout->addWidget(splitter, 1);

    timerPalReload = new QTimer(this);
    timerPalReload->setObjectName("timerPalReload");
    timerPalReload->setSingleShot(true);
    timerPalReload->setInterval(PalReloadMs);
    connect(timerPalReload, &QTimer::timeout, this, &TfrmDirectory::timerPalReloadTimer);

    // The check box is set from the settings through SetRequiresPalAuth, so this does not write
    // the settings back.
    SetRequiresPalAuth(Settings && Settings->RequiresPalAuth);
    return pnlPals;
}

void TfrmDirectory::ShowExternalIMHint(int Network) {
    if (!ConMan)
        return;
    // A network that is not in NetworkButtons, or that has no button, keeps its old hint.
    for (const NetworkButtonDef& def : NetworkButtons)
        if (def.network == Network && btnEIM[Network])
            btnEIM[Network]->setToolTip(
                QString::fromStdString(std::string(def.hint) + ": " + ConMan->ExternalIMActivity(Network)));
}

// Items added through command go to MenuCommand. The visibility, rename and restore items call
// their own methods. Every item and the first three separators are named so PreparePalPopup can
// find them.
QMenu* TfrmDirectory::BuildPalPopup(bool Online) {
    auto* menu = new QMenu(this);
    menu->setObjectName(Online ? "spumPalsOn" : "spumPalsOff");
    (Online ? spumPalsOn : spumPalsOff) = menu;
    auto command = [this, menu](const char* Name, const char* Caption, int Tag) {
        return AddCommand(menu, menu->objectName() + "_" + Name, Caption, Tag);
    };
    if (Online) {
        command("Call", "Call", cmdCallPal);
        command("SendMessage", "Send Message...", cmdMessagePal);
    } else {
        command("SendMessage", "Send Offline Message...", cmdMessageOfflinePal);
    }
    // The separators are named so PreparePalPopup can hide them together with the own-network
    // items.
    menu->addSeparator()->setObjectName(menu->objectName() + "_SepProfile");
    command("ViewProfile", "View User Profile...", cmdUserProfile);
    menu->addSeparator()->setObjectName(menu->objectName() + "_SepAuthorization");
    command("AskAuthorization", "Ask for Pal Authorization", cmdAskAuthorization);
    command("RevokeAuthorization", "Revoke Pal Authorization", cmdRevokeAuthorization);
    menu->addSeparator()->setObjectName(menu->objectName() + "_SepVisibility");
    for (int visibility = 0; visibility < 3; ++visibility) {
        QAction* action = MenuItem(menu, ("Visibility" + std::to_string(visibility)).c_str(),
                                   VisibilityCaptions[visibility]);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this,
                [this, Online, visibility] { SetVisibility(Online, visibility); });
    }
    // The two unnamed separators are never hidden.
    menu->addSeparator();
    connect(MenuItem(menu, "RenamePal", "Rename Pal"), &QAction::triggered, this, [this] { RenamePal(); });
    connect(MenuItem(menu, "RestoreName", "Restore Name"), &QAction::triggered, this,
            [this, Online] { RestorePalName(Online); });
    command("DeletePal", "Delete Pal", cmdDeletePal);
    menu->addSeparator();
    command("AddExternalPal", "Add External IM Pal", cmdAddExternalPal);
    return menu;
}

// With no selected pal, the per-pal items are hidden. Own-network items, such as calling, the
// profile, authorisation and visibility, show only for an own-network pal, whose visibility item
// is checked and whose row image is refreshed to match.
void TfrmDirectory::PreparePalPopup(bool Online) {
    QMenu* menu = Online ? spumPalsOn : spumPalsOff;
    const std::string uid = SelectedPalId(Online);
    const bool selected = !uid.empty();
    const bool own = selected && PalMan && PalMan->GetPalType(uid) == OwnNetwork;
    auto item = [menu](const char* Name) {
        return menu->findChild<QAction*>(menu->objectName() + "_" + Name, Qt::FindDirectChildrenOnly);
    };
    // Items that make no sense for a pal of an outside network are hidden, not only disabled.
    auto show = [](QAction* Action, bool On) {
        if (!Action)
            return;
        Action->setEnabled(On);
        Action->setVisible(On);
    };
    for (const char* name : {"SendMessage", "RenamePal", "RestoreName", "DeletePal"})
        show(item(name), selected);
    for (const char* name : {"Call", "ViewProfile", "AskAuthorization", "RevokeAuthorization", "Visibility0",
                             "Visibility1", "Visibility2", "SepProfile", "SepAuthorization", "SepVisibility"})
        show(item(name), own);
    if (own) {
        const int visibility = PalMan->GetPalVisibility(uid);
        for (int v = 0; v < 3; ++v)
            item(("Visibility" + std::to_string(v)).c_str())->setChecked(v == visibility);
        PalList(Online)->SetImageIndex(PalList(Online)->currentItem(), visibility);
    }
}

// The online and offline sides share one code path, and this bool chooses which side.
vcl::ListView* TfrmDirectory::PalList(bool Online) const {
    return Online ? lvPalsOnline : lvPalsOffline;
}

// The vector runs parallel to the list's rows: index i holds the user id of row i.
std::vector<std::string>& TfrmDirectory::PalIds(bool Online) {
    return Online ? FOnlineUids : FOfflineUids;
}

// Ids are compared with SameUidText rather than ==. The result is -1 when the id is not present,
// and DeletePalRow treats -1 as nothing to do.
int TfrmDirectory::IndexOfPalId(bool Online, const std::string& UserID) const {
    const std::vector<std::string>& ids = Online ? FOnlineUids : FOfflineUids;
    const auto it =
        std::find_if(ids.begin(), ids.end(), [&](const std::string& id) { return SameUidText(id, UserID); });
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

vcl::ListView* TfrmDirectory::FocusedPalList() const {
    QWidget* focus = focusWidget();
    if (focus == lvPalsOnline || focus == lvPalsOffline)
        return static_cast<vcl::ListView*>(focus);
    return nullptr;
}

// The uid comes from the parallel id vector at the row's position. With no selected row, or a row
// outside the vector, the result is empty.
std::string TfrmDirectory::SelectedPalId(bool Online) const {
    vcl::ListView* list = PalList(Online);
    QTreeWidgetItem* row = list->currentItem();
    if (!row || !row->isSelected())
        return {};
    const int index = list->indexOfTopLevelItem(row);
    const std::vector<std::string>& ids = Online ? FOnlineUids : FOfflineUids;
    return index >= 0 && index < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(index)]
                                                              : std::string();
}

// Pairs each row's caption with its uid. When the lengths differ, the shorter one sets the count.
std::vector<std::pair<std::string, std::string>> TfrmDirectory::PalEntries(bool Online) const {
    const vcl::ListView* list = PalList(Online);
    const std::vector<std::string>& ids = Online ? FOnlineUids : FOfflineUids;
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < list->topLevelItemCount() && i < static_cast<int>(ids.size()); ++i)
        entries.emplace_back(list->topLevelItem(i)->text(0).toStdString(), ids[static_cast<size_t>(i)]);
    return entries;
}

// The id and the row at Index are removed together, which keeps the two parallel. FEditRow is
// cleared so PalEdited never compares against a deleted row.
void TfrmDirectory::DeletePalRow(bool Online, int Index) {
    std::vector<std::string>& ids = PalIds(Online);
    if (Index < 0 || Index >= static_cast<int>(ids.size()))
        return;
    ids.erase(ids.begin() + Index);
    QTreeWidgetItem* row = PalList(Online)->takeTopLevelItem(Index);
    if (row == FEditRow)
        FEditRow = nullptr;
    delete row;
}

void TfrmDirectory::SetPalImage(QTreeWidgetItem* Row, const std::string& UserID) {
    vcl::ListView* list = static_cast<vcl::ListView*>(Row->treeWidget());
    // Without a pal manager, the row is treated as an own-network pal with visibility 0.
    const int type = PalMan ? PalMan->GetPalType(UserID) : OwnNetwork;
    // An own-network pal's image is its visibility, 0 to 2. An external pal gets 3 plus its
    // network's distance from ICQ, so ICQ gets 3. Any other type leaves the image unchanged.
    if (type == OwnNetwork)
        list->SetImageIndex(Row, PalMan ? PalMan->GetPalVisibility(UserID) : 0);
    else if (type >= DWYCO_EIM_ICQ && type <= DWYCO_EIM_YAHOO)
        list->SetImageIndex(Row, FirstNetworkImage + type - DWYCO_EIM_ICQ);
}

// Puts a pal in the list for its state and removes it from the other list, so a pal moves between
// them. A pal already in the right list is left as it is.
void TfrmDirectory::PalUpdate(const std::string& NickName, const std::string& UserID, int OnlineState) {
    const bool online = OnlineState != static_cast<int>(TkavioOnlineStatus::Offline);
    if (IndexOfPalId(online, UserID) >= 0)
        return;
    vcl::ListView* list = PalList(online);
    const QString caption = QString::fromStdString(NickName);
    // Rows stay sorted by caption; an equal caption goes after those already there.
    int index = 0;
    const int count = list->topLevelItemCount();
    while (index < count &&
           QString::compare(list->topLevelItem(index)->text(0), caption, Qt::CaseInsensitive) <= 0)
        ++index;
    QTreeWidgetItem* row = list->AddItem({caption});
    // AddItem appends the row, so it is taken off the end again and inserted at the sorted
    // position.
    list->takeTopLevelItem(list->topLevelItemCount() - 1);
    list->insertTopLevelItem(index, row);
    SetPalImage(row, UserID);
    std::vector<std::string>& ids = PalIds(online);
    ids.insert(ids.begin() + index, UserID);
    DeletePalRow(!online, IndexOfPalId(!online, UserID));
}

// Either side may lack the id. DeletePalRow ignores the -1 that IndexOfPalId returns for it.
void TfrmDirectory::PalRemoved(const std::string& UserID) {
    DeletePalRow(true, IndexOfPalId(true, UserID));
    DeletePalRow(false, IndexOfPalId(false, UserID));
}

// Saves the online count so PalListDone can tell whether pals came online or went offline.
void TfrmDirectory::PalListBegin() {
    FOnlinePalCount = static_cast<int>(FOnlineUids.size());
}

void TfrmDirectory::PalListDone() {
    const int now = static_cast<int>(FOnlineUids.size());
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    if (!main || now == FOnlinePalCount)
        return;
    // For example, 3 pals online before and 4 after plays "PalOnline". An equal count plays
    // nothing.
    main->PlaySoundEvent(now > FOnlinePalCount ? "PalOnline" : "PalOffline");
}

void TfrmDirectory::PalAuthRequired(const std::string& UserID, const std::string& UserName) {
    const int answer = KAVIOglobal::SkinMessageBox(
        "Pal Authorization",
        "This user requires authorization before being added to your pal list.\n\n"
        "Would you like to ask for authorization via a Quick Message?",
        vcl::mbYes | vcl::mbNo | vcl::mbCancel, KAVIOglobal::mtConfirmation, this);
    // Only Yes composes the authorisation request. No and Cancel both drop it.
    if (answer == vcl::mrYes)
        KAVIOWinMan::ComposeMessage(UserName, "Unknown", UserID, AuthorizationRequestKind, "", "", this);
}

void TfrmDirectory::RemovePal(const std::string& UID) {
    if (PalMan)
        PalMan->DeletePal(UID);
}

// A deselection clears the pane and turns the profile commands off. A selection asks for the pal's
// profile whether or not the pane is showing. The fields are cleared first only for online pals.
void TfrmDirectory::PalSelected(bool Online, QTreeWidgetItem* Row, bool Selected) {
    if (!Selected) {
        ClearMiniProfile();
        EnableProfileCommands(false);
        return;
    }
    vcl::ListView* list = PalList(Online);
    const int index = list->indexOfTopLevelItem(Row);
    const std::vector<std::string>& ids = PalIds(Online);
    if (index < 0 || index >= static_cast<int>(ids.size()))
        return;
    const std::string uid = ids[static_cast<size_t>(index)];
    if (Online)
        ClearMiniProfile();
    lblMini->setText("Retrieving...");
    FMiniProfileUid = uid;
    if (UserMan)
        UserMan->GetProfile(uid);
    EnableProfileCommands(true);
}

void TfrmDirectory::PalDoubleClicked() {
    SendMessageTo(true);
}

// Only the online list is used. When the user manager knows no address for the pal, nothing
// happens and no message is shown.
void TfrmDirectory::CallPal() {
    const std::string uid = SelectedPalId(true);
    if (uid.empty()) {
        Inform(this, "Please select a user to call");
        return;
    }
    const std::string host = UserMan ? UserMan->GetUserIP(uid) : std::string();
    if (!host.empty())
        KAVIOWinMan::CallUser(lvPalsOnline->currentItem()->text(0).toStdString(), "", uid, host, "");
}

// Runs Action on the selected pal of whichever pal list has the focus. With no focus nothing
// happens. With focus elsewhere, or no selected pal, Missing is shown.
void TfrmDirectory::ForFocusedPal(const char* Missing,
                                  void (TfrmDirectory::*Action)(const std::string&, QTreeWidgetItem*)) {
    if (!focusWidget())
        return;
    vcl::ListView* list = FocusedPalList();
    const std::string uid = list ? SelectedPalId(list == lvPalsOnline) : std::string();
    if (uid.empty()) {
        Inform(this, Missing);
        return;
    }
    (this->*Action)(uid, list->currentItem());
}

// The row is not removed here.
void TfrmDirectory::DeleteFocusedPal(const std::string& UserID, QTreeWidgetItem*) {
    // The row goes with the pal manager's removal event.
    if (PalMan)
        PalMan->DeletePal(UserID);
}

void TfrmDirectory::RevokeFocusedPal(const std::string& UserID, QTreeWidgetItem*) {
    if (PalMan)
        PalMan->RevokePalAuthorization(UserID);
}

// Sends the same authorisation request as PalAuthRequired, addressed by the row's caption.
void TfrmDirectory::AskFocusedPal(const std::string& UserID, QTreeWidgetItem* Row) {
    KAVIOWinMan::ComposeMessage(Row->text(0).toStdString(), "Unknown", UserID, AuthorizationRequestKind, "",
                                "", this);
}

void TfrmDirectory::RenamePal() {
    vcl::ListView* list = FocusedPalList();
    if (!list || SelectedPalId(list == lvPalsOnline).empty())
        return;
    QTreeWidgetItem* row = list->currentItem();
    // The row becomes editable only here. The caption is kept so PalEdited can tell a real rename
    // from an unchanged edit and can restore the caption.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    FEditRow = row;
    FEditCaption = row->text(0);
    list->editItem(row, 0);
}

void TfrmDirectory::PalEdited(QTreeWidgetItem* Row) {
    // Other changes of the row (its image) and an edit left unchanged are no rename.
    if (!Row || Row != FEditRow || Row->text(0) == FEditCaption)
        return;
    // FEditRow is cleared before the text may be restored, so the itemChanged raised by that
    // restore is ignored.
    FEditRow = nullptr;
    auto* list = static_cast<vcl::ListView*>(Row->treeWidget());
    const bool online = list == lvPalsOnline;
    const int index = list->indexOfTopLevelItem(Row);
    const std::vector<std::string>& ids = PalIds(online);
    if (index < 0 || index >= static_cast<int>(ids.size()))
        return;
    const QString text = Row->text(0);
    // A name of blanks only is no name: the pal keeps the one it had.
    if (text.trimmed().isEmpty()) {
        Row->setText(0, FEditCaption);
        return;
    }
    if (PalMan)
        PalMan->SetPalAlias(ids[static_cast<size_t>(index)], text.toStdString());
    // The side is reloaded so the row is sorted again under the name the pal manager now reports.
    ReloadPalSide(online);
}

void TfrmDirectory::ReloadPalSide(bool Online) {
    // Only the side from the latest call is cleared when the timer fires.
    FReloadOnline = Online;
    timerPalReload->start();
}

void TfrmDirectory::timerPalReloadTimer() {
    timerPalReload->stop();
    FEditRow = nullptr;
    // The list and its ids are cleared together, then the reload's PalUpdate events fill them
    // again in sorted order.
    PalList(FReloadOnline)->clear();
    PalIds(FReloadOnline).clear();
    if (PalMan)
        PalMan->ReloadPals();
}

// Asks for confirmation, then sets the pal's name back to the engine's name. When the pal manager
// has nothing to reset, the caption already is the user's nickname.
void TfrmDirectory::RestorePalName(bool Online) {
    const std::string uid = SelectedPalId(Online);
    if (uid.empty() || !PalMan)
        return;
    const std::string caption = PalList(Online)->currentItem()->text(0).toStdString();
    const std::string engineName = PalMan->GetPalEngineName(uid).value_or("");
    const int answer = KAVIOglobal::SkinMessageBox(
        "Restore Name", "Restore Pal Name for\n\n\"" + caption + "\"\nto\n\"" + engineName + "\" ?",
        vcl::mbYes | vcl::mbNo, KAVIOglobal::mtConfirmation, this);
    // Only a Yes restores: closing the box is no answer.
    if (answer != vcl::mrYes)
        return;
    if (PalMan->ResetPalAlias(uid))
        ReloadPalSide(Online);
    else
        Inform(this, "\"" + caption + "\" is the User's current NickName");
}

void TfrmDirectory::SetVisibility(bool Online, int Visibility) {
    const std::string uid = SelectedPalId(Online);
    if (uid.empty() || !PalMan)
        return;
    // The row's image index equals the visibility value, so the image is updated straight away.
    PalMan->SetPalVisibility(uid, Visibility);
    PalList(Online)->SetImageIndex(PalList(Online)->currentItem(), Visibility);
}

void TfrmDirectory::chkPalAuthClick() {
    // FSettingPalAuth makes changes from SetRequiresPalAuth return here. The pal manager is told
    // only while logged in, but the connection manager's settings always are.
    if (FSettingPalAuth || !Settings)
        return;
    Settings->RequiresPalAuth = chkPalAuth->isChecked();
    if (PalMan && PalMan->LoggedIn)
        PalMan->SetRequirePalAuthorization(Settings->RequiresPalAuth);
    if (ConMan)
        ConMan->ChangeSettings(false);
}

void TfrmDirectory::SetRequiresPalAuth(bool Requires) {
    // The flag is set around setChecked, so chkPalAuthClick ignores anything that comes from this
    // change.
    FSettingPalAuth = true;
    chkPalAuth->setChecked(Requires);
    FSettingPalAuth = false;
}
