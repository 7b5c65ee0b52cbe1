#pragma once
// What the connection manager and the call manager ask of the video window manager. The
// windows are Qt widgets (client/shell), so the core sees only this interface; the main
// window hands the manager its implementation when it creates the connection manager.
#include <string>

class TKAV2VideoWindows {
public:
    virtual ~TKAV2VideoWindows() = default;

    // Opens a window for a stream; in conference mode it takes the first free tile.
    virtual void CreateVideoWindow(int UIId, int ChanId, bool ConferenceMode) = 0;
    // Frees the first window of the channel (and its tile in conference mode).
    virtual void CloseChannelWindow(int ChanId, bool ConferenceMode) = 0;
    // True when a window with the ui id painted the frame.
    virtual bool RouteFrame(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel) = 0;
    virtual void SetWindowCaption(int ChanId, const std::string& Caption) = 0;
    // On true the tile grid is laid out anew and emptied; false leaves it.
    virtual void SetConferenceMode(bool Value) = 0;
    virtual void CloseAllWindows() = 0;
};
