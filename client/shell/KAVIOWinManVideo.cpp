// The window manager's video frame procedures: every window draws frames through the one
// bitmap the main window keeps, so no frame allocates a picture of its own.
#include "KAVIOWinMan.h"

#include "KAVMainForm.h"
#include "VideoFrame.h"
#include "VideoImage.h"

#include <QImage>

namespace KAVIOWinMan {

QImage& SharedFrameBitmap(QImage& Fallback) {
    return FrameBitmap ? *FrameBitmap : Fallback;
}

bool LoadFrameBitmap(QImage& Bitmap, const void* Pixels, int Width, int Height, int BytesPerPixel) {
    if (!VideoFrame::IsDrawable(Pixels, Width, Height, BytesPerPixel))
        return false;
    if (Bitmap.width() != Width || Bitmap.height() != Height || Bitmap.format() != QImage::Format_BGR888)
        Bitmap = QImage(Width, Height, QImage::Format_BGR888);
    if (Bitmap.isNull())
        return false;
    const VideoFrame::Lines lines{Bitmap.bits(), Bitmap.bytesPerLine(), Bitmap.height(),
                                  std::size_t(Bitmap.width()) * VideoFrame::BitmapBytesPerPixel};
    return VideoFrame::CopyUpright(Pixels, Width, Height, BytesPerPixel, lines);
}

int DrawVideoFrame(TVideoImage* Image, const void* Pixels, int Width, int Height, int BytesPerPixel,
                   bool Fit) {
    if (!Image || !VideoFrame::IsDrawable(Pixels, Width, Height, BytesPerPixel))
        return 0;
    QImage fallback;
    QImage& bitmap = SharedFrameBitmap(fallback);
    if (!Fit) {
        Image->SetStretch(true);
        Image->resize(Width, Height);
        // A canvas of another frame size would be scaled: the picture starts anew.
        if (Image->Picture().size() != QSize(Width, Height))
            Image->Clear();
    }
    if (!LoadFrameBitmap(bitmap, Pixels, Width, Height, BytesPerPixel))
        return 0;
    if (Fit)
        Image->StretchDraw(Image->rect(), bitmap);
    else
        Image->Draw(bitmap);
    return 0;
}

} // namespace KAVIOWinMan
