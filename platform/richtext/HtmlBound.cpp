#include "HtmlBound.h"

#include "HtmlElements.h"
#include "HtmlEntities.h"
#include "HtmlScanner.h"

#include <QList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <initializer_list>

namespace richtext::HtmlBound {

namespace {

using Kind = HtmlScanner::Kind;

using HtmlElements::IsOneOf;

// The elements Qt never gives children.
bool isVoid(QStringView name) {
    return IsOneOf(name, {u"br", u"img", u"hr", u"meta"});
}

bool isHidden(QStringView name) {
    return HtmlElements::IsHidden(name);
}

bool isBlock(QStringView name) {
    return HtmlElements::IsBlock(name);
}

// A table as Qt will build it at most: a grid of its rows by its widest row, and by the columns
// of cells that span rows, which push the cells of the rows below them to the right.
struct Table {
    qint64 rows = 0;
    qint64 spannedRows = 0;
    qint64 columns = 0;
    qint64 rowCells = 0;
    qint64 spanningColumns = 0;

    qint64 grid() const { return std::max(rows, spannedRows) * (columns + spanningColumns); }
};

struct Open {
    QString name;
    bool table = false;
    bool style = false;
    bool uncertain = false; // Qt may have read it as part of the tag before it
    bool sealed = false;    // a table right in a row or table: while it is open, Qt closes no table
};

// A table Qt makes around a misplaced row group, row or cell. It stays open after that row or cell ends,
// until an element around it closes: no closing tag names it. Around a cell, Qt makes a row
// too, which a closing "tr" does close.
const QString ImplicitTable = QStringLiteral("#implicit table");

// The name of the element that many levels out from the innermost open one; empty beyond,
// and "?" for one that Qt may not have seen.
QStringView outer(const QList<Open>& stack, qsizetype levels) {
    if (levels >= stack.size())
        return {};
    const Open& open = stack[stack.size() - 1 - levels];
    return open.uncertain ? QStringView(u"?") : QStringView(open.name);
}

// A cell in a row, or next to a cell in a row; anywhere else Qt may make a table around it.
bool isPlacedCell(const QList<Open>& stack) {
    const QStringView top = outer(stack, 0);
    return top == u"tr" || ((top == u"td" || top == u"th") && outer(stack, 1) == u"tr");
}

// A table, or a row group in a table, that many levels out.
bool holdsRows(const QList<Open>& stack, qsizetype levels) {
    const QStringView name = outer(stack, levels);
    return name == u"table" ||
           (IsOneOf(name, {u"tbody", u"thead", u"tfoot"}) && outer(stack, levels + 1) == u"table");
}

// A row right in a table; anywhere else, next to an open row or in a cell too, Qt may make a
// table (or its rows end otherwise than here).
bool isPlacedRow(const QList<Open>& stack) {
    return holdsRows(stack, 0);
}

// Far beyond any bound, and small enough that sums of it cannot overflow.
constexpr qint64 HugeSpan = qint64{1} << 20;

// The largest value Qt could read for a cell's span; 1 without one.
qint64 spanOf(const QList<HtmlScanner::Attribute>& attributes, QStringView key) {
    qint64 span = 1;
    for (const HtmlScanner::Attribute& attribute : attributes) {
        if (attribute.key != key && !attribute.keyHasEntity)
            continue;
        if (attribute.valueHasEntity)
            return HugeSpan;
        QStringView digits = attribute.value.trimmed();
        if (digits.startsWith(u'+') || digits.startsWith(u'-'))
            digits = digits.mid(1);
        qint64 value = 0;
        for (qsizetype i = 0; i < digits.size() && digits[i].isDigit() && value < HugeSpan; ++i)
            value = value * 10 + digits[i].digitValue();
        span = std::max(span, std::min(value, HugeSpan));
    }
    return span;
}

// Sums the grids of every table seen, each as it grows.
class Grids {
public:
    qint64 cells() const { return cells_; }

    void openTable() {
        tables_.append(Table());
        open_.append(tables_.size() - 1);
    }
    void closeTables(qsizetype count) { open_.resize(std::max<qsizetype>(0, open_.size() - count)); }

    void row() {
        change([](Table& t) {
            ++t.rows;
            t.rowCells = 0;
        });
    }
    void cell(qint64 columns, qint64 rows) {
        if (open_.isEmpty()) {
            cells_ += columns * rows; // outside a table
            return;
        }
        change([&](Table& t) {
            t.rows = std::max<qint64>(t.rows, 1);
            t.rowCells += columns;
            t.columns = std::max(t.columns, t.rowCells);
            t.spannedRows = std::max(t.spannedRows, t.rows - 1 + rows);
            if (rows > 1)
                t.spanningColumns += columns;
        });
    }

private:
    template <typename Change>
    void change(Change&& apply) {
        if (open_.isEmpty())
            return;
        Table& t = tables_[open_.last()];
        cells_ -= t.grid();
        apply(t);
        cells_ += t.grid();
    }

