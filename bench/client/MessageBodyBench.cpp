// Exporting and assembling the body of a quick message holding 64 KiB of formatted text,
// beside Qt's own QTextDocument::toHtml of the same document in the same run. Goal: no more
// than 1.5 times toHtml. Counter: the body's size in KiB.
#include "ExportHtml.h"
#include "OffscreenApplication.h"
#include "kavioMessageBody.h"

#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// Words in bold, italic, underlined and coloured runs, in paragraphs, up to 64 KiB of text.
std::unique_ptr<QTextDocument> formattedText() {
    auto doc = std::make_unique<QTextDocument>();
    static const char* const Words[] = {"hello", "kavio", "video", "message", "pal", "online",
                                        "chat",  "room",  "call",  "quick",   "see", "you"};
    std::mt19937 random(7);
    QTextCursor cursor(doc.get());
    int size = 0;
    while (size < 64 * 1024) {
        QTextCharFormat format;
        format.setFontWeight(random() % 4 == 0 ? QFont::Bold : QFont::Normal);
        format.setFontItalic(random() % 5 == 0);
        format.setFontUnderline(random() % 7 == 0);
        if (random() % 6 == 0)
            format.setForeground(QColor::fromRgb(random() & 0xFFFFFF));
        QString run;
        for (int i = 0, n = 1 + int(random() % 6); i < n; ++i)
            run += QString::fromLatin1(Words[random() % 12]) + QLatin1Char(' ');
        cursor.insertText(run, format);
        size += int(run.size());
        if (random() % 12 == 0) {
            cursor.insertBlock();
            ++size;
        }
    }
    return doc;
}

void BM_ExportAndAssemble(benchmark::State& state) {
    const std::unique_ptr<QTextDocument> doc = formattedText();
    const std::string plain = doc->toPlainText().toStdString();
    size_t size = 0;
    for (auto _ : state) {
        const std::string body =
            TkavioMessageBody::Assemble(plain, richtext::ExportHtml(*doc, QStringLiteral("Untitled")), false);
        size = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["KiB"] = double(size) / 1024;
}
BENCHMARK(BM_ExportAndAssemble)->Unit(benchmark::kMillisecond);

void BM_QtToHtml(benchmark::State& state) {
    const std::unique_ptr<QTextDocument> doc = formattedText();
    size_t size = 0;
    for (auto _ : state) {
        const QString html = doc->toHtml();
        size = size_t(html.size());
        benchmark::DoNotOptimize(html.constData());
    }
    state.counters["KiB"] = double(size) * 2 / 1024;
}
BENCHMARK(BM_QtToHtml)->Unit(benchmark::kMillisecond);

} // namespace

KAVIO_OFFSCREEN_BENCH_MAIN()
