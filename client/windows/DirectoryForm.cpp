/*
 * Builds the directory window as a whole, keeps its arrangement between runs and decides what
 * closing it does. The constructor lays out the command bar, a three-pane splitter (servers and
 * rooms, users with the mini profile, pals) and the status bar, then reads the stored layout.
 * LoadLayout applies pane widths and rolled states at once, but keeps the pal height in FPalHeight
 * and the even-columns request in FEvenColumns until showEvent, when the window has a size. The
 * destructor writes everything back through SaveLayout. An event filter keeps the busy gauge over
 * the rooms status panel.
 */
#include "DirectoryForm.h"

#include "DebugForm.h"
#include "DirectoryImages.h"
#include "DirectoryRow.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVMainForm.h"
#include "KWForeverGauge.h"
#include "KWFormUtils.h"
#include "KWIni.h"
#include "ListView.h"
#include "RollPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The starting client size in pixels; the constructor splits its width over the three panes, 720 -
// 2 * 160 = 400 for the user pane.
constexpr int ClientWidth = 720;
constexpr int ClientHeight = 440;
constexpr int MinimumWidth = 400;
constexpr int VisibleUserRows = 4;
constexpr int DefaultPaneWidth = 160;
constexpr int SmallestPaneWidth = 10;
constexpr int ColumnWidth = 100;
// Interval of timRating in milliseconds; its timeout runs timRatingTimer.
constexpr int RatingDebounceMs = 400;
// Used as the gauge's left and right inset in PlaceGauge and as the gap before the Find button.
constexpr int GaugeInset = 8;
// Below this width the gauge keeps the width it had.
constexpr int SmallestGaugeWidth = 25;
const char* const LayoutSection = "Directory";

// Plain text, so a status string is never read as rich text.
QLabel* statusPanel(QWidget* parent, const char* name, const QString& text = {}) {
    auto* panel = new QLabel(text, parent);
    panel->setObjectName(name);
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    return panel;
}

// Created checked, so a new find panel searches all three columns.
QCheckBox* findBox(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(true);
    return box;
}

// Without Settings the ini calls get an empty file name.
std::string iniFile() {
    return Settings ? Settings->IniFile : std::string();
}

// The width of a pane beside the list: the splitter's share, or its own while it has none.
int paneWidth(const QSplitter* splitter, int index) {
    // Gives 0 for an index past the splitter's panes.
    const QList<int> sizes = splitter->sizes();
    return index < sizes.size() ? sizes[index] : 0;
}

} // namespace

TfrmDirectory::TfrmDirectory(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmDirectory");
    resize(ClientWidth, ClientHeight);

    // Top to bottom: command bar, the splitter taking all spare height (stretch 1), then the
    // status bar.
    auto* layout = new QVBoxLayout(this);
    // The window never gets smaller than its panes need: every control stays readable.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(BuildCommandBar());
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("splMain");
    splitter->setChildrenCollapsible(false);
    splitter->setMinimumWidth(MinimumWidth);
    // Each pane is born in the splitter: moving a built pane there would restyle all of it again.
    splitter->addWidget(BuildServerPane(splitter));
    splitter->addWidget(BuildUserPane(splitter));
    // Kept as a plain widget; LoadLayout and SaveLayout cast it to a RollPanel and skip the rolled
    // state when it is not one.
    pnlPalsPane = BuildPalPane(splitter);
    splitter->addWidget(pnlPalsPane);
    // Only the user pane has stretch, so a wider window widens it and leaves the side panes as
    // they are.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({DefaultPaneWidth, ClientWidth - 2 * DefaultPaneWidth, DefaultPaneWidth});
    layout->addWidget(splitter, 1);
    layout->addWidget(BuildStatusBar());

    // Found by object name; when no such menu exists, EnableUsersPopup is never wired.
    if (auto* popup = findChild<QMenu*>("spumUsers"))
        connect(popup, &QMenu::aboutToShow, this, &TfrmDirectory::EnableUsersPopup);

    // Not started here; the interval alone is set.
    timRating = new QTimer(this);
    timRating->setObjectName("timRating");
    timRating->setInterval(RatingDebounceMs);
    connect(timRating, &QTimer::timeout, this, &TfrmDirectory::timRatingTimer);

    // FormCreate.
    if (!KWFormUtils::RestoreFormPosition(this, false, false))
        KWFormUtils::PlaceBottomLeft(this);
    // Must follow the splitter's creation: LoadLayout finds the splitter as expServers' parent.
    LoadLayout();
    ClearMiniProfile();
    tvRooms->setFocus();
    // The mini profile is shown unless the setting says otherwise.
    pnlMiniProfilePane->setVisible(KWIni::ReadBool(iniFile(), "General", "MiniProfile", true));
    setWindowTitle(
        QString::fromStdString((Settings ? Settings->AppTitle : std::string("KAVIO")) + " Directory"));
}

