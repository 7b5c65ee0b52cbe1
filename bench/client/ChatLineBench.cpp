// How long the GUI thread is blocked by one line of a peer's chat: in the private chat (one
// text command, the window's bounded view made and painted) and in the room chat (one line
// added and painted), for a plain short line, 1 MB and 10 MB lines without a space, and one
// more line after a long run of ordinary lines (the scroll-back bound at work). Goal: at most
// 250 ms for each (before the bounds, a 1 MB line blocked the private chat 58 s). Counters:
// blocked_ms beside goal_ms, and the characters shown.
#include "KeystrokeMemo.h"
#include "OffscreenApplication.h"
#include "PrivChatForm.h"
#include "PublicChatForm.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

constexpr double GoalMs = 250;
constexpr int OrdinaryRunBytes = 4 << 20;

const std::string OrdinaryLine = "hello there, how are you today? fine, thanks, and you?";

std::string lineOf(int64_t bytes) {
    return bytes == 0 ? std::string("hi there") : std::string(size_t(bytes), 'w');
}

void report(benchmark::State& state, double worstMs, int shown) {
    state.counters["blocked_ms"] = worstMs;
    state.counters["goal_ms"] = GoalMs;
    state.counters["shown"] = shown;
}

// One text command into a shown private chat, after Before commands of ordinary lines.
void privateLine(benchmark::State& state, const std::string& line, int before) {
    double worst = 0;
    int shown = 0;
    for (auto _ : state) {
        TfrmPrivChat chat;
        chat.show();
        const std::string ordinary = OrdinaryLine + "\r\n";
        for (int i = 0; i < before; ++i)
            chat.ApplyRemoteCommand(1, "p", 0, 0, ordinary.data(), int(ordinary.size()));
        chat.ShowRemoteText();
        const QPixmap settled = chat.grab();
        QElapsedTimer timer;
        timer.start();
        chat.ApplyRemoteCommand(1, "p", 0, 0, line.data(), int(line.size()));
        chat.ShowRemoteText();
        const QPixmap painted = chat.grab();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(painted.cacheKey() + settled.cacheKey());
        state.SetIterationTime(ms / 1e3);
        worst = std::max(worst, ms);
        shown = chat.memoRemote->document()->characterCount();
    }
    report(state, worst, shown);
}

void roomLine(benchmark::State& state, const std::string& line, int before) {
    double worst = 0;
    int shown = 0;
    for (auto _ : state) {
        TfrmPublicChat chat;
        chat.show();
        for (int i = 0; i < before; ++i)
            chat.AddLine("Ann", OrdinaryLine);
        const QPixmap settled = chat.grab();
        QElapsedTimer timer;
        timer.start();
        chat.AddLine("Eve", line);
        const QPixmap painted = chat.grab();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(painted.cacheKey() + settled.cacheKey());
        state.SetIterationTime(ms / 1e3);
        worst = std::max(worst, ms);
        shown = chat.memoIn->document()->characterCount();
    }
    report(state, worst, shown);
}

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

} // namespace

KAVIO_OFFSCREEN_BENCH_MAIN()
