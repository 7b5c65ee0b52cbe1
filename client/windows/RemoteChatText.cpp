#include "RemoteChatText.h"

#include "ChatBounds.h"
#include "DisplayBounds.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// A long text goes into the kept part this much at a time, each part trimmed before the next.
constexpr qsizetype PartUnits = 256 * 1024;
constexpr size_t PartBytes = 256 * 1024;
// A line that starts within this much before the kept part's bound is kept whole.
constexpr int WholeLineSlack = ChatBounds::MaxLineShown;
// How far from a position its whole character is looked for.
constexpr int CharacterReach = 64;

bool isLineFeed(QChar Character) {
    return Character == QChar('\n');
}

// Keeps the ascending positions of the characters Is holds for across an edit: those in the
// Length units replaced at Start go, those of Text come, those after move.
template <typename Is>
void replacePositions(std::vector<int>& Positions, int Start, int Length, QStringView Text, Is is) {
    const int end = Start + Length;
    const int delta = static_cast<int>(Text.size()) - Length;
    const auto first = std::lower_bound(Positions.begin(), Positions.end(), Start);
    const auto last = std::lower_bound(first, Positions.end(), end);
    std::vector<int> inserted;
    for (qsizetype i = 0; i < Text.size(); ++i)
        if (is(Text[i]))
            inserted.push_back(Start + static_cast<int>(i));
    for (auto it = last; it != Positions.end(); ++it)
        *it += delta;
    const auto at = Positions.erase(first, last);
    Positions.insert(at, inserted.begin(), inserted.end());
}

// Lets go of the positions before Cut and moves the rest back by it; returns how many went.
int64_t dropPositions(std::vector<int>& Positions, int Cut) {
    const auto firstKept = std::lower_bound(Positions.begin(), Positions.end(), Cut);
    const int64_t gone = firstKept - Positions.begin();
    Positions.erase(Positions.begin(), firstKept);
    for (int& pos : Positions)
        pos -= Cut;
    return gone;
}
} // namespace

KeystrokePositions::LineBreaks TRemoteChatText::Breaks() const {
    return {static_cast<int>(kept_.size()), static_cast<int>(lineFeeds_.size()),
            [this](int i) { return lineFeeds_[static_cast<size_t>(i)]; }};
}

TRemoteChatText::Position TRemoteChatText::Clamp(Position Pos) const {
    return std::clamp<Position>(Pos, 0, Length());
}

void TRemoteChatText::Clear() {
    kept_.clear();
    breaks_.clear();
    lineFeeds_.clear();
    dropped_ = 0;
    droppedWire_ = 0;
    droppedBreaks_ = 0;
    headMissing_ = 0;
    head_.clear();
}

void TRemoteChatText::Replace(Position Start, Position Length, QStringView Text) {
    const Position start = Clamp(Start);
    const Position end = start + std::clamp<Position>(Length, 0, this->Length() - start);
    if (Text.size() > PartUnits) {
        Replace(start, end - start, {});
        Position at = start;
        for (qsizetype from = 0; from < Text.size(); from += PartUnits) {
            const QStringView part = Text.mid(from, PartUnits);
            Replace(at, 0, part);
            at += part.size();
        }
        return;
    }
    if (start >= dropped_) {
        ReplaceKept(static_cast<int>(start - dropped_), static_cast<int>(end - start), Text);
        Trim();
        return;
    }
    // Before the kept part: the characters are only counted, its line breaks as one character
    // each when they go, as they are not known.
    const Position removedBefore = std::min(end, dropped_) - start;
    const Position removedKept = std::max<Position>(end - dropped_, 0);
    dropped_ -= removedBefore;
    droppedWire_ = std::max<int64_t>(droppedWire_ - removedBefore, dropped_);
    droppedBreaks_ = std::min<int64_t>(droppedBreaks_, dropped_);
    if (removedKept > 0)
        ReplaceKept(0, static_cast<int>(removedKept), {});
    dropped_ += Text.size();
    droppedWire_ += Text.size() + Text.count(QChar('\n'));
    droppedBreaks_ += std::count_if(Text.begin(), Text.end(), richtext::DisplayBounds::IsLineEnd);
    if (dropped_ == 0) {
        droppedWire_ = 0;
        droppedBreaks_ = 0;
        headMissing_ = 0;
        head_.clear();
    }
}

void TRemoteChatText::ReplaceKept(int Start, int Length, QStringView Text) {
    replacePositions(breaks_, Start, Length, Text, richtext::DisplayBounds::IsLineEnd);
    replacePositions(lineFeeds_, Start, Length, Text, isLineFeed);
    // A key at the end grows the text in place.
    if (Length == 0)
        kept_.insert(Start, Text.data(), Text.size());
    else
        kept_.replace(Start, Length, Text.data(), Text.size());
}

