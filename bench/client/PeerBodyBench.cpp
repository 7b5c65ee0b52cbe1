// Showing a peer's message body in the message viewer as the message center does (rebuilt,
// emoticons and links marked, laid out and painted once at the viewer's size): how long the GUI
// thread is blocked, for the bodies that blocked it for seconds or for good before peer text was
// rebuilt, beside a plain 1 KB body in the same run. The 10 MB bodies of words go through the
// message center's own path from the raw body the engine hands over (memo, viewer, kept text).
// Goal, printed beside each figure: the GUI thread blocked at most 250 ms for any of them, and
// at most 40 times the floor, the 1 KB body's slowest measured run. Counters: the characters
// shown, the slowest run, the floor and the ratio of the two; after the table, the floor and the
// bodies that missed the goal.
//
// Google Benchmark calls each benchmark more than once: with one iteration first (the 1 KB
// body's first call shows the process's first viewer, cold: fonts and caches are made then), then
// with as many as fill its time, and reports only that last call (and, asked for repetitions,
// each repetition). The floor and the ratios are therefore taken from the runs it reports, as
// they reach the table, never from a call it made only to learn the count.
#include "DisplayBounds.h"
#include "HtmlBound.h"
#include "KAV2Settings.h"
#include "MessageCenterForm.h"
#include "OffscreenApplication.h"
#include "Viewer.h"
#include "kavioMessageBody.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr double GoalMilliseconds = 250;
constexpr double GoalTimesKilobyte = 40;

// The benchmark whose runs give the floor; it is registered first, so it is reported first.
const std::string FloorBenchmark = "BM_PlainKilobyte";

const richtext::EmoticonCodes& emoticons() {
    static const richtext::EmoticonCodes codes = {{QStringLiteral(":-)"), 0}, {QStringLiteral(":-("), 1},
                                                  {QStringLiteral(";-)"), 7}, {QStringLiteral("BRB"), 25},
                                                  {QStringLiteral(":)"), 0},  {QStringLiteral(":("), 1},
                                                  {QStringLiteral(";)"), 7}};
    return codes;
}

QString inBody(const QString& content) {
    return QStringLiteral("<html><body>") + content + QStringLiteral("</body></html>");
}

void report(benchmark::State& state, qsizetype shown, double slowest) {
    state.counters["shown"] = double(shown);
    state.counters["slowest_ms"] = slowest;
}

// Shows the reported runs with the floor and each one's ratio to it beside its slowest run, and
// keeps what missed the goal for the lines after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& Reported) override {
        std::vector<Run> runs = Reported;
        for (const Run& run : runs)
            if (isFloor(run) && run.run_type == Run::RT_Iteration && hasFigure(run))
                floor_ = std::max(floor_, slowest(run));
        for (Run& run : runs) {
            if (!hasFigure(run) || floor_ <= 0)
                continue;
            const double times = slowest(run) / floor_;
            const bool met = slowest(run) <= GoalMilliseconds && times <= GoalTimesKilobyte;
            run.counters["floor_ms"] = floor_;
            run.counters["x_1KB"] = times;
            run.report_label = met ? "goal: GUI blocked at most 250 ms and 40 times the floor: met"
                                   : "goal: GUI blocked at most 250 ms and 40 times the floor: MISSED";
            if (!met && run.run_type == Run::RT_Iteration)
                missed_.push_back({run.benchmark_name(), slowest(run), times});
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintSummary() const {
        if (floor_ <= 0) {
            std::printf("\nNo floor: the 1 KB body (%s) was not run, so no ratio was taken.\n",
                        FloorBenchmark.c_str());
            return;
        }
        std::printf("\nFloor: the 1 KB body's slowest measured run, %.2f ms. Goal: the GUI thread blocked "
                    "at most %.0f ms and at most %.0f times the floor.\n",
                    floor_, GoalMilliseconds, GoalTimesKilobyte);
        if (missed_.empty())
            std::printf("Every body shown met the goal.\n");
        for (const Missed& m : missed_)
            std::printf("MISSED: %s, slowest run %.1f ms, %.1f times the floor\n", m.name.c_str(), m.slowest,
                        m.times);
    }

private:
    struct Missed {
        std::string name;
        double slowest = 0;
        double times = 0;
    };

    static bool isFloor(const Run& run) { return run.run_name.function_name == FloorBenchmark; }
    // A run of the bench, or the mean or median of its repetitions; a spread has no ratio.
    static bool hasFigure(const Run& run) {
        return !run.error_occurred && run.counters.count("slowest_ms") != 0 &&
               (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean" ||
                run.aggregate_name == "median");
    }
    static double slowest(const Run& run) { return run.counters.at("slowest_ms"); }

    double floor_ = 0;
    std::vector<Missed> missed_;
};

RatioReporter& ratios() {
    static RatioReporter reporter;
    return reporter;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void show(benchmark::State& state, const QString& body) {
    qsizetype shown = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        richtext::Viewer viewer;
        viewer.setEmoticons(emoticons());
        viewer.resize(500, 400);
        viewer.appendHtml(body);
        viewer.markLinks();
        const QPixmap painted = viewer.grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        shown = viewer.document()->characterCount();
        slowest = std::max(slowest, millisecondsSince(start));
    }
    report(state, shown, slowest);
}

