#pragma once
// The main window's status bar (sbMain). For now it only keeps the two-state icons' states;
// the text, the icon pictures, the clock, blinking and item clicks come with the status bar
// itself.
#include <QStatusBar>

#include <map>
#include <string>

class TKAV2StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TKAV2StatusBar(QWidget* parent = nullptr);

    // ItemName is one of "CAMERA", "DND", "MIC", "SPEAKER", "QM".
    void SetItemState(const std::string& ItemName, bool bOn);
    // False for an item never set.
    bool ItemState(const std::string& ItemName) const;

private:
    std::map<std::string, bool> states_;
};
