#include "RemoteChatText.h"

#include "ChatBounds.h"

#include <algorithm>

KeystrokePositions::LineBreaks TRemoteChatText::Breaks() const {
    return {Length(), static_cast<int>(breaks_.size()),
            [this](int i) { return breaks_[static_cast<size_t>(i)]; }};
}

int TRemoteChatText::Clamp(int Pos) const {
    return std::clamp(Pos, 0, Length());
}

void TRemoteChatText::Replace(int Start, int Length, const QString& Text) {
    const int start = Clamp(Start);
    const int end = std::clamp(start + std::max(Length, 0), start, this->Length());
    const int delta = static_cast<int>(Text.size()) - (end - start);
    const auto first = std::lower_bound(breaks_.begin(), breaks_.end(), start);
    const auto last = std::lower_bound(first, breaks_.end(), end);
    std::vector<int> inserted;
    for (qsizetype i = 0; i < Text.size(); ++i)
        if (Text[i] == QChar('\n'))
            inserted.push_back(start + static_cast<int>(i));
    for (auto it = last; it != breaks_.end(); ++it)
        *it += delta;
    const auto at = breaks_.erase(first, last);
    breaks_.insert(at, inserted.begin(), inserted.end());
    // A first text is shared, not copied: a peer's paste may be megabytes.
    if (text_.isEmpty())
        text_ = Text;
    else
        text_.replace(start, end - start, Text);
}

int TRemoteChatText::LineOf(int Pos) const {
    return static_cast<int>(std::lower_bound(breaks_.begin(), breaks_.end(), Pos) - breaks_.begin());
}

int TRemoteChatText::LineStart(int Line) const {
    return Line == 0 ? 0 : breaks_[static_cast<size_t>(Line - 1)] + 1;
}

int TRemoteChatText::LineEnd(int Line) const {
    return Line < static_cast<int>(breaks_.size()) ? breaks_[static_cast<size_t>(Line)] : Length();
}

bool TRemoteChatText::LinesWithin(int From, int To) const {
    for (int line = LineOf(Clamp(From)), last = LineOf(Clamp(To)); line <= last; ++line)
        if (LineEnd(line) - LineStart(line) > ChatBounds::MaxLineShown)
            return false;
    return true;
}

int TRemoteChatText::TailStart() const {
    const int from = Length() - ChatBounds::MaxPaneShown;
    if (from <= 0)
        return 0;
    // The first line that starts at or after it.
    const auto brk = std::lower_bound(breaks_.begin(), breaks_.end(), from - 1);
    return brk == breaks_.end() ? Length() : *brk + 1;
}

TRemoteChatText::View TRemoteChatText::Shown() const {
    View view;
    // From the last line up, as long as the pane has room for the next one.
    int budget = ChatBounds::MaxPaneShown;
    int first = static_cast<int>(breaks_.size());
    for (; first >= 0; --first) {
        const int length = LineEnd(first) - LineStart(first);
        const int shown = std::min(length, ChatBounds::MaxLineShown);
        if (shown > budget)
            break;
        budget -= shown + 1;
    }
    for (int line = first + 1; line <= static_cast<int>(breaks_.size()); ++line) {
        const int from = LineStart(line);
        const int length = LineEnd(line) - from;
        const int shown = std::min(length, ChatBounds::MaxLineShown);
        if (!view.Text.isEmpty())
            view.Text += QChar('\n');
        view.Lines.push_back({from, static_cast<int>(view.Text.size()), shown});
        view.Text += QStringView(text_).mid(from, shown);
        if (shown < length)
            view.Text += QChar('\n') + ChatBounds::CutLine(length - shown);
    }
    return view;
}

int TRemoteChatText::View::ViewPosition(int Pos) const {
    // The last line shown that starts at or before the position.
    const auto after = std::upper_bound(Lines.begin(), Lines.end(), Pos,
                                        [](int pos, const Line& line) { return pos < line.From; });
    if (after == Lines.begin())
        return 0;
    const Line& line = *(after - 1);
    return line.At + std::min(Pos - line.From, line.Shown);
}