// An unread message's raw body, as the engine hands it over, shown by the message center (its
// memo, its viewer painted, the text kept for Forward).
void showInMessageCenter(benchmark::State& state, const std::string& raw) {
    if (!Settings) {
        Settings = std::make_unique<TKAV2Settings>();
        Settings->WriteOnFree = false;
    }
    TfrmMessageCenter form;
    form.resize(700, 560);
    form.show();
    QApplication::processEvents();
    qsizetype shown = 0;
    double slowest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string handedOver = raw;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        form.ShowUnreadBody("From: Ann@Paris\r\n", std::move(handedOver), false, -1);
        const QPixmap painted = form.rvMessage->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        shown = form.rvMessage->document()->characterCount();
        slowest = std::max(slowest, millisecondsSince(start));
    }
    report(state, shown, slowest);
}

void BM_PlainKilobyte(benchmark::State& state) {
    show(state, inBody(QStringLiteral("<p>") + QString(1000, u'a') + QStringLiteral("</p>")));
}
BENCHMARK(BM_PlainKilobyte)->Unit(benchmark::kMillisecond);

// Ten short paragraphs, each asking to be millions of pixels tall.
void BM_TallThroughCssLengths(benchmark::State& state) {
    show(state, inBody(QStringLiteral("<p style=\"line-height:9999999px;margin:9999999px;padding:9999999px;"
                                      "font-size:9999999px\">a</p>")
                           .repeated(10)));
}
BENCHMARK(BM_TallThroughCssLengths)->Unit(benchmark::kMillisecond);

void BM_TallThroughImageAttributes(benchmark::State& state) {
    show(state, inBody(QStringLiteral("<img width=\"9999999\" height=\"9999999\">").repeated(10)));
}
BENCHMARK(BM_TallThroughImageAttributes)->Unit(benchmark::kMillisecond);

void BM_Emoticons(benchmark::State& state) {
    show(state, inBody(QStringLiteral(":)").repeated(int(state.range(0)))));
}
BENCHMARK(BM_Emoticons)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_QuarterMegabyteWord(benchmark::State& state) {
    show(state, inBody(QString(250 * 1000, u'w')));
}
BENCHMARK(BM_QuarterMegabyteWord)->Unit(benchmark::kMillisecond);

void BM_TwoHundredThousandNuls(benchmark::State& state) {
    show(state, inBody(QString(200000, QChar(0))));
}
BENCHMARK(BM_TwoHundredThousandNuls)->Unit(benchmark::kMillisecond);

constexpr int TenMegabytes = 10 << 20;

void BM_TenMegabytesOfTags(benchmark::State& state) {
    show(state, QStringLiteral("<b>x</b>").repeated(TenMegabytes / 8));
}
BENCHMARK(BM_TenMegabytesOfTags)->Unit(benchmark::kMillisecond);

void BM_TenMegabytesOfWords(benchmark::State& state) {
    show(state, QStringLiteral("word ").repeated(TenMegabytes / 5));
}
BENCHMARK(BM_TenMegabytesOfWords)->Unit(benchmark::kMillisecond);

std::string tenMegabytesOfWords() {
    std::string words;
    words.reserve(TenMegabytes);
    while (words.size() + 5 <= size_t(TenMegabytes))
        words += "word ";
    return words;
}

void BM_TenMegabytesOfWordsInTheMessageCenter(benchmark::State& state) {
    showInMessageCenter(state, tenMegabytesOfWords());
}
BENCHMARK(BM_TenMegabytesOfWordsInTheMessageCenter)->Unit(benchmark::kMillisecond);

// A rich body carries the words twice: its plain part and its HTML.
void BM_TenMegabytesOfRichWordsInTheMessageCenter(benchmark::State& state) {
    const std::string words = tenMegabytesOfWords();
    showInMessageCenter(
        state, TkavioMessageBody::Assemble(words, "<html><body><p>" + words + "</p></body></html>", false));
}
BENCHMARK(BM_TenMegabytesOfRichWordsInTheMessageCenter)->Unit(benchmark::kMillisecond);

// 64 Ki no-break spaces, which Qt's line breaking takes as one word.
void BM_NoBreakSpaces(benchmark::State& state) {
    show(state, inBody(QString(64 * 1024, QChar(char16_t(state.range(0))))));
}
BENCHMARK(BM_NoBreakSpaces)->Arg(0x00A0)->Arg(0x202F)->Unit(benchmark::kMillisecond);

void BM_TenMegabytesOfWhiteSpace(benchmark::State& state) {
    show(state, QStringLiteral(" \r\n\t").repeated(TenMegabytes / 4) + QStringLiteral("x"));
}
BENCHMARK(BM_TenMegabytesOfWhiteSpace)->Unit(benchmark::kMillisecond);

