/*
 * Lists the installed skins and applies the one the user chooses. FillList reads each subfolder of
 * the skin folder and keeps those whose skin ini file has the expected version. It records each
 * kept folder in folders_, so a list row number indexes that vector. Apply hands the chosen ini
 * file to the main window at once, and OK applies the same way and then closes the dialog with
 * mrOk.
 */
#include "SkinChooserForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVMainForm.h"
#include "KWFiles.h"
#include "KWFormUtils.h"
#include "KWIni.h"
#include "SkinNames.h"

namespace {

const char* const HelpTopic = "HCI_CHANGESKIN";
const char* const VersionSection = "Version";

bool fileExists(const std::string& name) {
    std::error_code ec;
    // An empty name returns false without touching the file system. The error_code overload makes
    // a failed lookup return false instead of throwing.
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// Letter case counts: folders that differ only in case are different skins.
bool samePath(const std::string& a, const std::string& b) {
    // lexically_normal only folds "." and ".." parts and separators without asking the file
    // system, so two paths that reach the same folder through a link still compare unequal.
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

// The subfolder names of folder, sorted: the file system lists them in no useful order.
std::vector<std::string> sortedSubfolders(const std::string& folder) {
    std::vector<std::string> names;
    const std::string listed = KWFiles::ListSubfolders(folder);
    // The subfolders arrive as one string separated by CRLF, and empty pieces are skipped. For
    // example, "b\r\na\r\n" gives "a" and "b" after sorting. At the last piece, end equals the
    // size, so start goes past it and the loop ends.
    size_t start = 0;
    while (start < listed.size()) {
        size_t end = listed.find("\r\n", start);
        if (end == std::string::npos)
            end = listed.size();
        if (end > start)
            names.push_back(listed.substr(start, end - start));
        start = end + 2;
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TfrmSkinChooser::TfrmSkinChooser(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSkinChooser");
    setWindowTitle("Skin Chooser");

    lstSkins = new QListWidget(this);
    lstSkins->setObjectName("lstSkins");
    // Tab goes from the list to Apply first.
    btnPreview = FormControls::Button(this, "btnPreview", "Apply", "Apply the Selected Skin Now");
    btnMoreSkins =
        FormControls::Button(this, "btnMoreSkins", "More Skins Online...", "Find More Skins on the Web");
    const FormControls::OkCancelHelp dialog = FormControls::OkCancelHelpRow(this, HelpTopic);
    btnOk = dialog.Ok;
    btnCancel = dialog.Cancel;
    btnHelp = dialog.Help;

    auto* side = new QVBoxLayout;
    side->addWidget(btnPreview);
    side->addWidget(btnMoreSkins);
    side->addStretch(1);
    auto* list = new QHBoxLayout;
    list->addWidget(lstSkins, 1);
    list->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Available Skins:", this));
    layout->addLayout(list, 1);
    layout->addLayout(dialog.Row);
    resize(380, 280);

    connect(lstSkins, &QListWidget::itemSelectionChanged, this, &TfrmSkinChooser::lstSkinsClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmSkinChooser::btnPreviewClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSkinChooser::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSkinChooser::reject);
    connect(btnMoreSkins, &QPushButton::clicked, this, &TfrmSkinChooser::btnMoreSkinsClick);

    // The skin in use when the dialog opens decides which row starts selected.
    currentSkinFile_ = Settings ? Settings->GetSkinFile() : std::string();
    FillList();
    KWFormUtils::CenterForm(this);
}

void TfrmSkinChooser::FillList() {
    lstSkins->clear();
    folders_.clear();
    if (!Settings)
        return;
    const std::string root = KWFiles::AddBackslash(Settings->SkinFolder);
    int current = -1;
    for (const std::string& name : sortedSubfolders(root)) {
        const std::string folder = root + name + "/";
        const std::string ini = folder + skin::SkinIniName;
        // Folders without the ini file, or whose "ver" value (0 when missing) differs from
        // skin::SkinVersion, are left out of both the list and folders_.
        if (!fileExists(ini) || KWIni::ReadInteger(ini, VersionSection, "ver", 0) != skin::SkinVersion)
            continue;
        lstSkins->addItem(QString::fromStdString(
            KWIni::ReadString(ini, VersionSection, "skinname", skin::UntitledSkinName)));
        folders_.push_back(folder);
        // If no listed skin is the current one, row 0 is selected instead.
        if (samePath(ini, currentSkinFile_))
            current = lstSkins->count() - 1;
    }
    if (lstSkins->count() > 0)
        lstSkins->setCurrentRow(current >= 0 ? current : 0);
    // This is called directly so the buttons are also disabled when the list stays empty and no
    // selection signal fires.
    lstSkinsClick();
    if (QListWidgetItem* item = lstSkins->currentItem())
        lstSkins->scrollToItem(item);
}

void TfrmSkinChooser::lstSkinsClick() {
    const bool chosen = !lstSkins->selectedItems().isEmpty();
    btnPreview->setEnabled(chosen);
    btnOk->setEnabled(chosen);
}

std::string TfrmSkinChooser::ChosenSkinFile() const {
    const QList<QListWidgetItem*> selected = lstSkins->selectedItems();
    if (selected.isEmpty())
        return {};
    const int row = lstSkins->row(selected.front());
    // A row with no matching folder gives an empty name, which the fileExists check in
    // btnPreviewClick turns away.
    if (row < 0 || row >= static_cast<int>(folders_.size()))
        return {};
    return folders_[static_cast<size_t>(row)] + skin::SkinIniName;
}

void TfrmSkinChooser::btnPreviewClick() {
    const std::string file = ChosenSkinFile();
    // Nothing happens when the file is gone or is already the skin in use.
    if (!fileExists(file) || (Settings && samePath(file, Settings->GetSkinFile())))
        return;
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->ChangeSkin(file, this);
}

void TfrmSkinChooser::btnOKClick() {
    // OK closes with mrOk even when the apply step did nothing.
    btnPreviewClick();
    done(vcl::mrOk);
}

void TfrmSkinChooser::btnMoreSkinsClick() {
    KWFiles::OpenDocument(MoreSkinsAddress);
}
