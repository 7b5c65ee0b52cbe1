#pragma once
// One window per incoming video stream of a call or room. The video window manager
// (TKAV2VideoMan) creates, names, places and frees it and hands it the stream's frames, which
// it draws through the main window's shared frame bitmap. In conference mode (a room entered)
// it shows every frame stretched into its 160 x 120 tile; a double-click on the picture
// switches to the frame's own size and back.
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <string>

class QLabel;
class TVideoImage;

class TfrmVideoWindow : public QWidget {
    Q_OBJECT
public:
    explicit TfrmVideoWindow(QWidget* parent = nullptr);

    // The engine's id of the stream (-1 until the manager sets it) and its channel.
    int UIId = -1;
    int ChanId = 0;

    // Caption and hint: "Preview" when both ids are 0, else Name, which is kept as the title.
    void SetTitle(const std::string& Name);
    const std::string& Title() const { return title_; }

    // Draws one frame: Height rows of Width pixels, BytesPerPixel bytes each (B, G, R first),
    // the first row the picture's bottom line. A frame that cannot be drawn is dropped.
    void ShowFrame(const void* Pixels, int Width, int Height, int BytesPerPixel);
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }

    // In conference mode: the frame at its own size instead of the 160 x 120 tile.
    bool ActualSize() const { return actualSize_; }
    void imgVideoDblClick();

    // Before the first frame the window goes back to its 160 x 120 client area.
    void SkinChanged();

protected:
    void showEvent(QShowEvent* event) override;
    // The window stays until its stream ends: the close request asks the call manager to
    // end the stream, and the video window manager frees the window when the engine has.
    void closeEvent(QCloseEvent* event) override;

private:
    void setClientSize(const QSize& Size);

    QLabel* lblMessage;
    TVideoImage* imgVideo;
    QImage ownBitmap_; // only while there is no main window and its shared bitmap
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    std::string title_;
    bool shownOnce_ = false;
    bool actualSize_ = false;
};