TfrmDirectory::~TfrmDirectory() {
    // FormDestroy: the rows go with the list; what the user arranged is kept.
    timRating->stop();
    // Records whether the selected tree node carries the category image.
    KWIni::WriteBool(iniFile(), "Servers", "LeftInCat",
                     DirectoryImages::NodeImage(tvRooms->currentItem()) == stiCategory);
    // isVisibleTo reads the pane's own state, even while the window itself is hidden.
    KWIni::WriteBool(iniFile(), "General", "MiniProfile", pnlMiniProfilePane->isVisibleTo(this));
    // SaveLayout unrolls the rolled panels, so the rolled states are written before that.
    SaveLayout();
    KWFormUtils::SaveFormPosition(this);
}

QWidget* TfrmDirectory::BuildServerPane(QWidget* Parent) {
    expServers = new vcl::RollPanel("Servers and Rooms", Parent);
    expServers->setObjectName("expServers");
    expServers->setSideways(true);
    auto* column = new QVBoxLayout(expServers->content());
    column->setContentsMargins(0, 0, 0, 0);
    cboRating = new QComboBox(expServers->content());
    cboRating->setObjectName("cboRating");
    cboRating->addItems({"No Sex Clean Chat", "Adult Rated"});
    column->addWidget(cboRating);
    tvRooms = new QTreeWidget(expServers->content());
    tvRooms->setObjectName("tvRooms");
    tvRooms->setHeaderHidden(true);
    tvRooms->setColumnCount(1);
    tvRooms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree keeps its nodes in ascending order of their text.
    tvRooms->setSortingEnabled(true);
    tvRooms->sortByColumn(0, Qt::AscendingOrder);
    column->addWidget(tvRooms, 1);
    connect(cboRating, &QComboBox::currentIndexChanged, this, [this] { cboRatingChange(); });
    // FTreeBusy stops NodeSelected while the window changes the tree itself.
    connect(tvRooms, &QTreeWidget::currentItemChanged, this, [this] {
        if (!FTreeBusy)
            NodeSelected();
    });
    return expServers;
}

QWidget* TfrmDirectory::BuildUserPane(QWidget* Parent) {
    auto* centre = new QWidget(Parent);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    expnlUsers = new vcl::RollPanel("Users and Rooms", centre);
    expnlUsers->setObjectName("expnlUsers");
    auto* users = new QVBoxLayout(expnlUsers->content());
    users->setContentsMargins(0, 0, 0, 0);
    lvUsers = new vcl::ListView(expnlUsers->content());
    lvUsers->setObjectName("lvUsers");
    // A few rows stay in view however small the window gets.
    lvUsers->setMinimumHeight(lvUsers->header()->sizeHint().height() +
                              VisibleUserRows * fontMetrics().height() + 2 * lvUsers->frameWidth());
    lvUsers->AddColumn("Name", ColumnWidth);
    lvUsers->AddColumn("Location", ColumnWidth);
    lvUsers->AddColumn("Comment", ColumnWidth);
    lvUsers->SetSmallImages(DirectoryImages::UserImages());
    lvUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvUsers->setMouseTracking(true);
    // The filter goes on both the viewport, which gets the mouse events, and the list, which gets
    // the keys; eventFilter hands them to UsersListEvent.
    lvUsers->viewport()->installEventFilter(this);
    lvUsers->installEventFilter(this);
    lvUsers->header()->setSectionsClickable(true);
    users->addWidget(lvUsers, 1);
    column->addWidget(expnlUsers, 1);
    lvUsers->OnSelectItem = [this](QTreeWidgetItem* row, bool selected) { lvUsersSelectItem(row, selected); };
    connect(lvUsers, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row) { lvUsersDblClick(row); });
    // Header clicks go to ColumnClick with the clicked column's index.
    connect(lvUsers->header(), &QHeaderView::sectionClicked, this, &TfrmDirectory::ColumnClick);

    pnlMiniProfilePane = BuildMiniProfilePane();
    column->addWidget(pnlMiniProfilePane);
    return centre;
}

