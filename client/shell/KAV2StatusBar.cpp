#include "KAV2StatusBar.h"

TKAV2StatusBar::TKAV2StatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName("sbMain");
}

void TKAV2StatusBar::SetItemState(const std::string& ItemName, bool bOn) {
    states_[ItemName] = bOn;
}

bool TKAV2StatusBar::ItemState(const std::string& ItemName) const {
    auto it = states_.find(ItemName);
    return it != states_.end() && it->second;
}
