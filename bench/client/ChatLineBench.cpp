// How long the GUI thread is blocked by one line of a peer's chat: in the private chat (one
// text command, the window's bounded view made and painted) and in the room chat (one line
// added, the loop's turn ended and painted), for a plain short line, 1 MB and 10 MB lines without a space,
// and one more line after a long run of ordinary lines (the scroll-back bound at work). Goal: at most 250 ms
// for each (before the bounds, a 1 MB line blocked the private chat 58 s). Counters: blocked_ms beside
// goal_ms, and the characters shown.
//
// Beside the short line, in the private chat: 16,000 keys of one line in one burst (one turn of
// the loop, then painted; goal at most 250 ms blocked); the same keys one a turn (the time a
// key takes in the first and the last thousand, which should not grow with the line); 200
// lines of 10 MB (resident memory after the first and after all of them: goal at most 100 MB
// more); texts of many short lines (300,000 line breaks, 200,000 lines of one character; goal
// at most 250 ms blocked); and a paste of 26,000 characters typed out while the peer types
// every key back (goal at most 2 s for all, a character costing what it costs in a paste of a
// tenth of that). In the room chat, short lines: one more line of 16,000 line feeds into a pane
// full of them, and 2,000 or 40,000 lines of one character in one turn of the loop, shown together
// at its end (goal at most 250 ms blocked for the line and for the 40,000 lines).
#include "KeystrokeMemo.h"
#include "OffscreenApplication.h"
#include "PrivChatForm.h"
#include "PublicChatForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr double GoalMs = 250;
constexpr int OrdinaryRunBytes = 4 << 20;
constexpr int BurstKeys = 16000;
constexpr int KeysCompared = 1000;
constexpr int LongLines = 200;
constexpr size_t LongLineBytes = 10u << 20;
constexpr double GoalGrowthMb = 100;
constexpr double Mb = 1e6;
constexpr double GoalPasteS = 2;

const std::string OrdinaryLine = "hello there, how are you today? fine, thanks, and you?";

std::string lineOf(int64_t bytes) {
    return bytes == 0 ? std::string("hi there") : std::string(size_t(bytes), 'w');
}

void report(benchmark::State& state, double worstMs, int shown) {
    state.counters["blocked_ms"] = worstMs;
    state.counters["goal_ms"] = GoalMs;
    state.counters["shown"] = shown;
}

// The box that shows the peer's lines.
QPlainTextEdit* peerBox(TfrmPrivChat& chat) {
    return chat.memoRemote;
}
QPlainTextEdit* peerBox(TfrmPublicChat& chat) {
    return chat.memoIn;
}

// Count room lines arriving in one turn of the loop, which then ends: the pane shows them together.
void roomLines(TfrmPublicChat& chat, const char* name, const std::string& text, int count) {
    for (int i = 0; i < count; ++i)
        chat.AddLine(name, text);
    QCoreApplication::processEvents();
}

// Qt readies its fonts, glyph caches and layout the first time a window shows text. A benchmark
// of a fixed count of iterations would take that into its first run (the burst of keys, which
// runs first, blocked 80 ms there and 18 ms after), so both chat windows show and paint a line
// and a paste once, before any benchmark's first run.
void warmUp() {
    static const bool done = [] {
        const std::string line = OrdinaryLine + "\r\n";
        TfrmPrivChat chat;
        chat.show();
        chat.ApplyRemoteCommand(1, "p", 0, 0, line.data(), int(line.size()));
        chat.PasteText(QString::fromStdString(OrdinaryLine));
        chat.ShowRemoteText();
        TfrmPublicChat room;
        room.show();
        roomLines(room, "Ann", OrdinaryLine, 1);
        benchmark::DoNotOptimize(chat.grab().cacheKey() + room.grab().cacheKey());
        return true;
    }();
    benchmark::DoNotOptimize(done);
}

// How long Work blocks a shown chat window that Prepare made ready, until it is painted.
template <typename Window, typename Prepare, typename Work>
void blocked(benchmark::State& state, Prepare prepare, Work work) {
    warmUp();
    double worst = 0;
    int shown = 0;
    for (auto _ : state) {
        Window chat;
        chat.show();
        prepare(chat);
        const QPixmap settled = chat.grab();
        QElapsedTimer timer;
        timer.start();
        work(chat);
        const QPixmap painted = chat.grab();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(painted.cacheKey() + settled.cacheKey());
        state.SetIterationTime(ms / 1e3);
        worst = std::max(worst, ms);
        shown = peerBox(chat)->document()->characterCount();
    }
    report(state, worst, shown);
}

