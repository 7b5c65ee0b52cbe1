// Showing a peer's message body in the message viewer and laying it out (the viewer painted
// once), for the bodies that froze or crashed the client before they were bounded and for the
// costliest body still shown as rich text, beside a plain 1 KB body in the same run. Goal:
// every body within 200 times the 1 KB body (before the bound, 18 nested tables took 2.4 s and
// 5,000 crashed). Counter: the characters shown.
#include "HtmlBound.h"
#include "OffscreenApplication.h"
#include "Viewer.h"

#include <QImage>
#include <QPixmap>

#include <benchmark/benchmark.h>

namespace {

using richtext::HtmlBound::MaxElements;
using richtext::HtmlBound::MaxTableDepth;

QString nestedTables(int depth) {
    return QStringLiteral("<table><tr><td>").repeated(depth);
}

// The most a body may cost and still be rich: tables nested to the bound, around as many
// styled elements as may be, each with text.
QString costliestRich() {
    const int cells = 64;
    QString row;
    for (int i = 0; i < cells; ++i)
        row += QStringLiteral("<td><b>cell</b></td>");
    QString body = nestedTables(MaxTableDepth - 1) + QStringLiteral("<table><tr>") + row +
                   QStringLiteral("</tr></table>");
    const int left = MaxElements - (MaxTableDepth - 1) * 3 - 2 - cells * 2 - 8;
    body += QStringLiteral("<span style=\"color:#ff0000\"><b>bold text here </b></span>").repeated(left / 2);
    return body;
}

QString plainKilobyte() {
    return QStringLiteral("<html><body><p>") + QString(1000, u'a') + QStringLiteral("</p></body></html>");
}

void show(benchmark::State& state, const QString& body) {
    qsizetype shown = 0;
    for (auto _ : state) {
        richtext::Viewer viewer;
        viewer.resize(500, 400);
        viewer.appendHtml(body);
        const QPixmap painted = viewer.grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        shown = viewer.document()->characterCount();
    }
    state.counters["shown"] = double(shown);
}

void BM_PlainKilobyte(benchmark::State& state) {
    show(state, plainKilobyte());
}
BENCHMARK(BM_PlainKilobyte)->Unit(benchmark::kMillisecond);

void BM_CostliestRich(benchmark::State& state) {
    const QString body = costliestRich();
    if (!richtext::HtmlBound::FitsLayout(body)) {
        state.SkipWithError("the body is beyond the bounds: it would show as text");
        return;
    }
    show(state, body);
}
BENCHMARK(BM_CostliestRich)->Unit(benchmark::kMillisecond);

void BM_EighteenNestedTables(benchmark::State& state) {
    show(state, nestedTables(18) + QStringLiteral("x"));
}
BENCHMARK(BM_EighteenNestedTables)->Unit(benchmark::kMillisecond);

void BM_FiveThousandNestedTables(benchmark::State& state) {
    show(state, nestedTables(5000) + QStringLiteral("x"));
}
BENCHMARK(BM_FiveThousandNestedTables)->Unit(benchmark::kMillisecond);

void BM_HundredThousandNestedDivs(benchmark::State& state) {
    show(state, QStringLiteral("<div>").repeated(100000) + QStringLiteral("x"));
}
BENCHMARK(BM_HundredThousandNestedDivs)->Unit(benchmark::kMillisecond);

void BM_TenMegabytesOfBold(benchmark::State& state) {
    show(state, QStringLiteral("<b>x</b>").repeated((10 << 20) / 8));
}
BENCHMARK(BM_TenMegabytesOfBold)->Unit(benchmark::kMillisecond);

} // namespace

KAVIO_OFFSCREEN_BENCH_MAIN()
