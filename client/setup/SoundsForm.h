#pragma once
// The sound configuration: a wave file for each of the twelve events the client plays, kept
// in kavio.ini's [Sounds] section under the event's name without its spaces.
#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "DialogService.h"

class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;
namespace vcl {
class ListView;
}

class TfrmSounds : public QDialog {
    Q_OBJECT
public:
    // The events in the order the list shows them.
    static constexpr std::array<const char*, 12> SoundEvents = {
        "Call Appeared", "Call Ended", "Capture",   "Message Failed", "Message Sent", "Quick Message",
        "QM Appeared",   "Room Enter", "Room Exit", "Pal Online",     "Pal Offline",  "Private Chat Bell"};
    // The section the files are kept in, and the image a row with a file shows.
    static constexpr const char* SoundsSection = "Sounds";
    static constexpr int SoundImage = 0;

    explicit TfrmSounds(QWidget* parent = nullptr);

    // The main window's sounds command: the window, modally, owned by the application.
    static void Execute();
    // An event's key in [Sounds]: its name without spaces.
    static std::string SoundKey(const std::string& Event);

    void btnBrowseClick();
    void btnNoSoundClick();
    void btnPlayClick();
    void btnOkClick();
    // Escape, the close box and Cancel write nothing.
    void reject() override { done(vcl::mrCancel); }

    vcl::ListView* lvSounds = nullptr;
    QLineEdit* txtFileName = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnNoSound = nullptr;
    QPushButton* btnPlay = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillList();
    void lvSoundsSelectItem();
    void txtFileNameChange();
    // The selected row's index, or -1.
    int SelectedIndex() const;
    // The file of each row, parallel to the list's rows; kept as read, blanks included.
    std::vector<std::string> files_;
    bool filled_ = false;
};
