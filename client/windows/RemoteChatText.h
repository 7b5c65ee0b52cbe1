#pragma once
// The peer's text in a private chat, kept apart from what the window shows. Every command of the
// peer applies here, so positions agree with the peer's box whatever its size; the window shows
// a bounded view of it (Shown).
//
// Only the text's last part is kept, about KeptBound UTF-16 units of whole lines (a line too
// long for that is kept from within, with its first shown characters and its length), so memory
// stays flat however much the peer sends. The characters before the kept part are counted, not
// kept: an edit there keeps the positions after it right and changes nothing that is shown.
// Positions are 64-bit: a long chat may pass 2 Gi characters. Line breaks are kept as one
// character ('\n'), as our editors keep them; the peer counts one as two (KeystrokePositions).
// A line also ends at every other character the text document makes a line at (the line and
// paragraph separators, the frame marks: richtext::DisplayBounds::IsLineEnd), as the view's
// bounds count lines; the peer counts each of those as one.
#include "KeystrokePositions.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <string_view>
#include <vector>

class TRemoteChatText {
public:
    using Position = int64_t;
    struct Span {
        Position Start = 0;
        Position Length = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };

    // About this many UTF-16 units of the text's end are kept.
    static constexpr int KeptBound = 2 << 20;

    // A bounded view of the text: its last lines up to the pane's bounds on units and lines, each
    // cut to the line bound with the cut line below it, and where each shown line stands in the
    // text and in the view; a line above says how many earlier lines are not shown. The line
    // that holds the peer's caret, laid out again at each of its keys, shows its part around
    // the caret up to the current line's bound (its newest characters while the peer types at
    // its end), with lines saying how many characters before and after it are not shown.
    struct View {
        QString Text;
        // Where the lines start, after the line counting the earlier ones.
        int Body = 0;
        struct Line {
            Position From = 0; // position of the line in the text
            int At = 0;        // position of the line in the view
            int Shown = 0;     // units of it shown
        };
        std::vector<Line> Lines;
        // The view position of a position of the text: in a line cut short, its end; before the
        // first line shown, 0.
        int ViewPosition(Position Pos) const;
    };

    // The whole text's length, kept or not.
    Position Length() const { return dropped_ + kept_.size(); }
    // The position clamped to the text.
    Position Clamp(Position Pos) const;
    // Where the kept part starts, and its characters.
    Position KeptFrom() const { return dropped_; }
    const QString& Kept() const { return kept_; }

    // Replaces Length characters from Start (both clamped) by Text.
    void Replace(Position Start, Position Length, QStringView Text);
    // The same with the peer's UTF-8 text, its line breaks (CR LF, CR or LF) made '\n'; it is
    // decoded a part at a time, so a long text never stands whole in memory. Returns the
    // characters inserted.
    Position ReplaceUtf8(Position Start, Position Length, std::string_view Utf8);
    // Empties the text, the part not kept included.
    void Clear();

    // Where the whole character before or after a position starts or ends, as an editor's caret
    // keys step over it: a surrogate pair, a letter with its accents, a line break. Before the
    // kept part a character is one unit, as the text there is not known.
    Position PreviousCharacter(Position Pos) const;
    Position NextCharacter(Position Pos) const;

    // A position of the peer as a position of the text, clamped; one between the two characters
    // of a line break stands before it. Positions before the kept part are estimates, as the
    // line breaks there are not known.
    Position FromWire(int64_t WirePos) const;
    int64_t ToWire(Position Pos) const;
    // A negative length selects nothing; the run ends at the end of the text at the latest.
    Span FromWire(int64_t WireStart, int64_t WireLength) const;

    View Shown(Position Caret) const;

private:
    KeystrokePositions::LineBreaks Breaks() const;
    // Replace within the kept part, at a kept position.
    void ReplaceKept(int Start, int Length, QStringView Text);
    // Lets go of the kept part's start while it is over the bound.
    void Trim();
    // The index of the kept line that holds a kept position, and its ends.
    int LineOf(int Pos) const;
    int LineStart(int Line) const;
    int LineEnd(int Line) const;
    // The kept position where the character at a kept position within a line ends (Forward) or
    // where the one before it starts.
    int CharacterBoundary(int Line, int At, bool Forward) const;

    QString kept_;
    // Positions of the line ends of kept_, ascending: its lines.
    std::vector<int> breaks_;
    // Positions of the '\n' of kept_ among them, ascending: the breaks the peer counts as two.
    std::vector<int> lineFeeds_;
    // The characters before kept_, as many as the peer counts them, and the line ends among them
    // (estimates once the peer edited there).
    Position dropped_ = 0;
    int64_t droppedWire_ = 0;
    int64_t droppedBreaks_ = 0;
    // When kept_ starts within a line: the characters (not units) of that line not kept, and its
    // first units as shown.
    Position headMissing_ = 0;
    QString head_;
};