    QList<Table> tables_;
    QList<qsizetype> open_; // the tables still open, innermost last
    qint64 cells_ = 0;
};

bool passed(const HtmlCost& cost) {
    return cost.Elements > MaxElements || cost.Depth > MaxDepth || cost.TableDepth > MaxTableDepth ||
           cost.Cells > MaxCells || cost.StyleSheet > MaxStyleSheet;
}

// Text as Qt would show it: entities decoded, runs of white space as one space.
class PlainWriter {
public:
    explicit PlainWriter(qsizetype limit) : limit_(limit) {}
    bool full() const { return out_.size() > limit_; }
    // The text without white space at its end.
    QString text() const {
        qsizetype end = out_.size();
        while (end > 0 && !full() && out_[end - 1].isSpace())
            --end;
        return out_.left(end);
    }

    void lineBreak(bool always) {
        if (out_.endsWith(u' '))
            out_.chop(1);
        if (always || (!out_.isEmpty() && !out_.endsWith(u'\n')))
            out_ += u'\n';
    }

    void text(QStringView run) {
        for (qsizetype i = 0; i < run.size() && !full(); ++i) {
            const QChar c = run[i];
            if (c.isSpace()) {
                if (!out_.isEmpty() && !out_.endsWith(u' ') && !out_.endsWith(u'\n'))
                    out_ += u' ';
            } else if (c == u'&') {
                i = AppendEntity(run, i, out_);
            } else {
                out_ += c;
            }
        }
    }

private:
    qsizetype limit_;
    QString out_;
};

} // namespace

HtmlCost Measure(QStringView Html) {
    HtmlCost cost;
    cost.Size = Html.size();
    if (cost.Size > MaxRichSize)
        return cost;
    QList<Open> stack;
    Grids grids;
    int tables = 0;
    int implicitTables = 0;
    int styles = 0;
    HtmlScanner scanner(Html);
    for (HtmlScanner::Token token = scanner.next(); token.kind != Kind::End && !passed(cost);
         token = scanner.next()) {
        if (token.kind == Kind::Text) {
            if (styles > 0)
                cost.StyleSheet += token.text.size();
        } else if (token.kind == Kind::Open) {
            ++cost.Elements;
            if (isVoid(token.text) && !token.anyName)
                continue;
            // A name with an entity in it may be any element: a row, a cell and a table.
            const bool row = token.anyName || token.text == u"tr";
            const bool cell = token.anyName || token.text == u"td" || token.text == u"th";
            const bool rowGroup = IsOneOf(token.text, {u"tbody", u"thead", u"tfoot"});
            if ((row && !isPlacedRow(stack)) || (cell && !isPlacedCell(stack)) ||
                (rowGroup && outer(stack, 0) != u"table")) {
                grids.openTable();
                ++tables;
                ++implicitTables;
                stack.append(Open{ImplicitTable, true, false});
                if (cell && !row)
                    stack.append(Open{QStringLiteral("tr"), false, false});
            }
            if (row)
                grids.row();
            if (cell)
                grids.cell(spanOf(token.attributes, u"colspan"), spanOf(token.attributes, u"rowspan"));
            Open open{token.text.toString(), token.anyName || token.text == u"table", token.text == u"style",
                      token.uncertain};
            open.sealed =
                open.table && IsOneOf(outer(stack, 0), {u"tr", u"table", u"tbody", u"thead", u"tfoot"});
            if (open.table)
                grids.openTable();
            if (token.selfClosed && !token.anyName) {
                grids.closeTables(open.table);
            } else {
                tables += open.table;
                styles += open.style;
                stack.append(std::move(open));
            }
        } else if (token.kind == Kind::Close && !token.anyName && !token.uncertain && !token.text.isEmpty()) {
            // Qt closes the nearest open element of that name and all inside it; a name
            // with an entity, a closing tag that Qt may not see, or one without a name (Qt
            // matches it with text) leaves it open, which errs on the large side.
            qsizetype closeAt = -1;
            for (qsizetype i = stack.size() - 1; i >= 0; --i) {
                // An element Qt may not have seen is not what Qt closes.
                if (stack[i].uncertain || stack[i].name != token.text)
                    continue;
                // A closing tag does not reach through a table, and around a table Qt made
                // it closes no table at all: Qt keeps them open.
                const auto tablesClosed = std::count_if(stack.begin() + i, stack.end(),
                                                        [](const Open& open) { return open.table; });
                // Nor, while a table right in a row or table is open, any table.
                const bool sealed =
                    std::any_of(stack.begin(), stack.end(), [](const Open& open) { return open.sealed; });
                if (tablesClosed <= (stack[i].table && implicitTables == 0 && !sealed ? 1 : 0))
                    closeAt = i;
                break;
            }
            // In a table Qt made, a closing tag of table structure ends its row and cell.
            const auto innermostTable =
                std::find_if(stack.rbegin(), stack.rend(), [](const Open& open) { return open.table; });
            if (closeAt < 0 && IsOneOf(token.text, {u"table", u"tbody", u"thead", u"tfoot", u"tr"}) &&
                innermostTable != stack.rend() && innermostTable->name == ImplicitTable)
                closeAt = stack.rend() - innermostTable;
            if (closeAt >= 0) {
                int closedTables = 0;
                for (qsizetype j = closeAt; j < stack.size(); ++j) {
                    closedTables += stack[j].table;
                    styles -= stack[j].style;
                    implicitTables -= stack[j].name == ImplicitTable;
                }
                tables -= closedTables;
                grids.closeTables(closedTables);
                stack.resize(closeAt);
            }
        }
        cost.Depth = std::max(cost.Depth, int(stack.size()));
        cost.TableDepth = std::max(cost.TableDepth, tables);
        cost.Cells = grids.cells();
    }
    return cost;
}

bool FitsLayout(const HtmlCost& Cost) {
    return Cost.Size <= MaxRichSize && !passed(Cost);
}

bool FitsLayout(QStringView Html) {
    return FitsLayout(Measure(Html));
}

TableCost MeasureTables(QTextFrame* Frame) {
    TableCost found;
    for (QTextFrame* child : Frame->childFrames()) {
        const TableCost inner = MeasureTables(child);
        found.Depth = std::max(found.Depth, inner.Depth);
        found.Cells += inner.Cells;
    }
    if (auto* table = qobject_cast<QTextTable*>(Frame)) {
        ++found.Depth;
        found.Cells += qint64(table->rows()) * table->columns();
    }
    return found;
}

bool FitsLayout(const TableCost& Cost) {
    return Cost.Depth <= MaxTableDepth && Cost.Cells <= MaxCells;
}

std::optional<QTextDocumentFragment> Parse(const QString& Html, const QTextDocument* Resources) {
    if (!FitsLayout(Html))
        return std::nullopt;
    QTextDocumentFragment fragment = QTextDocumentFragment::fromHtml(Html, Resources);
    // A document without a layout: inserting builds its frames and tables and lays out nothing.
    QTextDocument parsed;
    QTextCursor(&parsed).insertFragment(fragment);
    if (!FitsLayout(MeasureTables(parsed.rootFrame())))
        return std::nullopt;
    return fragment;
}

QString Flatten(QStringView Html, qsizetype Limit) {
    PlainWriter out(Limit);
    int hidden = 0;
    HtmlScanner scanner(Html);
    for (HtmlScanner::Token token = scanner.next(); token.kind != Kind::End && !out.full();
         token = scanner.next()) {
        if (token.kind == Kind::Text) {
            if (hidden == 0)
                out.text(token.text);
        } else if (token.kind == Kind::Open || token.kind == Kind::Close) {
            const bool opening = token.kind == Kind::Open;
            if (isHidden(token.text))
                hidden = std::max(0, hidden + (opening ? 1 : -1));
            else if (opening && token.text == u"br")
                out.lineBreak(true);
            else if (isBlock(token.text))
                out.lineBreak(false);
            else if (token.text == u"td" || token.text == u"th")
                out.text(u" ");
        }
    }
    return out.text();
}

QString FlattenWhole(QStringView Html) {
    return Flatten(Html, Html.size());
}

QString FlattenFront(QStringView Front, qsizetype Limit) {
    qsizetype end = Front.size();
    const qsizetype tag = Front.lastIndexOf(u'<');
    if (tag >= 0 && Front.indexOf(u'>', tag) < 0)
        end = tag;
    const qsizetype entity = Front.left(end).lastIndexOf(u'&');
    if (entity >= 0 && end - entity <= LongestEntity && !Front.mid(entity, end - entity).contains(u';'))
        end = entity;
    return Flatten(Front.left(end), Limit);
}

QString BoundedPlainText(const QString& Text) {
    return DisplayBounds::Bounded(Text);
}

} // namespace richtext::HtmlBound