// Hidden until the user asks for it, so it is built then: between the list and the mini profile.
void TfrmDirectory::BuildFindPanel() {
    // Needs BuildUserPane first: the mini profile's parent is the centre widget, and its layout is
    // the QVBoxLayout built there.
    QWidget* centre = pnlMiniProfilePane->parentWidget();
    auto* column = static_cast<QVBoxLayout*>(centre->layout());
    pnlFind = new vcl::RollPanel("Find", centre);
    pnlFind->setObjectName("pnlFind");
    auto* find = new QVBoxLayout(pnlFind->content());
    find->setContentsMargins(2, 2, 2, 2);
    auto* findRow = new QHBoxLayout;
    txtFind = new QLineEdit(pnlFind->content());
    txtFind->setObjectName("txtFind");
    btnFind = new QPushButton("Find Next", pnlFind->content());
    btnFind->setObjectName("btnFind");
    btnFind->setAutoDefault(false);
    findRow->addWidget(txtFind, 1);
    findRow->addSpacing(GaugeInset);
    findRow->addWidget(btnFind);
    find->addLayout(findRow);
    auto* boxes = new QHBoxLayout;
    chkName = findBox(pnlFind->content(), "chkName", "Name");
    chkLocation = findBox(pnlFind->content(), "chkLocation", "Location");
    chkComment = findBox(pnlFind->content(), "chkComment", "Comment");
    boxes->addWidget(chkName);
    boxes->addWidget(chkLocation);
    boxes->addWidget(chkComment);
    boxes->addStretch();
    find->addLayout(boxes);
    pnlFind->hide();
    // Inserted just above the mini profile, so it sits between the user list and the profile.
    column->insertWidget(column->indexOf(pnlMiniProfilePane), pnlFind);
    // Any edit of the search text makes the next FindNext start again from position 0.
    connect(txtFind, &QLineEdit::textChanged, this, [this] { FFindPos = 0; });
    connect(txtFind, &QLineEdit::returnPressed, this, &TfrmDirectory::FindNext);
    connect(btnFind, &QPushButton::clicked, this, &TfrmDirectory::FindNext);
}

