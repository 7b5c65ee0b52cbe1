#include "KWFormUtils.h"

#include "VclApplication.h"

#include <QPoint>

#include <algorithm>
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

void moveTo(QWidget* form, const Point& p) {
    QRect g = form->geometry();
    g.moveTo(p.X, p.Y);
    form->setGeometry(g);
}

template <typename Placement>
void place(QWidget* form, const Rect& workArea, Placement placement) {
    if (!form)
        return;
    moveTo(form, placement(workArea, form->width(), form->height()));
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
    place(form, GetWorkArea(screens), FormPlacement::PlaceTopLeft);
}

void PlaceTopRight(QWidget* form, const ScreenProvider& screens) {
    place(form, GetWorkArea(screens), FormPlacement::PlaceTopRight);
}

void PlaceBottomLeft(QWidget* form, const ScreenProvider& screens) {
    place(form, GetWorkArea(screens), FormPlacement::PlaceBottomLeft);
}

void PlaceBottomRight(QWidget* form, const ScreenProvider& screens) {
    place(form, GetWorkArea(screens), FormPlacement::PlaceBottomRight);
}

void CenterForm(QWidget* form, const ScreenProvider& screens) {
    place(form, GetWorkArea(screens), FormPlacement::CenterForm);
}

void CenterFormOnMonitorOf(QWidget* form, const QWidget* other, const ScreenProvider& screens) {
    place(form, other ? workAreaOfWindow(other, screens) : GetWorkArea(screens), FormPlacement::CenterForm);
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

    const FormPlacement::RestorePlan plan =
        FormPlacement::PlanRestore(*saved, *workArea, skipSize, form->width(), form->height());
    moveTo(form, plan.TopLeft);
    if (plan.Height)
        form->resize(form->width(), *plan.Height);
    if (plan.Width)
        form->resize(*plan.Width, form->height());

    if (!skipState) {
        if (const std::optional<FormState> state = FormPlacement::ReadSavedState(name))
            form->setWindowState(withState(form->windowState(), *state));
    }
    return true;
}

void SaveFormPosition(QWidget* form) {
    if (form)
        SaveFormPositionAs(form, componentName(form));
}

void SaveFormPositionAs(QWidget* form, const std::string& name) {
    if (!form)
        return;
    const FormState state = stateOf(form);
    // Taken before the state changes: a window leaving maximized reports its new geometry late.
    const QRect normalGeometry = form->normalGeometry();
    const Rect normal =
        toRect(state == FormState::Normal || !normalGeometry.isValid() ? form->geometry() : normalGeometry);
    if (form->windowState() & SizeStates)
        form->setWindowState(form->windowState() & ~SizeStates);
    FormPlacement::WriteSavedPosition(name, state, normal);
}

} // namespace KWFormUtils