// One text command into a shown private chat, after Before commands of ordinary lines.
void privateLine(benchmark::State& state, const std::string& line, int before) {
    const std::string ordinary = OrdinaryLine + "\r\n";
    blocked<TfrmPrivChat>(
        state,
        [&](TfrmPrivChat& chat) {
            for (int i = 0; i < before; ++i)
                chat.ApplyRemoteCommand(1, "p", 0, 0, ordinary.data(), int(ordinary.size()));
            chat.ShowRemoteText();
        },
        [&](TfrmPrivChat& chat) {
            chat.ApplyRemoteCommand(1, "p", 0, 0, line.data(), int(line.size()));
            chat.ShowRemoteText();
        });
}

void roomLine(benchmark::State& state, const std::string& line, int before) {
    blocked<TfrmPublicChat>(
        state, [&](TfrmPublicChat& chat) { roomLines(chat, "Ann", OrdinaryLine, before); },
        [&](TfrmPublicChat& chat) { roomLines(chat, "Eve", line, 1); });
}

// The process's resident memory, in MB.
double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / Mb;
}

void key(TfrmPrivChat& chat) {
    chat.ApplyRemoteCommand(1, "k", 'w', 0, nullptr, 0);
}

// The keys of one line arriving together, as one service step of the engine hands them over:
// they are applied, the loop's turn ends, and the window is painted.
void BM_PrivateChatKeyBurst(benchmark::State& state) {
    blocked<TfrmPrivChat>(
        state, [](TfrmPrivChat&) {},
        [](TfrmPrivChat& chat) {
            for (int i = 0; i < BurstKeys; ++i)
                key(chat);
            QCoreApplication::processEvents();
        });
}
BENCHMARK(BM_PrivateChatKeyBurst)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The same keys, each in a turn of its own, as a peer who types them: all of them, and a key of
// the first and of the last thousand.
void BM_PrivateChatPacedKeys(benchmark::State& state) {
    warmUp();
    double first = 0;
    double last = 0;
    for (auto _ : state) {
        TfrmPrivChat chat;
        chat.show();
        QCoreApplication::processEvents();
        QElapsedTimer all;
        QElapsedTimer some;
        all.start();
        some.start();
        for (int i = 0; i < BurstKeys; ++i) {
            if (i == KeysCompared)
                first = double(some.nsecsElapsed()) / 1e6 / KeysCompared;
            if (i == BurstKeys - KeysCompared)
                some.restart();
            key(chat);
            QCoreApplication::processEvents();
        }
        last = double(some.nsecsElapsed()) / 1e6 / KeysCompared;
        state.SetIterationTime(double(all.nsecsElapsed()) / 1e9);
    }
    state.counters["first_key_ms"] = first;
    state.counters["last_key_ms"] = last;
}
BENCHMARK(BM_PrivateChatPacedKeys)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Lines of 10 MB, each shown before the next: memory after the first and after all, and the
// time a line blocks (the mean and the worst).
void BM_PrivateChatLongLines(benchmark::State& state) {
    warmUp();
    const std::string line = std::string(LongLineBytes, 'w') + "\r\n";
    double afterOne = 0;
    double afterAll = 0;
    double worst = 0;
    double total = 0;
    for (auto _ : state) {
        TfrmPrivChat chat;
        chat.show();
        for (int i = 0; i < LongLines; ++i) {
            QElapsedTimer timer;
            timer.start();
            chat.ApplyRemoteCommand(1, "p", 0, 0, line.data(), int(line.size()));
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(chat.grab().cacheKey());
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            total += ms;
            if (i == 0)
                afterOne = residentMb();
        }
        afterAll = residentMb();
        state.SetIterationTime(total / 1e3);
    }
    state.counters["rss_after_one_mb"] = afterOne;
    state.counters["rss_after_all_mb"] = afterAll;
    state.counters["growth_mb"] = afterAll - afterOne;
    state.counters["goal_growth_mb"] = GoalGrowthMb;
    state.counters["line_ms"] = total / LongLines;
    state.counters["worst_line_ms"] = worst;
    state.counters["goal_ms"] = GoalMs;
}
BENCHMARK(BM_PrivateChatLongLines)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int ordinaryRun() {
    return OrdinaryRunBytes / int(OrdinaryLine.size() + 2);
}