QWidget* TfrmDirectory::BuildStatusBar() {
    pnlStatusBar = new QWidget(this);
    pnlStatusBar->setObjectName("pnlStatusBar");
    auto* row = new QHBoxLayout(pnlStatusBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Left to right: sbPanel1, sbPanel0 (starting as "No Directory"), sbPanel2, then the rooms
    // status taking the rest.
    sbPanel1 = statusPanel(pnlStatusBar, "sbPanel1");
    sbPanel0 = statusPanel(pnlStatusBar, "sbPanel0", "No Directory");
    sbPanel2 = statusPanel(pnlStatusBar, "sbPanel2");
    pnlRoomsStatus = statusPanel(pnlStatusBar, "pnlRoomsStatus");
    sbPanel1->setMinimumWidth(110);
    sbPanel0->setMinimumWidth(110);
    sbPanel2->setMinimumWidth(110);
    row->addWidget(sbPanel1);
    row->addWidget(sbPanel0);
    row->addWidget(sbPanel2);
    row->addWidget(pnlRoomsStatus, 1);
    // A child of the status bar outside its layout: PlaceGauge alone sets where it lies, over
    // pnlRoomsStatus.
    bvfgProcessing = new TKWForeverGauge(pnlStatusBar);
    bvfgProcessing->setObjectName("bvfgProcessing");
    bvfgProcessing->hide();
    // Every resize of the bar moves the gauge again, through eventFilter.
    pnlStatusBar->installEventFilter(this);
    return pnlStatusBar;
}

void TfrmDirectory::PlaceGauge() {
    // Both rectangles are in the status bar's coordinates, as the gauge and the panel share it as
    // parent.
    const QRect panel = pnlRoomsStatus->geometry();
    QRect gauge = bvfgProcessing->geometry();
    gauge.setLeft(panel.left() + GaugeInset);
    gauge.setTop(panel.top() + 2);
    // Two pixels free above and below, never less than one pixel high.
    gauge.setHeight(std::max(panel.height() - 4, 1));
    // With a 100-pixel panel the gauge is 84 wide, 8 in from each side; with a 40-pixel panel 24
    // is not above 25, so setLeft alone moved the left edge and the old right edge stays.
    if (panel.width() - 2 * GaugeInset > SmallestGaugeWidth)
        gauge.setWidth(panel.width() - 2 * GaugeInset);
    bvfgProcessing->setGeometry(gauge);
}

void TfrmDirectory::ShowBusy() {
    PlaceGauge();
    // Emptied so no status text shows around the gauge.
    pnlRoomsStatus->clear();
    // The window colour darkened to 100/140 of its brightness.
    bvfgProcessing->ColorGauge = palette().color(QPalette::Window).darker(140);
    bvfgProcessing->ColorBackground = Qt::white;
    bvfgProcessing->show();
    bvfgProcessing->raise();
    bvfgProcessing->Start();
    // Lets the gauge appear before ShowBusy returns to the caller's work.
    QCoreApplication::processEvents();
}

void TfrmDirectory::StopBusy() {
    bvfgProcessing->Stop();
    bvfgProcessing->hide();
}

// Written to the debug window only while Settings exists and Debug is set.
void TfrmDirectory::DebugLog(const std::string& Text) {
    if (Settings && Settings->Debug)
        DebugForm::AddDebugLine(Text);
}

void TfrmDirectory::LoadLayout() {
    const std::string file = iniFile();
    auto* splitter = qobject_cast<QSplitter*>(expServers->parentWidget());
    // A stored width under 10 becomes 160: a stored 4 gives 160, a stored 200 stays 200.
    auto width = [&](const char* key) {
        const int value = KWIni::ReadInteger(file, LayoutSection, key, DefaultPaneWidth);
        return value < SmallestPaneWidth ? DefaultPaneWidth : value;
    };
    if (splitter) {
        const int servers = width("ServerWidth");
        const int pals = width("PalWidth");
        // Leaves the user pane at least 100: in a splitter not yet 480 wide, servers 200 and pals
        // 180 give total 480 and a centre of 100.
        const int total = std::max(splitter->width(), servers + pals + ColumnWidth);
        splitter->setSizes({servers, total - servers - pals, pals});
    }
    expServers->setRolled(KWIni::ReadBool(file, LayoutSection, "ServerRolled", false));
    if (auto* pals = qobject_cast<vcl::RollPanel*>(pnlPalsPane))
        pals->setRolled(KWIni::ReadBool(file, LayoutSection, "PalsRolled", false));
    // Applied once the window is laid out: the pal splitter has no height before.
    FPalHeight = std::max(KWIni::ReadInteger(file, LayoutSection, "PalHeight", 0), 0);
    const int name = KWIni::ReadInteger(file, LayoutSection, "NameCol", 0);
    const int location = KWIni::ReadInteger(file, LayoutSection, "LocCol", 0);
    const int comment = KWIni::ReadInteger(file, LayoutSection, "ComCol", 0);
    // A width of zero or less leaves the column at its width of 100.
    if (name > 0)
        lvUsers->setColumnWidth(0, name);
    if (location > 0)
        lvUsers->setColumnWidth(1, location);
    // Only the comment column decides: with no stored comment width, the three columns are evened
    // on the first show.
    if (comment > 0) {
        lvUsers->setColumnWidth(2, comment);
    } else {
        FEvenColumns = true;
    }
}

void TfrmDirectory::SaveLayout() {
    const std::string file = iniFile();
    auto* splitter = qobject_cast<QSplitter*>(expServers->parentWidget());
    // The rolled state is written before Unroll, and the pane widths are read after it.
    KWIni::WriteBool(file, LayoutSection, "ServerRolled", expServers->Rolled());
    expServers->Unroll();
    auto* pals = qobject_cast<vcl::RollPanel*>(pnlPalsPane);
    if (pals) {
        KWIni::WriteBool(file, LayoutSection, "PalsRolled", pals->Rolled());
        pals->Unroll();
    }
    if (splitter) {
        KWIni::WriteInteger(file, LayoutSection, "ServerWidth", paneWidth(splitter, 0));
        KWIni::WriteInteger(file, LayoutSection, "PalWidth", paneWidth(splitter, 2));
    }
    // A window never laid out keeps what was stored.
    const int palHeight = FPalHeight > 0 ? FPalHeight : lvPalsOnline->height();
    KWIni::WriteInteger(file, LayoutSection, "PalHeight", palHeight);
    KWIni::WriteInteger(file, LayoutSection, "NameCol", lvUsers->columnWidth(0));
    KWIni::WriteInteger(file, LayoutSection, "LocCol", lvUsers->columnWidth(1));
    KWIni::WriteInteger(file, LayoutSection, "ComCol", lvUsers->columnWidth(2));
}

void TfrmDirectory::ApplyPalHeight() {
    auto* splitter = qobject_cast<QSplitter*>(lvPalsOnline->parentWidget());
    // Cleared on the first call, so later shows keep the online list at the height it has.
    const int wanted = std::exchange(FPalHeight, 0);
    if (!splitter)
        return;
    // Lays the window out first, so the splitter's sizes are real.
    layout()->activate();
    const QList<int> sizes = splitter->sizes();
    // Acts only on a splitter holding exactly the two pal lists.
    if (sizes.size() != 2)
        return;
    const int both = sizes[0] + sizes[1];
    const int onlineMinimum = lvPalsOnline->minimumSizeHint().height();
    const int offlineMinimum = lvPalsOffline->minimumSizeHint().height();
    // With wanted 300, both 400 and minimums 50 and 60, online gets 300 and offline 100; wanted 30
    // gives 50; when both minus 60 is under 50, online gets 50.
    const int online = wanted > 0
                           ? std::clamp(wanted, onlineMinimum, std::max(onlineMinimum, both - offlineMinimum))
                           : sizes[0];
    splitter->setSizes({online, std::max(both - online, 0)});
    // From here on the offline list takes what the pane gains or loses and the online list keeps
    // its height: a window manager that frames the window once it is shown makes it settle a
    // little shorter, which shared out between both lists would move the split at every start.
    splitter->setStretchFactor(1, 1);
}

void TfrmDirectory::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Shows the window system sends, such as after a restore from minimized, change nothing.
    if (e->spontaneous())
        return;
    // Only the first show places the window: a later one keeps where the user left it.
    if (!FPlaced) {
        FPlaced = true;
        if (!KWFormUtils::RestoreFormPosition(this, true, false))
            KWFormUtils::PlaceBottomLeft(this);
    }
    if (FEvenColumns) {
        FEvenColumns = false;
        layout()->activate();
        // An even third of the viewport: 600 pixels gives each column 200.
        const int third = lvUsers->viewport()->width() / 3;
        for (int column = 0; column < 3; ++column)
            lvUsers->setColumnWidth(column, third);
    }
    ApplyPalHeight();
    // The network buttons are refreshed on every non-spontaneous show.
    RefreshExternalIM();
}

void TfrmDirectory::closeEvent(QCloseEvent* e) {
    // The user only hides the directory; the main window frees it when the program closes.
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    // Hiding applies only to the main window's own directory while the program is not closing;
    // otherwise the close goes ahead.
    if (main && main->FDirectory == this && !main->IsClosing()) {
        e->ignore();
        main->ShowDirectory(false);
        return;
    }
    QWidget::closeEvent(e);
}

void TfrmDirectory::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Acts only on the first activation that makes this the active window.
    if (e->type() != QEvent::ActivationChange || !isActiveWindow() || !FFirstActivation)
        return;
    FFirstActivation = false;
    // Made invisible when the connection manager reports invisible or the settings ask to start
    // invisible.
    if ((ConMan && ConMan->GetInvisible()) || (Settings && Settings->StartInvisible))
        SetInvisible(true);
}

bool TfrmDirectory::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pnlStatusBar && e->type() == QEvent::Resize)
        PlaceGauge();
    // When the base filter takes the event, UsersListEvent never sees it; a status bar resize
    // still reaches both.
    return QWidget::eventFilter(watched, e) || UsersListEvent(watched, e);
}
