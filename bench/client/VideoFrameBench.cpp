// A 640 x 480 stream drawn as the client draws it (DrawVideoFrame through the shared frame
// bitmap, then the picture's paint; and a video window's ShowFrame with its paint), beside a
// bare QImage conversion of the same frames to the screen's format in the same run. Goal: no
// more than 1.5 times the conversion's cost per frame. Qt converts large pictures on several
// threads, so the cost is the CPU time of the whole process. Counter: frames per second of
// that CPU time.
#include "KAVIOWinMan.h"
#include "KAVMainForm.h"
#include "OffscreenApplication.h"
#include "VideoImage.h"
#include "VideoWindowForm.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Frames = 8;

void ensureFrameBitmap() {
    if (!FrameBitmap)
        FrameBitmap = std::make_unique<QImage>();
}

// A few frames of noise, B, G, R bytes, so no frame is served from a cache.
const std::vector<std::vector<unsigned char>>& frames() {
    static const std::vector<std::vector<unsigned char>> all = [] {
        std::mt19937 random(17);
        std::vector<std::vector<unsigned char>> f(Frames,
                                                  std::vector<unsigned char>(size_t(Width) * Height * 3));
        for (auto& frame : f)
            for (auto& byte : frame)
                byte = static_cast<unsigned char>(random());
        return f;
    }();
    return all;
}

void fps(benchmark::State& state) {
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DrawVideoFrameAndPaint(benchmark::State& state) {
    ensureFrameBitmap();
    TVideoImage image;
    image.resize(Width, Height);
    QImage screen(Width, Height, QImage::Format_RGB32);
    size_t i = 0;
    for (auto _ : state) {
        KAVIOWinMan::DrawVideoFrame(&image, frames()[i++ % Frames].data(), Width, Height, 3, false);
        image.render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    fps(state);
}
BENCHMARK(BM_DrawVideoFrameAndPaint)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_VideoWindowShowFrameAndPaint(benchmark::State& state) {
    ensureFrameBitmap();
    TfrmVideoWindow window;
    window.UIId = 1;
    window.ChanId = 1;
    QImage screen(Width, Height, QImage::Format_RGB32);
    size_t i = 0;
    for (auto _ : state) {
        window.ShowFrame(frames()[i++ % Frames].data(), Width, Height, 3);
        window.render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    fps(state);
}
BENCHMARK(BM_VideoWindowShowFrameAndPaint)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The reference: the frame taken as it is and converted to the screen's format.
void BM_QImageConversion(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        const QImage frame(frames()[i++ % Frames].data(), Width, Height, Width * 3, QImage::Format_BGR888);
        const QImage converted = frame.convertToFormat(QImage::Format_RGB32);
        benchmark::DoNotOptimize(converted.constBits());
    }
    fps(state);
}
BENCHMARK(BM_QImageConversion)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

KAVIO_OFFSCREEN_BENCH_MAIN()
