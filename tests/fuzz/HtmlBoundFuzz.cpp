// Arbitrary bytes as a peer's HTML body. The bound's promises: its flattened and cut text stay
// within their sizes, and a body it lets Qt parse holds, as Qt built it, no deeper table nesting
// and no more table cells than the bounds allow (pasted HTML is parsed so). The rebuild's promises: what it
// writes holds no table or frame, no picture but our own, and no more text or lines than the display bounds;
// it is laid out at the viewer's width (the run's per-input time limit catches a layout that takes long).
#include "DisplayBounds.h"
#include "Document.h"
#include "FuzzSupport.h"
#include "HtmlBound.h"
#include "PeerText.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// The message viewer's usual width.
constexpr int ViewerWidth = 500;

const richtext::EmoticonCodes& emoticons() {
    static const richtext::EmoticonCodes codes = {{QStringLiteral(":-)"), 0},
                                                  {QStringLiteral(">-@"), 11},
                                                  {QStringLiteral("BRB"), 25},
                                                  {QStringLiteral(":)"), 0}};
    return codes;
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

    {
        // Without a layout: what Qt built is measured, not laid out.
        QTextDocument parsed;
        if (const std::optional<QTextDocumentFragment> fragment = HtmlBound::Parse(html, nullptr)) {
            QTextCursor(&parsed).insertFragment(*fragment);
            const TableCost tables = HtmlBound::MeasureTables(parsed.rootFrame());
            fuzz::check(tables.Depth <= HtmlBound::MaxTableDepth);
            fuzz::check(tables.Cells <= HtmlBound::MaxCells);
        }
    }

    Document doc;
    QTextCursor cursor(&doc);
    PeerText::WriteHtml(cursor, html, emoticons());
    fuzz::check(doc.rootFrame()->childFrames().isEmpty());
    fuzz::check(doc.characterCount() <=
                2 * DisplayBounds::MaxChars + 2 + qsizetype(std::strlen(DisplayBounds::CutLine)));
    qsizetype lines = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        lines += 1 + block.text().count(QChar::LineSeparator);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                fuzz::check(Document::IsInternalName(QUrl(format.toImageFormat().name())));
                fuzz::check(!format.hasProperty(QTextFormat::ImageWidth) &&
                            !format.hasProperty(QTextFormat::ImageHeight));
            }
        }
    }
    // The bound's lines and the line saying the rest is not shown.
    fuzz::check(lines <= DisplayBounds::MaxLines + 1);
    doc.setTextWidth(ViewerWidth);
    (void)doc.size();
    return 0;
}
