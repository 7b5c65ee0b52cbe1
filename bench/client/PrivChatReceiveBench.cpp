// A burst of the peer's keystrokes played into a private chat's memoRemote (one 'k' command per
// character, as the engine's display callbacks hand them over), beside typing the same text into
// a bare QPlainTextEdit in the same run. Goal: no more than 3 times the bare editor, and the same
// cost per keystroke for 25 and 100 KiB (no work that grows with the text already shown).
// Counter: keystrokes per second.
#include "OffscreenApplication.h"
#include "PrivChatForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QString>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Lines of words, about 60 characters each, up to KiB kibibytes.
std::string burst(int KiB) {
    static const char* const words[] = {"hello", "there", "how", "are", "you", "today", "fine", "thanks"};
    std::string text;
    size_t line = 0;
    for (unsigned i = 0; text.size() < static_cast<size_t>(KiB) * 1024; ++i) {
        const std::string word = words[(i * 7 + i / 3) % 8];
        text += word;
        line += word.size() + 1;
        if (line > 60) {
            text += '\n';
            line = 0;
        } else {
            text += ' ';
        }
    }
    return text;
}

// Plays the burst into a fresh, shown Widget, one character at a time.
template <typename Widget, typename Type>
void playBurst(benchmark::State& state, Type type) {
    const std::string text = burst(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto widget = std::make_unique<Widget>();
        widget->show();
        state.ResumeTiming();
        for (char c : text)
            type(*widget, c);
        QApplication::processEvents();
        state.PauseTiming();
        widget.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_PrivChatReceive(benchmark::State& state) {
    playBurst<TfrmPrivChat>(state, [](TfrmPrivChat& chat, char c) {
        chat.ApplyRemoteCommand(1, "k", c == '\n' ? int(TfrmPrivChat::chReturn) : c, 0, nullptr, 0);
    });
}

void BM_BareEditorTyping(benchmark::State& state) {
    playBurst<QPlainTextEdit>(state,
                              [](QPlainTextEdit& edit, char c) { edit.insertPlainText(QString(QChar(c))); });
}

} // namespace

BENCHMARK(BM_PrivChatReceive)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEditorTyping)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);

KAVIO_OFFSCREEN_BENCH_MAIN()
