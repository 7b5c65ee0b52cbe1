// How long the GUI thread is blocked by a paste into the quick-message composer and by building
// what Send sends: the text pasted, the editor laid out and painted, then the body made as the
// composer makes it (BuildBody and the assembled body), and the editor painted again. A short paste of 1,000
// characters beside one of 100,000 characters in 1,200 lines, kept whole; beside them, a bare QTextEdit
// pasting the same text and painting it. Goal: at most 250 ms blocked for the long paste, and no more than 3
// times the bare editor. Counters: blocked_ms beside goal_ms, and the characters sent.
#include "ComposeMessageForm.h"
#include "Editor.h"
#include "KAV2Settings.h"
#include "OffscreenApplication.h"
#include "kavioMessageBody.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPixmap>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr double GoalMs = 250;
constexpr int LongLines = 1200;

// Ordinary lines of words up to the length, in as many lines as a long paste has.
QString pastedText(int characters) {
    const QString words =
        QStringLiteral("pasted words of an ordinary letter, with a link www.kavio.example ");
    const int lines = characters >= LongLines * 10 ? LongLines : 10;
    const int perLine = characters / lines;
    QString text;
    text.reserve(characters);
    for (int i = 0; i < lines; ++i) {
        QString line = words.repeated(perLine / int(words.size()) + 1).left(perLine - 1);
        text += line + u'\n';
    }
    text.chop(1);
    return text;
}

void ensureSettings() {
    if (!Settings) {
        Settings = std::make_unique<TKAV2Settings>();
        Settings->WriteOnFree = false;
    }
}

void paste(QTextEdit& editor, const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    QApplication::clipboard()->setMimeData(data);
    editor.paste();
}

void report(benchmark::State& state, double worstMs, size_t sent) {
    state.counters["blocked_ms"] = worstMs;
    state.counters["goal_ms"] = GoalMs;
    state.counters["sent"] = double(sent);
}

void BM_ComposerPasteAndSend(benchmark::State& state) {
    ensureSettings();
    const QString text = pastedText(int(state.range(0)));
    double worst = 0;
    size_t sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* composer = new TfrmComposeMessage;
        composer->show();
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer blocked;
        blocked.start();
        composer->richMessage->setFocus();
        paste(*composer->richMessage, text);
        const QPixmap painted = composer->richMessage->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        std::string html, plain;
        composer->BuildBody(html, plain);
        const std::string body = TkavioMessageBody::Assemble(plain, html, false);
        // Marking the links lays the text out again.
        const QPixmap marked = composer->richMessage->grab();
        benchmark::DoNotOptimize(marked.cacheKey());
        worst = std::max(worst, double(blocked.nsecsElapsed()) / 1e6);
        sent = size_t(composer->richMessage->toPlainText().size());
        benchmark::DoNotOptimize(body.data());
        state.PauseTiming();
        composer->richMessage->clear();
        delete composer;
        state.ResumeTiming();
    }
    report(state, worst, sent);
}
BENCHMARK(BM_ComposerPasteAndSend)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareEditorPaste(benchmark::State& state) {
    const QString text = pastedText(int(state.range(0)));
    double worst = 0;
    size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<QTextEdit>();
        editor->resize(400, 200);
        editor->show();
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer blocked;
        blocked.start();
        editor->setFocus();
        paste(*editor, text);
        const QPixmap painted = editor->grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        worst = std::max(worst, double(blocked.nsecsElapsed()) / 1e6);
        shown = size_t(editor->toPlainText().size());
    }
    report(state, worst, shown);
}
BENCHMARK(BM_BareEditorPaste)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

KAVIO_OFFSCREEN_BENCH_MAIN()
