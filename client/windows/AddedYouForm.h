#pragma once
// The question an MSN contact raises by adding the user to their contact list: a modeless
// window naming the contact, whose buttons add the contact as a pal, allow it to see the user
// or block it. Each answer is kept on the network's lists, so the question does not come back;
// closing without one leaves it for the next sign-on. It frees itself when closed. It shows
// without taking the keyboard focus, each one open at a place of its own.
#include <QDialog>

#include <string>

#include "kavioPalMan.h"

class QLabel;
class QPushButton;

class TfrmAddedYou : public QDialog {
    Q_OBJECT
public:
    TfrmAddedYou(const std::string& UserID, const std::string& Address, const std::string& FriendlyName,
                 QWidget* parent = nullptr);

    const std::string UserID;
    // Its place among the questions open together (KWFormUtils::CascadeForm).
    int Slot = 0;

    QLabel* lblQuestion = nullptr;
    QPushButton* btnAddPal = nullptr;
    QPushButton* btnAllow = nullptr;
    QPushButton* btnBlock = nullptr;
    QPushButton* btnLater = nullptr;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void Answer(TKAV2PalMan::TAddedYouAnswer Choice);
};
