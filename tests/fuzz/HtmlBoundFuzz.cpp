// Arbitrary bytes as a peer's HTML body. The bound's promises: its flattened and cut text stay
// within their sizes, and a body it lets through as rich text gives, in Qt's own parser, no
// deeper table nesting and no more table cells than it measured; such a body is then laid out.
#include "Document.h"
#include "FuzzSupport.h"
#include "HtmlBound.h"

#include <QGuiApplication>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Tables {
    int depth = 0;
    int cells = 0;
};

// The nesting of tables in the frame and below it, and their cells.
Tables measure(QTextFrame* frame, int depth = 0) {
    Tables found{depth, 0};
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        found.depth = ++depth;
        found.cells = table->rows() * table->columns();
    }
    for (QTextFrame* child : frame->childFrames()) {
        const Tables inner = measure(child, depth);
        found.depth = std::max(found.depth, inner.depth);
        found.cells += inner.cells;
    }
    return found;
}

} // namespace

// The font configuration Qt loads once stays for the whole run; at exit it is no finding.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The application lives for the whole run; Qt's documents need it for their fonts.
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace richtext;
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString flat = HtmlBound::Flatten(html);
    fuzz::check(flat.size() <= HtmlBound::MaxPlainSize + 1);
    fuzz::check(HtmlBound::BoundedPlainText(flat).size() <=
                HtmlBound::MaxPlainSize + 1 + qsizetype(std::strlen(HtmlBound::CutLine)));

    const HtmlCost cost = HtmlBound::Measure(html);
    if (!HtmlBound::FitsLayout(cost))
        return 0;
    Document doc;
    QTextCursor(&doc).insertFragment(QTextDocumentFragment::fromHtml(html, &doc));
    const Tables tables = measure(doc.rootFrame());
    fuzz::check(tables.depth <= cost.TableDepth);
    fuzz::check(tables.cells <= HtmlBound::MaxCells);
    doc.setTextWidth(400);
    (void)doc.size();
    return 0;
}
