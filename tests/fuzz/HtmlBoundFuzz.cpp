// Arbitrary bytes as a peer's HTML body. The bound's promises: its flattened and cut text stay
// within their sizes, and a body it lets through as rich text holds, as Qt built it, no deeper
// table nesting and no more table cells than the bounds allow; such a body is then laid out.
#include "Document.h"
#include "FuzzSupport.h"
#include "HtmlBound.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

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

    Document doc;
    const std::optional<QTextDocumentFragment> fragment = HtmlBound::Parse(html, &doc);
    if (!fragment)
        return 0;
    QTextCursor(&doc).insertFragment(*fragment);
    const TableCost tables = HtmlBound::MeasureTables(doc.rootFrame());
    fuzz::check(tables.Depth <= HtmlBound::MaxTableDepth);
    fuzz::check(tables.Cells <= HtmlBound::MaxCells);
    doc.setTextWidth(400);
    (void)doc.size();
    return 0;
}
