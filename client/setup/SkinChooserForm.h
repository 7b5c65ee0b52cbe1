#pragma once
// The skin chooser: the skins installed in the settings' skin folder, by their names; Apply
// puts the chosen one on the whole client at once, through the main window.
#include <QDialog>

#include <string>
#include <vector>

#include "DialogService.h"

class QListWidget;
class QPushButton;
class QToolButton;

class TfrmSkinChooser : public QDialog {
    Q_OBJECT
public:
    // Our page of skins to download.
    static constexpr const char* MoreSkinsAddress = "https://www.kavio.net/skins/";

    explicit TfrmSkinChooser(QWidget* parent = nullptr);

    void lstSkinsClick();
    void btnPreviewClick();
    void btnOKClick();
    void btnMoreSkinsClick();
    // Escape, the close box and Cancel keep whatever skin was applied.
    void reject() override { done(vcl::mrCancel); }

    // The folder of each entry of lstSkins, with its trailing "/".
    const std::vector<std::string>& SkinFolders() const { return folders_; }

    QListWidget* lstSkins = nullptr;
    QPushButton* btnMoreSkins = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnHelp = nullptr;

private:
    void FillList();
    // The chosen skin's skin.ini; empty with no entry chosen.
    std::string ChosenSkinFile() const;
    std::vector<std::string> folders_;
    // The skin in force when the window opened; its entry is chosen first.
    std::string currentSkinFile_;
};
