#include "KWFormUtils.h"

#include "FrameWatch.h"
#include "VclApplication.h"

#include <QPoint>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

namespace KWFormUtils {

namespace {

using FormPlacement::FormState;
using FormPlacement::Point;

constexpr Qt::WindowStates SizeStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

Rect toRect(const QRect& r) {
    return FormPlacement::RectOf(r.x(), r.y(), r.width(), r.height());
}

std::string componentName(const QWidget* form) {
    return form->objectName().toStdString();
}

Rect primaryWorkArea(const std::vector<Monitor>& monitors, const ScreenProvider& screens) {
    if (monitors.empty())
        return {};
    const std::size_t primary = screens.primaryIndex();
    return toRect(monitors[primary < monitors.size() ? primary : 0].WorkArea);
}

std::optional<Rect> workAreaAtPoint(const std::vector<Monitor>& monitors, const QPoint& p) {
    for (const Monitor& m : monitors)
        if (m.Bounds.contains(p))
            return toRect(m.WorkArea);
    return std::nullopt;
}

// The monitor a window lies on is the one it overlaps most; primary when it overlaps none.
Rect workAreaOfWindow(const QWidget* window, const ScreenProvider& screens) {
    const std::vector<Monitor> monitors = screens.monitors();
    const QRect bounds = window->geometry();
    const Monitor* best = nullptr;
    qint64 bestArea = 0;
    for (const Monitor& m : monitors) {
        const QRect overlap = m.Bounds.intersected(bounds);
        const qint64 area = qint64{overlap.width()} * overlap.height();
        if (!overlap.isEmpty() && area > bestArea) {
            best = &m;
            bestArea = area;
        }
    }
    return best ? toRect(best->WorkArea) : primaryWorkArea(monitors, screens);
}

QMargins marginsOf(const QWidget* form, const ScreenProvider& screens) {
    return screens.frameMargins(form).value_or(QMargins());
}

// A window not yet shown takes the size its first show would give it, so that it is placed
// by the size it will have.
void settleSize(QWidget* form) {
    if (!form->isVisible() && !form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
}

QSize frameSize(const QWidget* form, const ScreenProvider& screens) {
    const QMargins m = marginsOf(form, screens);
    return form->size().grownBy(m);
}

// Puts the frame's top-left corner at p.
void moveFrameTo(QWidget* form, const Point& p, const ScreenProvider& screens) {
    if (const std::optional<QMargins> m = screens.frameMargins(form)) {
        form->setGeometry(QRect(QPoint(p.X + m->left(), p.Y + m->top()), form->size()));
        return;
    }
    // Frame still unknown: the position is the frame's, for the window manager to honour. A
    // window that already has its native window would take a move as its client area's.
    form->move(p.X, p.Y);
    if (QWindow* handle = form->windowHandle(); handle && form->testAttribute(Qt::WA_WState_Created))
        handle->setFramePosition(QPoint(p.X, p.Y));
}

// Runs a placement now and, while the window has no frame of its own yet (it was placed by a
// borrowed frame or by none), once more when the window manager has framed it.
void placeAndWatch(QWidget* form, const ScreenProvider& screens, const std::function<void()>& placement) {
    placement();
    if (!screens.reportedFrame(form))
        FrameWatch::RunAgainWhenFramed(form, screens, placement);
}

template <typename Placement>
void place(QWidget* form, const Rect& workArea, Placement placement, const ScreenProvider& screens) {
    if (!form)
        return;
    placeAndWatch(form, screens, [form, workArea, placement, &screens] {
        settleSize(form);
        const QSize size = frameSize(form, screens);
        moveFrameTo(form, placement(workArea, size.width(), size.height()), screens);
    });
}

// Puts the saved frame inside the work area and the client area inside the frame.
void applySaved(QWidget* form, const Rect& saved, const Rect& workArea, bool skipSize,
                const ScreenProvider& screens) {
    settleSize(form);
    const QMargins m = marginsOf(form, screens);
    const QSize frame = form->size().grownBy(m);
    const FormPlacement::RestorePlan plan =
        FormPlacement::PlanRestore(saved, workArea, skipSize, frame.width(), frame.height());
    if (plan.Height)
        form->resize(form->width(), std::max(1, *plan.Height - m.top() - m.bottom()));
    if (plan.Width)
        form->resize(std::max(1, *plan.Width - m.left() - m.right()), form->height());
    moveFrameTo(form, plan.TopLeft, screens);
}

FormState stateOf(const QWidget* form) {
    const Qt::WindowStates s = form->windowState();
    if (s & Qt::WindowMinimized)
        return FormState::Minimized;
    if (s & Qt::WindowMaximized)
        return FormState::Maximized;
    return FormState::Normal;
}

Qt::WindowStates withState(Qt::WindowStates current, FormState state) {
    current &= ~SizeStates;
    switch (state) {
    case FormState::Maximized:
        return current | Qt::WindowMaximized;
    case FormState::Minimized:
        return current | Qt::WindowMinimized;
    case FormState::Normal:
        break;
    }
    return current;
}

} // namespace

Rect GetWorkArea(const ScreenProvider& screens) {
    if (const QWidget* main = vcl::Application::instance().mainForm())
        return workAreaOfWindow(main, screens);
    const std::vector<Monitor> monitors = screens.monitors();
    return workAreaAtPoint(monitors, QPoint(1, 1)).value_or(primaryWorkArea(monitors, screens));
}

Rect GetWorkAreaOf(const QWidget* window, const ScreenProvider& screens) {
    return workAreaOfWindow(window, screens);
}

void PlaceTopLeft(QWidget* form, const ScreenProvider& screens) {
    place(form, GetWorkArea(screens), FormPlacement::PlaceTopLeft, screens);
}

void PlaceTopRight(QWidget* form, const ScreenProvider& screens) {
    place(form, GetWorkArea(screens), FormPlacement::PlaceTopRight, screens);
}

void PlaceBottomLeft(QWidget* form, const ScreenProvider& screens) {
    place(form, GetWorkArea(screens), FormPlacement::PlaceBottomLeft, screens);
}

void PlaceBottomRight(QWidget* form, const ScreenProvider& screens) {
    place(form, GetWorkArea(screens), FormPlacement::PlaceBottomRight, screens);
}

void CenterForm(QWidget* form, const ScreenProvider& screens) {
    place(form, GetWorkArea(screens), FormPlacement::CenterForm, screens);
}

Point CascadeSlot(const Rect& workArea, int width, int height, int step, int slot) {
    const Point centre = FormPlacement::CenterForm(workArea, width, height);
    const int64_t offset = int64_t{std::max(step, 0)} * std::max(slot, 0);
    // Along one axis: the places from the edge to the last that keeps the form inside. The
    // edges come from the window system, the extents may not fit: 64 bits, clamped at the end.
    const auto along = [offset](int64_t edge, int64_t far, int64_t extent, int64_t centred) {
        const int64_t room = far - edge - extent;
        const int64_t place = room <= 0 ? edge : edge + (centred - edge + offset) % (room + 1);
        return static_cast<int>(
            std::clamp<int64_t>(place, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    return {along(workArea.Left, workArea.Right, width, centre.X),
            along(workArea.Top, workArea.Bottom, height, centre.Y)};
}

void CascadeForm(QWidget* form, int slot, const ScreenProvider& screens) {
    // About a title bar: each form's caption shows below the one before.
    constexpr int Step = 28;
    place(
        form, GetWorkArea(screens),
        [slot](const Rect& workArea, int width, int height) {
            return CascadeSlot(workArea, width, height, Step, slot);
        },
        screens);
}

void PlaceFrameAt(QWidget* form, int left, int top, const ScreenProvider& screens) {
    if (!form)
        return;
    const Rect workArea = GetWorkArea(screens);
    placeAndWatch(form, screens, [form, left, top, workArea, &screens] {
        settleSize(form);
        const QSize size = frameSize(form, screens);
        Rect r = FormPlacement::RectOf(left, top, size.width(), size.height());
        KeepRectOnScreen(workArea, r);
        moveFrameTo(form, {r.Left, r.Top}, screens);
    });
}

void CenterFormOnMonitorOf(QWidget* form, const QWidget* other, const ScreenProvider& screens) {
    place(form, other ? workAreaOfWindow(other, screens) : GetWorkArea(screens), FormPlacement::CenterForm,
          screens);
}

bool RestoreFormPosition(QWidget* form, bool skipState, bool skipSize, const ScreenProvider& screens) {
    return form && RestoreFormPositionAs(form, componentName(form), skipState, skipSize, screens);
}

bool RestoreFormPositionAs(QWidget* form, const std::string& name, bool skipState, bool skipSize,
                           const ScreenProvider& screens) {
    if (!form)
        return false;
    const std::optional<Rect> saved = FormPlacement::ReadSavedRect(name);
    if (!saved)
        return false;

    // The main window goes back to the monitor it was saved on; every other window follows
    // the main window's monitor.
    std::optional<Rect> workArea;
    const QWidget* main = vcl::Application::instance().mainForm();
    if (main && componentName(form) == componentName(main))
        workArea = workAreaAtPoint(screens.monitors(), QPoint(saved->Left, saved->Top));
    if (!workArea)
        workArea = GetWorkArea(screens);

    // The saved edges are the frame's; the client area is what remains inside it.
    placeAndWatch(form, screens, [form, saved = *saved, workArea = *workArea, skipSize, &screens] {
        applySaved(form, saved, workArea, skipSize, screens);
    });

    if (!skipState) {
        if (const std::optional<FormState> state = FormPlacement::ReadSavedState(name))
            form->setWindowState(withState(form->windowState(), *state));
    }
    return true;
}

void SaveFormPosition(QWidget* form, const ScreenProvider& screens) {
    if (form)
        SaveFormPositionAs(form, componentName(form), screens);
}

void SaveFormPositionAs(QWidget* form, const std::string& name, const ScreenProvider& screens) {
    if (!form)
        return;
    const FormState state = stateOf(form);
    // Taken before the state changes: a window leaving maximized reports its new geometry late.
    const QRect normalGeometry = form->normalGeometry();
    const QRect client =
        state == FormState::Normal || !normalGeometry.isValid() ? form->geometry() : normalGeometry;
    const Rect normal = toRect(client.marginsAdded(marginsOf(form, screens)));
    if (form->windowState() & SizeStates)
        form->setWindowState(form->windowState() & ~SizeStates);
    FormPlacement::WriteSavedPosition(name, state, normal);
}

} // namespace KWFormUtils
