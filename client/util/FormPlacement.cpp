#include "FormPlacement.h"

#include "KWFiles.h"
#include "KWIni.h"
#include "KWIniFile.h"
#include "UnsavedFiles.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace FormPlacement {

namespace {

constexpr int NoPosition = -1;
// A stored width or height of this many pixels or fewer is not taken over.
constexpr int64_t SmallestRestoredExtent = 10;

int clampToInt(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int64_t widthOf(const Rect& r) {
    return int64_t{r.Right} - r.Left;
}
int64_t heightOf(const Rect& r) {
    return int64_t{r.Bottom} - r.Top;
}

Point pointOf(int64_t x, int64_t y) {
    return {clampToInt(x), clampToInt(y)};
}

// The edge pair from start with the given extent; start gives way near INT_MAX so that the
// extent stays exact.
void setSpan(int& start, int& end, int extent) {
    start = clampToInt(std::min<int64_t>(start, int64_t{std::numeric_limits<int>::max()} - extent));
    end = clampToInt(int64_t{start} + extent);
}

} // namespace

Rect RectOf(int left, int top, int width, int height) {
    return {left, top, clampToInt(int64_t{left} + width), clampToInt(int64_t{top} + height)};
}

void KeepRectOnScreen(const Rect& workArea, Rect& rect) {
    const int64_t width = std::max<int64_t>(widthOf(rect), 0);
    const int64_t height = std::max<int64_t>(heightOf(rect), 0);
    int64_t left = rect.Left;
    int64_t top = rect.Top;
    if (left > workArea.Right - width)
        left = workArea.Right - width;
    if (top > workArea.Bottom - height)
        top = workArea.Bottom - height;
    // Left and top edges last: they win when the rectangle is larger than the work area.
    if (left < workArea.Left)
        left = workArea.Left;
    if (top < workArea.Top)
        top = workArea.Top;
    rect.Left = clampToInt(left);
    rect.Top = clampToInt(top);
    rect.Right = clampToInt(left + width);
    rect.Bottom = clampToInt(top + height);
}

Point PlaceTopLeft(const Rect& workArea, int, int) {
    return {workArea.Left, workArea.Top};
}

Point PlaceTopRight(const Rect& workArea, int width, int) {
    return pointOf(int64_t{workArea.Right} - width, workArea.Top);
}

Point PlaceBottomLeft(const Rect& workArea, int, int height) {
    return pointOf(workArea.Left, int64_t{workArea.Bottom} - height);
}

Point PlaceBottomRight(const Rect& workArea, int width, int height) {
    return pointOf(int64_t{workArea.Right} - width, int64_t{workArea.Bottom} - height);
}

Point CenterForm(const Rect& workArea, int width, int height) {
    // Integer division truncates toward zero, also for a negative excess.
    return pointOf(workArea.Left + (widthOf(workArea) - width) / 2,
                   workArea.Top + (heightOf(workArea) - height) / 2);
}

std::string FormInfoFile() {
    return KWFiles::AppFolder() + "forminfo.ini";
}

std::string SectionName(const std::string& name) {
    return name + "Position";
}

std::optional<Rect> ReadSavedRect(const std::string& name) {
    const std::string file = FormInfoFile();
    const std::string section = SectionName(name);
    Rect r;
    r.Left = KWIni::ReadInteger(file, section, "Left", NoPosition);
    if (r.Left == NoPosition)
        return std::nullopt;
    r.Top = KWIni::ReadInteger(file, section, "Top", NoPosition);
    r.Right = KWIni::ReadInteger(file, section, "Right", NoPosition);
    r.Bottom = KWIni::ReadInteger(file, section, "Bottom", NoPosition);
    return r;
}

std::optional<FormState> ReadSavedState(const std::string& name) {
    switch (KWIni::ReadInteger(FormInfoFile(), SectionName(name), "State", 0)) {
    case 0:
        return FormState::Normal;
    case 1:
        return FormState::Maximized;
    case 2:
        return FormState::Minimized;
    default:
        return std::nullopt;
    }
}

RestorePlan PlanRestore(const Rect& saved, const Rect& workArea, bool skipSize, int formWidth,
                        int formHeight) {
    Rect r = saved;
    // A negative extent is no size at all: the form keeps its own and stays wholly visible.
    if (widthOf(r) < 0)
        setSpan(r.Left, r.Right, std::max(formWidth, 0));
    if (heightOf(r) < 0)
        setSpan(r.Top, r.Bottom, std::max(formHeight, 0));
    KeepRectOnScreen(workArea, r);

    RestorePlan plan;
    plan.TopLeft = {r.Left, r.Top};
    if (!skipSize) {
        if (heightOf(r) > SmallestRestoredExtent)
            plan.Height = clampToInt(heightOf(r));
        if (widthOf(r) > SmallestRestoredExtent)
            plan.Width = clampToInt(widthOf(r));
    }
    return plan;
}

void WriteSavedPosition(const std::string& name, FormState state, const Rect& normalBounds) {
    const std::string file = FormInfoFile();
    const std::string section = SectionName(name);
    // One write for the whole place: a refused file then fails once, not five times.
    TKWIniFile place;
    place.WriteInteger(section, "State", static_cast<int>(state));
    place.WriteInteger(section, "Top", normalBounds.Top);
    place.WriteInteger(section, "Left", normalBounds.Left);
    place.WriteInteger(section, "Right", normalBounds.Right);
    place.WriteInteger(section, "Bottom", normalBounds.Bottom);
    UnsavedFiles::WriteChanges("The window places", file, place.Changes());
}

} // namespace FormPlacement