TRemoteChatText::Position TRemoteChatText::ReplaceUtf8(Position Start, Position Length,
                                                       std::string_view Utf8) {
    Replace(Start, Length, {});
    const Position start = Clamp(Start);
    Position at = start;
    // Every part is decoded into the same buffer.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString part;
    while (!Utf8.empty()) {
        // A part of whole characters, with a CR LF pair in one piece.
        size_t bytes = ChatBounds::WholeCharacters(Utf8, PartBytes);
        if (bytes < Utf8.size() && Utf8[bytes - 1] == '\r' && Utf8[bytes] == '\n')
            ++bytes;
        const QByteArrayView bytesView(Utf8.data(), static_cast<qsizetype>(bytes));
        part.resize(decoder.requiredSpace(bytesView.size()));
        QChar* const first = part.data();
        QChar* end = decoder.appendToBuffer(first, bytesView);
        if (bytesView.contains('\r')) {
            // CR LF and CR alone as '\n'.
            QChar* out = first;
            for (const QChar* in = first; in != end; ++in) {
                if (*in != QChar('\r'))
                    *out++ = *in;
                else if (in + 1 == end || in[1] != QChar('\n'))
                    *out++ = QChar('\n');
            }
            end = out;
        }
        const QStringView text(first, end);
        Replace(at, 0, text);
        at += text.size();
        Utf8.remove_prefix(bytes);
    }
    return at - start;
}

void TRemoteChatText::Trim() {
    if (kept_.size() <= KeptBound + WholeLineSlack)
        return;
    int cut = static_cast<int>(kept_.size()) - KeptBound;
    const int line = LineOf(cut);
    const int start = LineStart(line);
    if (cut - start <= WholeLineSlack) {
        // Whole lines go.
        cut = start;
        headMissing_ = 0;
        head_.clear();
    } else {
        // A long line is kept from within, with its first units as shown and the count of the
        // characters that go.
        if (kept_[cut].isLowSurrogate() && kept_[cut - 1].isHighSurrogate())
            --cut;
        if (line > 0 || headMissing_ == 0) {
            const QStringView whole = QStringView(kept_).sliced(start, LineEnd(line) - start);
            head_ = whole.first(ChatBounds::ShownLength(whole)).toString();
            headMissing_ = 0;
        }
        headMissing_ += ChatBounds::Characters(QStringView(kept_).sliced(start, cut - start));
    }
    droppedBreaks_ += dropPositions(breaks_, cut);
    droppedWire_ += cut + dropPositions(lineFeeds_, cut);
    kept_.remove(0, cut);
    dropped_ += cut;
}

int TRemoteChatText::LineOf(int Pos) const {
    return static_cast<int>(std::lower_bound(breaks_.begin(), breaks_.end(), Pos) - breaks_.begin());
}

int TRemoteChatText::LineStart(int Line) const {
    return Line == 0 ? 0 : breaks_[static_cast<size_t>(Line - 1)] + 1;
}

int TRemoteChatText::LineEnd(int Line) const {
    return Line < static_cast<int>(breaks_.size()) ? breaks_[static_cast<size_t>(Line)]
                                                   : static_cast<int>(kept_.size());
}

TRemoteChatText::Position TRemoteChatText::PreviousCharacter(Position Pos) const {
    const Position pos = Clamp(Pos);
    if (pos <= dropped_)
        return std::max<Position>(pos - 1, 0);
    const int at = static_cast<int>(pos - dropped_);
    const int line = LineOf(at);
    // At a line's start the character before is the line break.
    if (at == LineStart(line))
        return pos - 1;
    return dropped_ + CharacterBoundary(line, at, false);
}

TRemoteChatText::Position TRemoteChatText::NextCharacter(Position Pos) const {
    const Position pos = Clamp(Pos);
    if (pos < dropped_)
        return pos + 1;
    const int at = static_cast<int>(pos - dropped_);
    if (at == static_cast<int>(kept_.size()))
        return pos;
    const int line = LineOf(at);
    if (at == LineEnd(line))
        return pos + 1;
    return dropped_ + CharacterBoundary(line, at, true);
}

int TRemoteChatText::CharacterBoundary(int Line, int At, bool Forward) const {
    // The characters around the position within its line are enough to find where its
    // character ends; one longer than that reach is taken a reach at a time.
    const int from = std::max(LineStart(Line), At - CharacterReach);
    const int to = std::min(LineEnd(Line), At + CharacterReach);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(kept_).sliced(from, to - from));
    finder.setPosition(At - from);
    const qsizetype boundary = Forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    if (boundary < 0)
        return Forward ? to : from;
    return from + static_cast<int>(boundary);
}

TRemoteChatText::Position TRemoteChatText::FromWire(int64_t WirePos) const {
    if (WirePos >= droppedWire_)
        return dropped_ + KeystrokePositions::FromWire(Breaks(), WirePos - droppedWire_);
    // Before the kept part, counted back from it.
    return std::max<Position>(WirePos - (droppedWire_ - dropped_), 0);
}