void BM_TwentyMegabyteDataUrl(benchmark::State& state) {
    show(state, inBody(QStringLiteral("<img src=\"data:image/png;base64,") + QString(20 << 20, u'A') +
                       QStringLiteral("\">")));
}
BENCHMARK(BM_TwentyMegabyteDataUrl)->Unit(benchmark::kMillisecond);

void BM_FiveThousandNestedTables(benchmark::State& state) {
    show(state, QStringLiteral("<table><tr><td>").repeated(5000) + QStringLiteral("x"));
}
BENCHMARK(BM_FiveThousandNestedTables)->Unit(benchmark::kMillisecond);

void BM_HundredThousandNestedDivs(benchmark::State& state) {
    show(state, QStringLiteral("<div>").repeated(100000) + QStringLiteral("x"));
}
BENCHMARK(BM_HundredThousandNestedDivs)->Unit(benchmark::kMillisecond);

// The structures our composer can hold, as large as the bounds let them be: a list of as many
// items as a body may have elements, lists as long as one is numbered, lists nested as deep as a
// body may nest holding the most text shown (their indent would leave it a character to a line),
// headings, and the largest font.
void BM_LongestList(benchmark::State& state) {
    show(state, QStringLiteral("<ol>") +
                    QStringLiteral("<li>item</li>").repeated(richtext::HtmlBound::MaxElements - 1) +
                    QStringLiteral("</ol>"));
}
BENCHMARK(BM_LongestList)->Unit(benchmark::kMillisecond);

// Lists as long as one is numbered, as many as the body's elements allow.
void BM_FourLongLists(benchmark::State& state) {
    const int lists = 4;
    show(state, (QStringLiteral("<ol>") +
                 QStringLiteral("<li>item</li>").repeated(richtext::HtmlBound::MaxElements / lists - 1) +
                 QStringLiteral("</ol>"))
                    .repeated(lists));
}
BENCHMARK(BM_FourLongLists)->Unit(benchmark::kMillisecond);

void BM_DeepestListsFullOfText(benchmark::State& state) {
    show(state, QStringLiteral("<ol><li>x").repeated(richtext::HtmlBound::MaxDepth / 2) +
                    QStringLiteral("w ").repeated(int(richtext::DisplayBounds::MaxChars)));
}
BENCHMARK(BM_DeepestListsFullOfText)->Unit(benchmark::kMillisecond);

void BM_Headings(benchmark::State& state) {
    show(state, QStringLiteral("<h1>a heading</h1>").repeated(richtext::HtmlBound::MaxElements - 1));
}
BENCHMARK(BM_Headings)->Unit(benchmark::kMillisecond);

void BM_LargestFont(benchmark::State& state) {
    show(state, inBody(QStringLiteral("<p style=\"font-size:512pt\">") +
                       QStringLiteral("w ").repeated(int(richtext::DisplayBounds::MaxChars)) +
                       QStringLiteral("</p>")));
}
BENCHMARK(BM_LargestFont)->Unit(benchmark::kMillisecond);

// Bodies of many short lines: each line is laid out on its own, whatever its characters.
std::string plainLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "x\r\n";
    return lines;
}

void BM_FortyThousandPlainLinesInTheMessageCenter(benchmark::State& state) {
    showInMessageCenter(state, plainLines(40000));
}
BENCHMARK(BM_FortyThousandPlainLinesInTheMessageCenter)->Unit(benchmark::kMillisecond);

void BM_HundredThousandParagraphs(benchmark::State& state) {
    show(state, QStringLiteral("<p>x").repeated(100000));
}
BENCHMARK(BM_HundredThousandParagraphs)->Unit(benchmark::kMillisecond);

void BM_HundredThousandListItems(benchmark::State& state) {
    show(state, QStringLiteral("<ol><li>x").repeated(100000));
}
BENCHMARK(BM_HundredThousandListItems)->Unit(benchmark::kMillisecond);

void BM_SixtyThousandLineBreaks(benchmark::State& state) {
    show(state, QStringLiteral("x<br>").repeated(60000));
}
BENCHMARK(BM_SixtyThousandLineBreaks)->Unit(benchmark::kMillisecond);

void BM_PreformattedLines(benchmark::State& state) {
    show(state,
         QStringLiteral("<pre>") + QStringLiteral("x\n").repeated(32 * 1024) + QStringLiteral("</pre>"));
}
BENCHMARK(BM_PreformattedLines)->Unit(benchmark::kMillisecond);

void BM_HundredThousandHighlightSpans(benchmark::State& state) {
    show(state, QStringLiteral("<span style=\"background-color:yellow\">x</span><br>").repeated(100000));
}
BENCHMARK(BM_HundredThousandHighlightSpans)->Unit(benchmark::kMillisecond);

// As many paragraphs and line breaks as the element bounds let a body keep as rich text.
void BM_ParagraphsWithinTheElementBound(benchmark::State& state) {
    show(state, QStringLiteral("<p>x<br>x<br>x</p>").repeated(richtext::HtmlBound::MaxElements / 3));
}
BENCHMARK(BM_ParagraphsWithinTheElementBound)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return kavio::bench::RunWithOffscreenApplication(argc, argv, &ratios(), [] { ratios().PrintSummary(); });
}
