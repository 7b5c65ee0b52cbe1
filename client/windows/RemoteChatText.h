#pragma once
// The whole text of the peer's box in a private chat, kept apart from what the window shows.
// Every command of the peer applies here, so positions agree with the peer's box whatever its
// size; the window shows the text from TailStart on while its lines are short (ChatBounds), and
// otherwise a bounded view of it (Shown). Line breaks are kept as one character ('\n'), as our editors keep
// them.
#include "KeystrokePositions.h"

#include <QString>
#include <QStringView>

#include <vector>

class TRemoteChatText {
public:
    // A bounded view of the text: its last lines, each cut to a bound, and where each shown
    // line stands in the text and in the view.
    struct View {
        QString Text;
        struct Line {
            int From = 0;  // position of the line in the kept text
            int At = 0;    // position of the line in the view
            int Shown = 0; // characters of it shown
        };
        std::vector<Line> Lines;
        // The view position of a position of the kept text: in a line cut short, its end; before
        // the first line shown, 0.
        int ViewPosition(int Pos) const;
    };

    int Length() const { return static_cast<int>(text_.size()); }
    const QString& Text() const { return text_; }
    KeystrokePositions::LineBreaks Breaks() const;
    // The position clamped to the text.
    int Clamp(int Pos) const;

    // Replaces Length characters from Start (both clamped) by Text.
    void Replace(int Start, int Length, const QString& Text);

    // True when the lines that hold a position of From..To are within the shown line bound.
    bool LinesWithin(int From, int To) const;
    // Where the scroll-back starts: the first line from which the rest of the text is within the
    // shown pane bound (the end of the text when even the last line is longer).
    int TailStart() const;
    // The last lines, from the end, up to the pane bound; each line cut to the line bound with
    // the cut line below it.
    View Shown() const;

private:
    // The index of the line that holds the position.
    int LineOf(int Pos) const;
    int LineStart(int Line) const;
    int LineEnd(int Line) const;

    QString text_;
    // Positions of the '\n' of text_, ascending.
    std::vector<int> breaks_;
};
