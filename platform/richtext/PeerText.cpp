#include "PeerText.h"

#include "DisplayBounds.h"
#include "Document.h"
#include "HtmlBound.h"
#include "HtmlElements.h"
#include "HtmlEntities.h"
#include "HtmlScanner.h"
#include "MarkLinks.h"
#include "PeerStyle.h"
#include "WrapPlace.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace richtext::PeerText {

namespace {

using Kind = HtmlScanner::Kind;
using WhiteSpace = PeerStyle::WhiteSpace;

// Elements open at once that still add their format; deeper ones show their text only.
constexpr qsizetype MaxOpen = 64;
// Characters of one word before a place to wrap is made in it.
constexpr int MaxWordLength = 64;

// Distinct font faces in one body: each new face costs a font lookup.
constexpr qsizetype MaxFamilies = 8;

using HtmlElements::IsBlock;
using HtmlElements::IsHidden;
using HtmlElements::IsOneOf;

bool isVoid(QStringView name) {
    return IsOneOf(name, {u"br", u"img", u"hr", u"meta", u"link", u"input", u"area", u"base", u"col",
                          u"param", u"wbr", u"embed", u"source", u"track"});
}

// White space that HTML runs together.
bool isCollapsible(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Control characters show as nothing, and each would cost a font lookup.
bool isControl(QChar c) {
    return (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() == 0x7F;
}

// A place where Qt may wrap a line. The no-break spaces hold their neighbours together, so a run
// of them is one long word.
bool isWrappingSpace(QChar c) {
    return c.isSpace() && c != QChar::Nbsp && c != u'\u2007' && c != u'\u202F';
}

// How a paragraph is laid out: nothing of it is the peer's own length.
struct BlockLook {
    Qt::Alignment align;
    qreal topMargin = 0;
    qreal bottomMargin = 0;
    int headingLevel = 0;
    QBrush background{};
};

// Writes paragraphs, text, line breaks and pictures at a cursor, counting what it wrote.
class Writer {
public:
    Writer(QTextCursor& at, const EmoticonCodes& codes, bool bounded, DisplayBounds::Bound limit = {})
        : at_(at), codes_(codes), bounded_(bounded), limit_(limit) {
        for (const EmoticonCode& code : codes_)
            if (!code.code.isEmpty() && code.tile >= 0 && code.tile < EmoticonCount)
                firsts_ += code.code[0].toCaseFolded();
        at_.movePosition(QTextCursor::End);
        blockUsed_ = !at_.document()->isEmpty();
        pendingBreak_ = blockUsed_;
        // One edit: the layout is told once, and no insertion measures the line it lands in
        // (each would, and a long line would cost its length every time).
        at_.beginEditBlock();
    }
    ~Writer() {
        placeEmoticons();
        at_.endEditBlock();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool truncated() const { return truncated_; }
    // Grows with everything written: an element that saw no growth was empty.
    quint64 written() const { return written_; }

    void blockBreak() { pendingBreak_ = true; }

    // A list begins, inside the lists still open: the first paragraph of each item right in it
    // is numbered in it, and it is indented by how deep it lies, as Qt indents it.
    void openList(QTextListFormat::Style style, const PeerStyle::Spacing& spacing) {
        QTextListFormat format;
        format.setStyle(style);
        format.setIndent(std::min(int(lists_.size()) + 1, DisplayBounds::MaxIndent));
        lists_.append(List{format, spacing});
    }

    // Qt puts a list's space below on its last item.
    void closeList() {
        const List list = lists_.takeLast();
        if (list.lastItem < 0)
            return;
        QTextCursor item(at_.document()->findBlockByNumber(list.lastItem));
        if (item.blockFormat().bottomMargin() >= list.spacing.bottom)
            return;
        QTextBlockFormat below;
        below.setBottomMargin(list.spacing.bottom);
        item.mergeBlockFormat(below);
    }

    void openItem() { items_.append(Item{lists_.size() - 1}); }
    void closeItem() { items_.removeLast(); }

    // Text as written in the body (entities decoded), white space run together or kept.
    void text(QStringView run, const QTextCharFormat& format, const BlockLook& look, bool keepSpace) {
        QString piece;
        bool space = lastWasSpace_ || pendingBreak_ || !blockUsed_;
        for (qsizetype i = 0; i < run.size(); ++i) {
            const QChar c = run[i];
            if (keepSpace && (c == u'\n' || c == u'\r')) {
                write(piece, format, look);
                piece.clear();
                if (truncated_ || !ensureBlock(look))
                    return;
                pendingBreak_ = true;
                space = true;
                if (c == u'\r' && i + 1 < run.size() && run[i + 1] == u'\n')
                    ++i;
            } else if (!keepSpace && isCollapsible(c)) {
                if (!space)
                    piece += u' ';
                space = true;
            } else if (!isControl(c)) {
                piece += c;
                space = false;
            }
        }
        write(piece, format, look);
        lastWasSpace_ = space;
    }

    void lineBreak(const QTextCharFormat& format, const BlockLook& look) {
        write(QString(QChar::LineSeparator), format, look);
        lastWasSpace_ = true;
    }

    void picture(const QString& name, const BlockLook& look) {
        if (!room(1) || !ensureBlock(look))
            return;
        QTextImageFormat image;
        image.setName(name);
        at_.insertImage(image);
        ++count_;
        ++written_;
        lastWasSpace_ = false;
    }

    // A paragraph kept empty.
    void emptyParagraph(const BlockLook& look) {
        if (!room(1))
            return;
        pendingBreak_ = true;
        if (!ensureBlock(look))
            return;
        ++written_;
        pendingBreak_ = true;
    }

    void finish() {
        if (!truncated_) {
            while (!lists_.isEmpty())
                closeList();
            return;
        }
        placeEmoticons();
        at_.insertBlock(QTextBlockFormat(), QTextCharFormat());
        at_.insertText(QLatin1String(DisplayBounds::CutLine), WrapPlace::NoteFormat());
    }

private:
    // True when that many more characters may be written; marks the text cut when not.
    bool room(qsizetype wanted) {
        if (!bounded_ || count_ + wanted <= limit_.chars)
            return true;
        truncated_ = true;
        return false;
    }

    // True when one more line may be laid out; marks the text cut when not.
    bool lineRoom() {
        if (!bounded_ || lines_ < limit_.lines)
            return true;
        truncated_ = true;
        return false;
    }

    // Counts the lines the piece's own line ends begin, and cuts it before the one past the
    // bound.
    void keepLines(QString& piece) {
        for (qsizetype i = 0; i < piece.size(); ++i) {
            if (!DisplayBounds::IsLineEnd(piece[i]))
                continue;
            if (!lineRoom()) {
                piece.truncate(i);
                return;
            }
            ++lines_;
        }
    }

    // False when the paragraph would pass the line bound.
    bool ensureBlock(const BlockLook& look) {
        if (blockUsed_ && !pendingBreak_)
            return true;
        if (!lineRoom())
            return false;
        ++lines_;
        QTextBlockFormat block;
        if (look.align)
            block.setAlignment(look.align);
        qreal topMargin = look.topMargin;
        List* list = listOfNewItem();
        if (list && list->lastItem < 0)
            topMargin = std::max(topMargin, list->spacing.top);
        else if (!list && !lists_.isEmpty())
            block.setIndent(std::min(int(lists_.size()), DisplayBounds::MaxIndent)); // beside its items' text
        if (topMargin > 0)
            block.setTopMargin(topMargin);
        if (look.bottomMargin > 0)
            block.setBottomMargin(look.bottomMargin);
        if (look.headingLevel > 0)
            block.setHeadingLevel(look.headingLevel);
        if (look.background.style() != Qt::NoBrush)
            block.setBackground(look.background);
        if (!blockUsed_) {
            at_.setBlockFormat(block);
            blockUsed_ = true;
        } else {
            placeEmoticons();
            at_.insertBlock(block, QTextCharFormat());
            ++count_;
            wordLength_ = 0;
        }
        pendingBreak_ = false;
        if (!list)
            return true;
        if (!list->list)
            list->list = at_.createList(list->format);
        else
            list->list->add(at_.block());
        list->lastItem = at_.block().blockNumber();
        items_.last().begun = true;
        return true;
    }

    void write(QString piece, const QTextCharFormat& format, const BlockLook& look) {
        if (piece.isEmpty())
            return;
        const qsizetype weight = PeerStyle::Weight(format);
        if (!room(piece.size() * weight)) {
            qsizetype keep = std::max<qsizetype>(0, (limit_.chars - count_) / weight);
            if (keep > 0 && piece[keep - 1].isHighSurrogate())
                --keep;
            piece.truncate(keep);
            if (piece.isEmpty())
                return;
        }
        if (!ensureBlock(look))
            return;
        keepLines(piece);
        if (piece.isEmpty())
            return;
        count_ += piece.size() * weight;
        ++written_;
        qsizetype start = 0;
        for (qsizetype i = 0; i < piece.size();) {
            const EmoticonCode* code =
                emoticons_ < DisplayBounds::MaxEmoticons && firsts_.contains(piece[i].toCaseFolded())
                    ? emoticonAt(piece, i)
                    : nullptr;
            if (!code) {
                ++i;
                continue;
            }
            if (i > start)
                insertWrapped(QStringView(piece).mid(start, i - start), format);
            // Written as text for now: it becomes its picture unless it lies in a web address.
            const qsizetype length = code->code.size();
            codesWritten_.push_back({at_.position(), int(length), code->tile});
            ++emoticons_;
            at_.insertText(piece.mid(i, length), format);
            wordLength_ += int(length);
            i += length;
            start = i;
        }
        if (start < piece.size())
            insertWrapped(QStringView(piece).mid(start), format);
    }

    // Inserts the text with a place to wrap in every long word.
    void insertWrapped(QStringView text, const QTextCharFormat& format) {
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (isWrappingSpace(c)) {
                wordLength_ = 0;
            } else if (++wordLength_ > MaxWordLength && !c.isLowSurrogate()) {
                at_.insertText(text.mid(start, i - start).toString(), format);
                at_.insertText(QString(QChar(WrapPlace::Character)), WrapPlace::Format(format));
                start = i;
                wordLength_ = 1;
            }
        }
        at_.insertText(text.mid(start).toString(), format);
    }

    // The emoticon codes written in the cursor's paragraph become their pictures, last to first,
    // except those in a web address: links are marked from the text, and a picture would cut
    // the address.
    void placeEmoticons() {
        if (codesWritten_.empty())
            return;
        const QTextBlock block = at_.block();
        const std::vector<AddressSpan> addresses = FindAddresses(block.text());
        QTextCursor code(at_.document());
        for (auto written = codesWritten_.rbegin(); written != codesWritten_.rend(); ++written) {
            const int start = written->position - block.position();
            const int end = start + written->length;
            const bool inAddress = std::any_of(addresses.begin(), addresses.end(), [&](const AddressSpan& a) {
                return a.start < end && start < a.end;
            });
            if (inAddress)
                continue;
            code.setPosition(written->position);
            code.setPosition(written->position + written->length, QTextCursor::KeepAnchor);
            code.removeSelectedText();
            insertEmoticon(code, written->tile);
        }
        codesWritten_.clear();
        at_.movePosition(QTextCursor::End);
    }

    // The first code, in the order given, written at that place, without regard to case.
    const EmoticonCode* emoticonAt(QStringView text, qsizetype at) const {
        for (const EmoticonCode& code : codes_)
            if (!code.code.isEmpty() && code.tile >= 0 && code.tile < EmoticonCount &&
                text.mid(at, code.code.size()).compare(code.code, Qt::CaseInsensitive) == 0)
                return &code;
        return nullptr;
    }

    void insertEmoticon(QTextCursor& at, int tile) {
        const QUrl name = EmoticonTileName(tile);
        if (!tilesAdded_[size_t(tile)]) {
            QTextDocument* doc = at_.document();
            if (!doc->resource(QTextDocument::ImageResource, name).isValid())
                doc->addResource(QTextDocument::ImageResource, name, EmoticonTile(tile));
            tilesAdded_[size_t(tile)] = true;
        }
        QTextImageFormat image;
        image.setName(name.toString());
        at.insertImage(image);
    }

    // An emoticon code written as text, waiting for its paragraph's end.
    struct CodeWritten {
        int position; // in the document
        int length;
        int tile;
    };

    struct List {
        QTextListFormat format;
        PeerStyle::Spacing spacing; // above its first item and below its last
        QTextList* list = nullptr;  // made with its first item
        int lastItem = -1;          // the block number of its last item
    };
    // An "li" element open, in the list that many lists out (-1 when in none).
    struct Item {
        qsizetype list = -1;
        bool begun = false; // its first paragraph is written
    };

    // The list whose next item the new paragraph begins, if it begins one.
    List* listOfNewItem() {
        if (items_.isEmpty() || items_.last().begun || items_.last().list < 0 ||
            items_.last().list != lists_.size() - 1)
            return nullptr;
        return &lists_.last();
    }

    QTextCursor& at_;
    const EmoticonCodes& codes_;
    const bool bounded_;
    const DisplayBounds::Bound limit_;
    QString firsts_; // the first character of every code, case folded
    std::array<bool, EmoticonCount> tilesAdded_{};
    QList<List> lists_; // the lists open, innermost last
    QList<Item> items_;
    bool blockUsed_ = false;    // the cursor's paragraph holds something, or was made for it
    bool pendingBreak_ = false; // what comes next starts a new paragraph
    bool lastWasSpace_ = true;
    int wordLength_ = 0;
    std::vector<CodeWritten> codesWritten_;
    bool truncated_ = false;
    qsizetype count_ = 0; // characters written, one in a large font as several (PeerStyle::Weight)
    qsizetype lines_ = 0; // paragraphs and the line ends in them
    qsizetype emoticons_ = 0;
    quint64 written_ = 0;
};

// An element open while the body is read, with what it gives the text inside.
struct Open {
    QString name;
    QTextCharFormat chars;
    BlockLook look;
    bool keepSpace = false;
    bool emptyParagraph = false;
    bool block = false;
    quint64 writtenAt = 0;
    bool list = false; // an "ol" or "ul" the writer opened
    bool item = false; // an "li" the writer opened
};

// Elements whose paragraphs get Qt's space above and below, or none.
bool hasOwnSpacing(QStringView name) {
    return IsOneOf(name, {u"p", u"li", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"});
}

// A picture a body may show: one of ours that the document answers.
bool isOwnPicture(const QTextDocument* doc, const QString& name) {
    const QUrl url(name);
    return Document::IsInternalName(url) && doc->resource(QTextDocument::ImageResource, url).isValid();
}

QString attributeOf(const HtmlScanner::Token& token, QStringView key) {
    for (const HtmlScanner::Attribute& attribute : token.attributes)
        if (attribute.key == key)
            return DecodeEntities(attribute.value);
    return {};
}

} // namespace

void WriteHtml(QTextCursor& At, QStringView Html, const EmoticonCodes& Codes, DisplayBounds::Bound Limit) {
    if (!HtmlBound::FitsLayout(Html)) {
        WritePlain(At, HtmlBound::Flatten(Html, Limit.chars), Codes, Limit);
        return;
    }
    Writer out(At, Codes, true, Limit);
    QList<Open> stack{Open{}};
    QStringList families;
    int hidden = 0;
    bool inStyleSheet = false;
    // Our own composer keeps the white space of its paragraphs through its style sheet.
    bool keepParagraphSpace = false;
    // A document Qt wrote marks itself so; Qt then drops the line ends in its text, which its
    // writer puts between tags.
    bool lineEndsDropped = false;

    HtmlScanner scanner(Html);
    for (HtmlScanner::Token token = scanner.next(); token.kind != Kind::End && !out.truncated();
         token = scanner.next()) {
        const Open& top = stack.last();
        if (token.kind == Kind::Text) {
            if (hidden > 0) {
                if (inStyleSheet && token.text.contains(u"pre-wrap"))
                    keepParagraphSpace = true;
                continue;
            }
            if (lineEndsDropped) {
                QString text = token.text.toString();
                text.remove(u'\n').remove(u'\r');
                out.text(DecodeEntities(text), top.chars, top.look, top.keepSpace);
            } else {
                out.text(DecodeEntities(token.text), top.chars, top.look, top.keepSpace);
            }
            continue;
        }
        if (token.kind != Kind::Open && token.kind != Kind::Close)
            continue;
        const QStringView name = token.anyName ? QStringView() : token.text;
        if (token.kind == Kind::Close) {
            if (IsHidden(name)) {
                hidden = std::max(0, hidden - 1);
                inStyleSheet = inStyleSheet && name != u"style";
                continue;
            }
            qsizetype at = stack.size() - 1;
            while (at > 0 && stack[at].name != name)
                --at;
            if (at == 0) {
                if (IsBlock(name))
                    out.blockBreak();
                continue;
            }
            for (qsizetype i = stack.size() - 1; i >= at; --i) {
                const Open& closed = stack[i];
                if (closed.block) {
                    // Qt keeps an empty paragraph, and an empty item only with our writer's mark.
                    if ((closed.name == u"p" || (closed.item && closed.emptyParagraph)) &&
                        closed.writtenAt == out.written())
                        out.emptyParagraph(closed.look);
                    out.blockBreak();
                }
                if (closed.item)
                    out.closeItem();
                if (closed.list)
                    out.closeList();
            }
            stack.resize(at);
            continue;
        }
        if (IsHidden(name)) {
            if (!token.selfClosed) {
                ++hidden;
                inStyleSheet = inStyleSheet || name == u"style";
            }
            continue;
        }
        if (name == u"br") {
            if (!top.emptyParagraph)
                out.lineBreak(top.chars, top.look);
            continue;
        }
        if (name == u"img") {
            const QString source = attributeOf(token, u"src");
            if (isOwnPicture(At.document(), source))
                out.picture(source, top.look);
            continue;
        }
        if (name == u"hr") {
            out.blockBreak();
            continue;
        }
        if (name == u"meta" && attributeOf(token, u"name") == u"qrichtext" &&
            attributeOf(token, u"content") == u"1")
            lineEndsDropped = true;
        if (name == u"td" || name == u"th")
            out.text(u" ", top.chars, top.look, false);
        if (isVoid(name))
            continue;
        PeerStyle style = PeerStyle::Of(name, token.attributes);
        const bool block = IsBlock(name);
        if (block)
            out.blockBreak();
        if (token.selfClosed || stack.size() >= MaxOpen)
            continue;
        if (style.chars.hasProperty(QTextFormat::FontFamilies)) {
            const QString family = style.chars.fontFamilies().toStringList().value(0);
            if (!families.contains(family)) {
                if (families.size() < MaxFamilies)
                    families.append(family);
                else
                    style.chars.clearProperty(QTextFormat::FontFamilies);
            }
        }
        Open open{name.toString(),      top.chars, top.look,     top.keepSpace,
                  style.emptyParagraph, block,     out.written()};
        // Qt carries a highlight into the elements inside, but not a paragraph's.
        if (top.block)
            open.chars.clearBackground();
        if (block) {
            open.look = BlockLook{open.look.align};
            open.look.headingLevel = style.headingLevel;
            if (style.chars.hasProperty(QTextFormat::BackgroundBrush))
                open.look.background = style.chars.background();
        }
        if (hasOwnSpacing(name)) {
            const PeerStyle::Spacing byDefault = PeerStyle::DefaultSpacing(name);
            open.look.topMargin = PeerStyle::Space(style.topMargin, byDefault.top);
            open.look.bottomMargin = PeerStyle::Space(style.bottomMargin, byDefault.bottom);
        }
        if (style.align)
            open.look.align = *style.align;
        open.chars.merge(style.chars);
        if (style.listStyle && (name == u"ol" || name == u"ul")) {
            // A list in a list has no space of its own.
            const bool nested = std::any_of(stack.begin(), stack.end(), [](const Open& o) { return o.list; });
            const PeerStyle::Spacing byDefault =
                nested ? PeerStyle::Spacing() : PeerStyle::DefaultSpacing(name);
            out.openList(*style.listStyle, {PeerStyle::Space(style.topMargin, byDefault.top),
                                            PeerStyle::Space(style.bottomMargin, byDefault.bottom)});
            open.list = true;
        } else if (name == u"li") {
            out.openItem();
            open.item = true;
        }
        if (style.whiteSpace != WhiteSpace::Inherit)
            open.keepSpace = style.whiteSpace == WhiteSpace::Keep;
        else if (keepParagraphSpace && (name == u"p" || name == u"li"))
            open.keepSpace = true;
        stack.append(std::move(open));
    }
    out.finish();
}

void WritePlain(QTextCursor& At, QStringView Text, const EmoticonCodes& Codes, DisplayBounds::Bound Limit) {
    {
        Writer out(At, Codes, false);
        out.text(DisplayBounds::Bounded(Text, Limit), QTextCharFormat(), BlockLook(), true);
    }
    if (DisplayBounds::CutAt(Text, Limit) < Text.size()) {
        // The last line written is the note that the rest is not shown.
        QTextCursor note = At;
        note.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        note.setCharFormat(WrapPlace::NoteFormat());
    }
}

void WriteHtmlUtf8(QTextCursor& At, std::string_view Html, const EmoticonCodes& Codes,
                   DisplayBounds::Bound Limit) {
    // A body past the rich bound shows as its flattened text; how much of the body that takes
    // depends on its markup, so more is decoded until the text fills the bound.
    for (qsizetype units = HtmlBound::MaxRichSize;; units *= 2) {
        const DisplayBounds::Utf8Front front = DisplayBounds::DecodeFront(Html, units);
        if (front.whole) {
            WriteHtml(At, front.text, Codes, Limit);
            return;
        }
        const QString flat = HtmlBound::FlattenFront(front.text, Limit.chars);
        if (flat.size() > Limit.chars) {
            WritePlain(At, flat, Codes, Limit);
            return;
        }
    }
}

void WritePlainUtf8(QTextCursor& At, std::string_view Text, const EmoticonCodes& Codes,
                    DisplayBounds::Bound Limit) {
    WritePlain(At, DisplayBounds::DecodeFront(Text, Limit.chars).text, Codes, Limit);
}

} // namespace richtext::PeerText