int64_t TRemoteChatText::ToWire(Position Pos) const {
    const Position pos = Clamp(Pos);
    if (pos >= dropped_)
        return droppedWire_ + KeystrokePositions::ToWire(Breaks(), static_cast<int>(pos - dropped_));
    return pos + (droppedWire_ - dropped_);
}

TRemoteChatText::Span TRemoteChatText::FromWire(int64_t WireStart, int64_t WireLength) const {
    const int64_t wireLength = ToWire(Length());
    const int64_t start = std::clamp<int64_t>(WireStart, 0, wireLength);
    const int64_t end = start + std::clamp<int64_t>(WireLength, 0, wireLength - start);
    const Position from = FromWire(start);
    return {from, FromWire(end) - from};
}

TRemoteChatText::View TRemoteChatText::Shown(Position Caret) const {
    const int lines = static_cast<int>(breaks_.size()) + 1;
    const int caret = Caret >= dropped_ ? static_cast<int>(Clamp(Caret) - dropped_) : -1;
    const int current = caret >= 0 ? LineOf(caret) : -1;
    // The part of a line shown, and the characters of it before and after that part.
    struct Piece {
        Position From = 0;
        QStringView Text;
        qsizetype Before = 0;
        qsizetype After = 0;
        int Lines() const { return 1 + (Before > 0 ? 1 : 0) + (After > 0 ? 1 : 0); }
    };
    const auto pieceOf = [&](int line) {
        const int from = LineStart(line);
        const QStringView whole = QStringView(kept_).sliced(from, LineEnd(line) - from);
        // A first line kept from within shows the first units it had.
        const bool partial = line == 0 && headMissing_ > 0;
        if (line == current) {
            // The part around the caret moves by half the bound at a time, so a key at the line's
            // end changes only that end, and the part always holds the caret.
            constexpr int Bound = ChatBounds::MaxCurrentLineShown;
            constexpr int Step = Bound / 2;
            int start = whole.size() > Bound ? std::max(0, (caret - from) / Step * Step - Step) : 0;
            if (start > 0 && whole[start].isLowSurrogate() && whole[start - 1].isHighSurrogate())
                --start;
            const QStringView rest = whole.sliced(start);
            const QStringView shown = rest.first(ChatBounds::ShownLength(rest, Bound));
            return Piece{dropped_ + from + start, shown,
                         (partial ? headMissing_ : 0) + ChatBounds::Characters(whole.first(start)),
                         ChatBounds::Characters(rest.sliced(shown.size()))};
        }
        const QStringView text = partial ? QStringView(head_) : whole;
        const QStringView shown = text.first(ChatBounds::ShownLength(text));
        if (partial) {
            // It stands before the kept part, so that every kept position of it is past what is
            // shown.
            return Piece{dropped_ - shown.size(), shown, 0,
                         headMissing_ + ChatBounds::Characters(whole) - ChatBounds::Characters(shown)};
        }
        return Piece{dropped_ + from, shown, 0, ChatBounds::Characters(whole.sliced(shown.size()))};
    };
    // From the last line up, as long as the pane has room for the next one, and a line for
    // saying what is left out above.
    std::vector<Piece> pieces;
    int units = ChatBounds::MaxPaneShown;
    int shownLines = ChatBounds::MaxLinesShown - 1;
    int first = lines - 1;
    for (; first >= 0; --first) {
        Piece piece = pieceOf(first);
        if (piece.Text.size() > units || piece.Lines() > shownLines)
            break;
        units -= static_cast<int>(piece.Text.size()) + 1;
        shownLines -= piece.Lines();
        pieces.push_back(piece);
    }
    View view;
    // The lines before the kept part are its line ends.
    const int64_t earlier = (first + 1) + droppedBreaks_;
    if (earlier > 0)
        view.Text += ChatBounds::EarlierLinesLine(earlier) + QChar('\n');
    view.Body = static_cast<int>(view.Text.size());
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        if (piece != pieces.rbegin())
            view.Text += QChar('\n');
        if (piece->Before > 0)
            view.Text += ChatBounds::CutHeadLine(piece->Before) + QChar('\n');
        view.Lines.push_back(
            {piece->From, static_cast<int>(view.Text.size()), static_cast<int>(piece->Text.size())});
        view.Text += piece->Text;
        if (piece->After > 0)
            view.Text += QChar('\n') + ChatBounds::CutLine(piece->After);
    }
    return view;
}

int TRemoteChatText::View::ViewPosition(Position Pos) const {
    // The last line shown that starts at or before the position.
    const auto after = std::upper_bound(Lines.begin(), Lines.end(), Pos,
                                        [](Position pos, const Line& line) { return pos < line.From; });
    if (after == Lines.begin())
        return 0;
    const Line& line = *(after - 1);
    return line.At + static_cast<int>(std::min<Position>(Pos - line.From, line.Shown));
}
