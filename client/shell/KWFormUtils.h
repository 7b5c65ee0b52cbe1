#pragma once
// Every window of the client places itself through these routines: they remember its
// position, size and state in forminfo.ini, restore them inside the visible work area, and
// offer a few fixed placements for windows that have no saved position yet.
//
// Edges are those of the window's frame (title bar and borders included), so a window placed
// at the work area's top-left keeps its title bar on screen, and the same stored numbers give
// the same place start after start. Where the frame is known (ScreenProvider::frameMargins)
// the client area is set inside it; while no window has a frame yet the position is given as
// the frame's for the window manager to honour. A window placed before it had a frame of its
// own is placed again once the window manager has framed it (FrameWatch), as frames differ
// from window to window. A window not yet shown is placed by the size its first show gives it.
// A form's entry is named after its objectName unless the caller gives a name.
#include "FormPlacement.h"
#include "ScreenProvider.h"

#include <QWidget>

#include <string>

namespace KWFormUtils {

using FormPlacement::KeepRectOnScreen;
using FormPlacement::Rect;

// The work area of the monitor of the application's main window; before there is one, that
// of the monitor holding the point (1,1), else of the primary monitor.
Rect GetWorkArea(const ScreenProvider& screens = ScreenProvider::system());
// The work area of the monitor a window overlaps most; the primary one when it overlaps none.
Rect GetWorkAreaOf(const QWidget* window, const ScreenProvider& screens = ScreenProvider::system());

// These set the form's position only, from its present size.
void PlaceTopLeft(QWidget* form, const ScreenProvider& screens = ScreenProvider::system());
void PlaceTopRight(QWidget* form, const ScreenProvider& screens = ScreenProvider::system());
void PlaceBottomLeft(QWidget* form, const ScreenProvider& screens = ScreenProvider::system());
void PlaceBottomRight(QWidget* form, const ScreenProvider& screens = ScreenProvider::system());
void CenterForm(QWidget* form, const ScreenProvider& screens = ScreenProvider::system());
// The place of the slot-th of several forms of that size shown together, so that each can be
// seen: slot 0 is centred, each further one step down and right of the one before; along an
// axis where that would leave the work area it starts again from the work area's edge. A form
// larger than the work area along an axis stays at its edge on that axis.
FormPlacement::Point CascadeSlot(const Rect& workArea, int width, int height, int step, int slot);
// Places the slot-th of several forms shown together (CascadeSlot), a title bar's height apart.
void CascadeForm(QWidget* form, int slot, const ScreenProvider& screens = ScreenProvider::system());
// Puts the form's frame at (left, top), moved as little as keeps it wholly in the work area.
void PlaceFrameAt(QWidget* form, int left, int top, const ScreenProvider& screens = ScreenProvider::system());
// Centres form in the work area of other's monitor; with no other form, in GetWorkArea.
void CenterFormOnMonitorOf(QWidget* form, const QWidget* other,
                           const ScreenProvider& screens = ScreenProvider::system());

// True when a saved entry was found and applied; false (form untouched) when none is stored.
bool RestoreFormPosition(QWidget* form, bool skipState, bool skipSize,
                         const ScreenProvider& screens = ScreenProvider::system());
bool RestoreFormPositionAs(QWidget* form, const std::string& name, bool skipState, bool skipSize,
                           const ScreenProvider& screens = ScreenProvider::system());

// Writes the state, then brings the form back to its normal state and writes its normal edges.
void SaveFormPosition(QWidget* form, const ScreenProvider& screens = ScreenProvider::system());
void SaveFormPositionAs(QWidget* form, const std::string& name,
                        const ScreenProvider& screens = ScreenProvider::system());

} // namespace KWFormUtils
