/*
 * Owns the video windows in Windows_ and finds them by channel id or by UI id, first match
 * winning. Frames and captions reach a window through these lookups. In conference mode,
 * CreateVideoWindow takes a grid tile and CloseChannelWindow frees it. SetConferenceMode(true)
 * rebuilds the grid from the main window's current frame before later windows are placed.
 * DockVideoWindow puts a channel's window beside another form.
 */
#include "KavioVideoMan.h"

#include "KWFormUtils.h"
#include "VclApplication.h"
#include "VideoWindowForm.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr const char* MainWindowClass = "TfrmKAV2Main";

// inherits compares against the class name in Qt's meta-object data, so subclasses also match.
bool isMainWindow(const QWidget* w) {
    return w && w->inherits(MainWindowClass);
}

} // namespace

// The application's registered main form is preferred; otherwise the first matching top-level
// widget is used.
QWidget* TKAV2VideoMan::FindMainWindow() {
    if (QWidget* main = vcl::Application::instance().mainForm(); isMainWindow(main))
        return main;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isMainWindow(w))
            return w;
    return nullptr;
}

TKAV2VideoMan::TKAV2VideoMan(const ScreenProvider& Screens, TMainWindowFinder MainWindow)
    : Screens_(Screens), MainWindow_(std::move(MainWindow)) {}

TKAV2VideoMan::~TKAV2VideoMan() {
    CloseAllWindows();
}

void TKAV2VideoMan::CreateVideoWindow(int UIId, int ChanId, bool ConferenceMode) {
    auto window = std::make_unique<TfrmVideoWindow>();
    window->UIId = UIId;
    window->ChanId = ChanId;
    if (ConferenceMode) {
        // With every tile taken, or a grid never set up, the window keeps the position it opens
        // with.
        if (const auto slot = Grid_.TakeSlot(ChanId)) {
            window->move(slot->X, slot->Y);
            window->resize(KavioVideoGrid::TileClientWidth, KavioVideoGrid::TileClientHeight);
        }
    }
    // The raw pointer is taken before ownership moves into the list, and the window is shown only
    // once the list holds it.
    TfrmVideoWindow* shown = window.get();
    Windows_.push_back(std::move(window));
    shown->show();
}

void TKAV2VideoMan::CloseChannelWindow(int ChanId, bool ConferenceMode) {
    const auto it = std::find_if(Windows_.begin(), Windows_.end(),
                                 [ChanId](const auto& w) { return w->ChanId == ChanId; });
    if (it == Windows_.end())
        return;
    // Out of the list before it goes, so nothing reached while it is freed finds it there.
    std::unique_ptr<TfrmVideoWindow> window = std::move(*it);
    Windows_.erase(it);
    if (ConferenceMode)
        Grid_.FreeSlot(ChanId);
    window.reset();
}

TfrmVideoWindow* TKAV2VideoMan::FindVideoWindow(int Mode, int Id) const {
    // Any other mode finds nothing.
    if (Mode != fmChannel && Mode != fmUIId)
        return nullptr;
    for (const auto& w : Windows_)
        if ((Mode == fmChannel ? w->ChanId : w->UIId) == Id)
            return w.get();
    return nullptr;
}

bool TKAV2VideoMan::RouteFrame(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel) {
    TfrmVideoWindow* window = FindVideoWindow(fmUIId, UIId);
    if (!window)
        return false;
    window->ShowFrame(Pixels, Width, Height, BytesPerPixel);
    return true;
}

void TKAV2VideoMan::SetWindowCaption(int ChanId, const std::string& Caption) {
    if (TfrmVideoWindow* window = FindVideoWindow(fmChannel, ChanId))
        window->SetTitle(Caption);
}

void TKAV2VideoMan::SetConferenceMode(bool Value) {
    if (!Value)
        return;
    // Clear runs after Setup, so every tile is free again.
    SetupGrid();
    Grid_.Clear();
}

void TKAV2VideoMan::SetupGrid() {
    // Without a main window there is nothing to tile below: an empty grid leaves every
    // window where it opens.
    const QWidget* main = MainWindow_ ? MainWindow_() : nullptr;
    if (!main) {
        Grid_.Setup(0, 0, 0, 0, {});
        return;
    }
    // The difference between the frame and the client size gives the border and caption that Setup
    // adds to each tile.
    const QRect outer = main->frameGeometry();
    Grid_.Setup(outer.width(), outer.height(), main->width(), main->height(),
                KWFormUtils::GetWorkAreaOf(main, Screens_));
}

void TKAV2VideoMan::DockVideoWindow(QWidget* Form, int ChanId) {
    TfrmVideoWindow* video = FindVideoWindow(fmChannel, ChanId);
    if (!Form || !video)
        return;
    const FormPlacement::Rect area = KWFormUtils::GetWorkAreaOf(Form, Screens_);
    const QRect form = Form->frameGeometry();
    const int videoWidth = video->frameGeometry().width();
    // Computed in 64 bits so that positions far out on a large desktop cannot overflow int.
    const std::int64_t formRight = std::int64_t{form.x()} + form.width();
    std::int64_t left;
    // The window goes right of the form when a tile width fits before the work area's right edge,
    // else left of it when the form is at least a tile width from x 0. Otherwise the form shrinks:
    // with the area 0 to 1920, the form at x 50 and a video 176 wide, the form's frame becomes
    // 1744 wide and the video sits at x 1794.
    if (formRight <= std::int64_t{area.Right} - KavioVideoGrid::TileClientWidth) {
        left = formRight;
    } else if (form.x() >= KavioVideoGrid::TileClientWidth) {
        left = std::int64_t{form.x()} - videoWidth;
    } else {
        const std::int64_t outerWidth = std::int64_t{area.Right} - area.Left - videoWidth;
        const std::int64_t border = form.width() - Form->width();
        Form->resize(static_cast<int>(std::max<std::int64_t>(outerWidth - border, 0)), Form->height());
        left = std::int64_t{form.x()} + outerWidth;
    }
    video->move(static_cast<int>(left), form.y());
}

void TKAV2VideoMan::CloseAllWindows() {
    // Last to first, each dropped from the list as it goes. Freeing a window cannot throw
    // (destructors are noexcept), so one window never stops the others from closing.
    while (!Windows_.empty()) {
        // Moved out and popped before it is freed, so anything run during its destruction cannot
        // find it in the list.
        std::unique_ptr<TfrmVideoWindow> window = std::move(Windows_.back());
        Windows_.pop_back();
        window.reset();
    }
}
