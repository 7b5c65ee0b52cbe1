#pragma once
// Where a window goes on the screen, and what forminfo.ini remembers of it, without any
// window in sight: the window side (KWFormUtils) reads and sets the form, this unit decides.
//
// All arithmetic runs in 64 bits and every result is clamped into int range, because the
// edges come from a file that anyone can edit (Left=2147483647, Right=-2147483648 must not
// wrap). A rectangle whose Right lies left of its Left (or Bottom above Top) has a negative
// extent; KeepRectOnScreen takes such an extent as 0, and a restore replaces it by the form's
// present extent so that the window still lands wholly inside the work area.
#include <optional>
#include <string>

namespace FormPlacement {

// Screen pixels; Right and Bottom lie just past the last column and row (Left + width).
struct Rect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    int X = 0;
    int Y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

// The value stored under "State".
enum class FormState { Normal = 0, Maximized = 1, Minimized = 2 };

// A rectangle from a position and a size, clamped into int range.
Rect RectOf(int left, int top, int width, int height);

// Moves rect, keeping its width and height, so that it lies inside workArea; a rectangle
// larger than the work area ends with its top-left corner on the work area's.
void KeepRectOnScreen(const Rect& workArea, Rect& rect);

// Top-left corner of a form of the given size for each fixed placement.
Point PlaceTopLeft(const Rect& workArea, int width, int height);
Point PlaceTopRight(const Rect& workArea, int width, int height);
Point PlaceBottomLeft(const Rect& workArea, int width, int height);
Point PlaceBottomRight(const Rect& workArea, int width, int height);
// The excess is halved toward zero, so a form wider than the work area by an odd number
// of pixels sits half the excess (rounded toward zero) left of the work area.
Point CenterForm(const Rect& workArea, int width, int height);

// The full path of forminfo.ini, taken afresh at each call from the client folder.
std::string FormInfoFile();
// The section that holds name's entry.
std::string SectionName(const std::string& name);

// The stored edges of name's entry; nothing when no position is stored ("Left" reads -1).
std::optional<Rect> ReadSavedRect(const std::string& name);
// The stored state when it is 0, 1 or 2; nothing for any other value.
std::optional<FormState> ReadSavedState(const std::string& name);

// What a restore does to the form: always its position, its size only where given.
struct RestorePlan {
    Point TopLeft;
    std::optional<int> Width;
    std::optional<int> Height;
};

// Keeps the saved rectangle inside workArea; the size is taken over unless skipSize, and each
// extent separately only when it is more than 10 pixels. formWidth and formHeight stand in
// for a negative saved extent.
RestorePlan PlanRestore(const Rect& saved, const Rect& workArea, bool skipSize, int formWidth,
                        int formHeight);

// Writes name's entry: "State", then "Top", "Left", "Right", "Bottom" of the normal bounds.
// A write the folder refuses is kept and written later (UnsavedFiles); reads meanwhile see it.
void WriteSavedPosition(const std::string& name, FormState state, const Rect& normalBounds);

} // namespace FormPlacement