void BM_PrivateChatLine(benchmark::State& state) {
    privateLine(state, lineOf(state.range(0)), 0);
}
BENCHMARK(BM_PrivateChatLine)
    ->Arg(0)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PrivateChatAfterOrdinaryLines(benchmark::State& state) {
    privateLine(state, OrdinaryLine, ordinaryRun());
}
BENCHMARK(BM_PrivateChatAfterOrdinaryLines)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One text command of Lines short lines: line breaks alone, or one character each.
void BM_PrivateChatShortLines(benchmark::State& state) {
    const std::string line = state.range(1) != 0 ? "x\r\n" : "\r\n";
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += line;
    privateLine(state, text, 0);
}
BENCHMARK(BM_PrivateChatShortLines)
    ->Args({300000, 0})
    ->Args({200000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A paste of Chars characters, of words or of one word, typed out into a shown private chat whose
// peer types every key back as it arrives (as Echo does), until both boxes hold it all.
void BM_PrivateChatPaste(benchmark::State& state) {
    warmUp();
    const auto chars = qsizetype(state.range(0));
    const QString piece = state.range(1) != 0 ? QString::fromStdString(OrdinaryLine) + " " : QString("w");
    QString text;
    while (text.size() < chars)
        text += piece;
    text.truncate(chars);
    double worst = 0;
    for (auto _ : state) {
        TfrmPrivChat chat;
        chat.show();
        QCoreApplication::processEvents();
        qsizetype echoed = 0;
        QTimer echo;
        echo.setInterval(0);
        QObject::connect(&echo, &QTimer::timeout, [&] {
            for (const qsizetype typed = chat.memoLocal->document()->characterCount() - 1; echoed < typed;)
                chat.ApplyRemoteCommand(1, "k", text[echoed++].unicode(), 0, nullptr, 0);
        });
        echo.start();
        QElapsedTimer timer;
        timer.start();
        chat.PasteText(text);
        while (echoed < chars)
            QCoreApplication::processEvents();
        chat.ShowRemoteText();
        benchmark::DoNotOptimize(chat.grab().cacheKey());
        const double s = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(s);
        worst = std::max(worst, s);
    }
    state.counters["paste_s"] = worst;
    state.counters["goal_s"] = GoalPasteS;
    state.counters["us_per_char"] = worst * 1e6 / double(chars);
}
BENCHMARK(BM_PrivateChatPaste)
    ->Args({2600, 1})
    ->Args({26000, 1})
    ->Args({26000, 0})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_RoomChatLine(benchmark::State& state) {
    roomLine(state, lineOf(state.range(0)), 0);
}
BENCHMARK(BM_RoomChatLine)
    ->Arg(0)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RoomChatAfterOrdinaryLines(benchmark::State& state) {
    roomLine(state, OrdinaryLine, ordinaryRun());
}
BENCHMARK(BM_RoomChatAfterOrdinaryLines)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Lines a stranger sends to fill the room pane with short lines: Lines room lines of Breaks line
// feeds each (the pane full of them), then one more; or, with no breaks, Lines lines of one
// character arriving in one turn of the loop.
void BM_RoomChatShortLines(benchmark::State& state) {
    const auto breaks = int(state.range(0));
    const auto lines = int(state.range(1));
    const std::string text = breaks > 0 ? std::string(size_t(breaks), '\n') : std::string("x");
    const auto add = [&](TfrmPublicChat& chat) { roomLines(chat, "Eve", text, lines); };
    if (breaks > 0)
        blocked<TfrmPublicChat>(state, add, [&](TfrmPublicChat& chat) { roomLines(chat, "Eve", text, 1); });
    else
        blocked<TfrmPublicChat>(
            state, [](TfrmPublicChat&) {}, add);
}
BENCHMARK(BM_RoomChatShortLines)
    ->Args({16000, 20})
    ->Args({0, 2000})
    ->Args({0, 40000})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

KAVIO_OFFSCREEN_BENCH_MAIN()
