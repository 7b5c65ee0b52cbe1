#pragma once
// One window per incoming video stream of a call or room. The video window manager
// (TKAV2VideoMan) creates, names, places and frees it and hands it the stream's frames.
//
// For now it carries what the manager and the first calls need: both ids, its title, a
// frame drawn at its own size, and a close request handed to the call manager.
// Still to come with its own issue: the conference view (frames stretched into the 160 x 120
// tile, double-click on the picture toggling the actual size), the shared frame bitmap of
// the main window, the "Preview" title on first show, and the resize on a skin change.
#include <QImage>
#include <QString>
#include <QWidget>

#include <string>

class QLabel;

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
    // the first row the picture's bottom line. A frame with impossible dimensions is dropped.
    void ShowFrame(const void* Pixels, int Width, int Height, int BytesPerPixel);
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }

protected:
    // The window stays until its stream ends: the close request asks the call manager to
    // end the stream, and the video window manager frees the window when the engine has.
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* lblMessage;
    QLabel* imgVideo;
    QImage frame_; // reused while the frame size stays
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    std::string title_;
};
