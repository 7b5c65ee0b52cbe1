#pragma once
// The windows that show remote video, one per incoming stream. The connection manager owns
// the one instance and tells it when a stream starts and ends; frames reach a window by its
// ui id. In conference mode (a room entered) new windows are tiled below the main window.
#include "KavioVideoGrid.h"
#include "ScreenProvider.h"
#include "kavioVideoWindows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TfrmVideoWindow;

class TKAV2VideoMan : public TKAV2VideoWindows {
public:
    // Finds the window whose border and monitor the tiles take after.
    using TMainWindowFinder = std::function<QWidget*()>;

    // What FindVideoWindow compares the id with.
    enum TFindMode : int { fmChannel = 0, fmUIId = 1 };

    // The application's window of class "TfrmKAV2Main", or null.
    static QWidget* FindMainWindow();

    explicit TKAV2VideoMan(const ScreenProvider& Screens = ScreenProvider::system(),
                           TMainWindowFinder MainWindow = FindMainWindow);
    // Frees every window.
    ~TKAV2VideoMan() override;
    TKAV2VideoMan(const TKAV2VideoMan&) = delete;
    TKAV2VideoMan& operator=(const TKAV2VideoMan&) = delete;

    void CreateVideoWindow(int UIId, int ChanId, bool ConferenceMode) override;
    void CloseChannelWindow(int ChanId, bool ConferenceMode) override;
    bool RouteFrame(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel) override;
    void SetWindowCaption(int ChanId, const std::string& Caption) override;
    void SetConferenceMode(bool Value) override;
    void CloseAllWindows() override;

    // The first window whose channel id (fmChannel) or ui id (fmUIId) is Id, else null.
    TfrmVideoWindow* FindVideoWindow(int Mode, int Id) const;
    // Puts the channel's video window beside Form (a private chat), at Form's top: on its
    // right when there is room for a tile, else on its left, else Form narrows to make room.
    void DockVideoWindow(QWidget* Form, int ChanId);

    const std::vector<std::unique_ptr<TfrmVideoWindow>>& Windows() const { return Windows_; }
    const KavioVideoGrid& Grid() const { return Grid_; }

private:
    void SetupGrid();

    const ScreenProvider& Screens_;
    TMainWindowFinder MainWindow_;
    std::vector<std::unique_ptr<TfrmVideoWindow>> Windows_;
    // Laid out when a room is entered; kept as it is when the room is left.
    KavioVideoGrid Grid_;
};
