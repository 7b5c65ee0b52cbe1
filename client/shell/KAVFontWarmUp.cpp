#include "KAVFontWarmUp.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace {

// Enough room for one line of text at the default size.
constexpr int ScratchWidth = 64;
constexpr int ScratchHeight = 32;

// Draws a line of text where nobody sees it: the first text a process draws loads the shaping
// and rasterising code and their tables, which then no window pays for.
void drawScratchText() {
    QImage scratch(ScratchWidth, ScratchHeight, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawText(scratch.rect(), Qt::AlignCenter, QStringLiteral("KAVIO"));
}

} // namespace

std::shared_future<void> KAVFontWarmUp::ReadConfiguration() {
    // Qt asks fontconfig for the same configuration later and finds it read.
    return std::async(std::launch::async, [] { FcInit(); }).share();
}

KAVFontWarmUp::KAVFontWarmUp(std::shared_future<void> configuration) {
    thread_ = std::thread([configuration = std::move(configuration)] {
        configuration.wait();
        // Asking for the families fills the database; the answer itself is not needed.
        (void)QFontDatabase::families();
        drawScratchText();
    });
}

KAVFontWarmUp::~KAVFontWarmUp() {
    if (thread_.joinable())
        thread_.join();
}
