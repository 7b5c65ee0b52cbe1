/*
 * Lets the user pick a wave file for each sound event and saves the choices to the ini file's
 * Sounds section. On the first show, FillList reads each event's file into files_, which runs
 * parallel to the list rows. Choosing a row copies that row's file into the edit box and enables
 * the buttons to match. Browse and No Sound change both files_ and the row's icon. Play checks
 * that the edit box's text names a readable file. OK writes every entry of files_ back under the
 * event's key, and Cancel writes nothing.
 */
#include "SoundsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "KWFiles.h"
#include "KWFormUtils.h"
#include "KWIni.h"
#include "ListView.h"
#include "VclApplication.h"

namespace {

const char* const HelpTopic = "HCI_SOUNDS";
// The shipped tones' folder in the client folder, where Browse starts.
const char* const SoundsFolder = "Sounds/";
const char* const WaveFilter = "Wave Files (*.wav)|*.wav";

// The file is a name the user typed or kavio.ini holds: only a readable regular file plays.
bool playable(const std::string& file) {
    // The error_code keeps is_regular_file from throwing on a path it cannot inspect; any such
    // error counts as not playable.
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec))
        return false;
    // A regular file that exists but cannot be opened, for example for lack of permission, also
    // fails.
    return std::ifstream(file, std::ios::binary).good();
}

std::string iniFile() {
    // Without Settings, every read and write is given an empty file name.
    return Settings ? Settings->IniFile : std::string();
}

// Spaces and control characters only, as a trim would leave nothing.
bool blank(const std::string& text) {
    // Casting to unsigned char keeps bytes above 127, as in UTF-8 names, counted as text. An empty
    // string is blank because all_of over nothing is true.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

} // namespace

TfrmSounds::TfrmSounds(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSounds");
    setWindowTitle("Sound Configuration");

    lvSounds = new vcl::ListView(this);
    lvSounds->setObjectName("lvSounds");
    lvSounds->AddColumn("Event");
    lvSounds->setHeaderHidden(true);
    lvSounds->SetSmallImages({style()->standardIcon(QStyle::SP_MediaVolume)});
    txtFileName = FormControls::Edit(this, "txtFileName");
    btnBrowse = FormControls::Button(this, "btnBrowse", "Browse", "Choose a Wave File for this Event");
    btnNoSound = FormControls::Button(this, "btnNoSound", "No Sound", "Play Nothing for this Event");
    btnPlay = FormControls::Button(this, "btnPlay", "Play", "Play the Selected File");
    const FormControls::OkCancelHelp dialog = FormControls::OkCancelHelpRow(this, HelpTopic);
    btnOk = dialog.Ok;
    btnCancel = dialog.Cancel;
    btnHelp = dialog.Help;

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(txtFileName, 1);
    fileRow->addWidget(btnBrowse);
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(btnNoSound);
    soundRow->addWidget(btnPlay);
    soundRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Sound Events:", this));
    layout->addWidget(lvSounds, 1);
    layout->addWidget(new QLabel("Selected Sound Event File Name:", this));
    layout->addLayout(fileRow);
    layout->addLayout(soundRow);
    layout->addLayout(dialog.Row);
    resize(360, 400);

    connect(lvSounds, &QTreeWidget::itemSelectionChanged, this, &TfrmSounds::lvSoundsSelectItem);
    // textEdited fires only for the user's typing, not for the setText calls made when a row is
    // chosen.
    connect(txtFileName, &QLineEdit::textEdited, this, &TfrmSounds::txtFileNameChange);
    connect(btnBrowse, &QPushButton::clicked, this, &TfrmSounds::btnBrowseClick);
    connect(btnNoSound, &QPushButton::clicked, this, &TfrmSounds::btnNoSoundClick);
    connect(btnPlay, &QPushButton::clicked, this, &TfrmSounds::btnPlayClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSounds::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSounds::reject);
    FormControls::FollowSkin(this, [this] { FormControls::FitBeyond(this, btnHelp); });
    // The list is still empty here because it is filled on show, so this disables Browse, the edit
    // box, No Sound and Play.
    lvSoundsSelectItem();
    KWFormUtils::CenterForm(this);
}

void TfrmSounds::Execute() {
    // Owned by the application while it is open; freed when the modal loop ends.
    auto* form = new TfrmSounds;
    vcl::Application::instance().InsertComponent(form);
    form->exec();
    delete form;
}

// Only spaces are removed, so "Private Chat Bell" becomes "PrivateChatBell" and the case is kept.
std::string TfrmSounds::SoundKey(const std::string& Event) {
    std::string key;
    for (char c : Event)
        if (c != ' ')
            key += c;
    return key;
}

void TfrmSounds::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The list is read only on the first show, so a later show keeps the unsaved choices held in
    // files_.
    if (!filled_)
        FillList();
}

void TfrmSounds::FillList() {
    filled_ = true;
    lvSounds->clear();
    files_.clear();
    for (const char* name : SoundEvents) {
        // A missing key reads as empty, which means no sound.
        const std::string file = KWIni::ReadString(iniFile(), SoundsSection, SoundKey(name), "");
        files_.push_back(file);
        // A row whose file is blank (for example "  ") shows no image, though the text is kept in
        // files_ exactly as read.
        lvSounds->AddItem({QString::fromUtf8(name)}, blank(file) ? -1 : SoundImage);
    }
    // Choosing row 0 fires itemSelectionChanged, which loads its file into the edit box and sets
    // the buttons.
    lvSounds->setCurrentItem(lvSounds->topLevelItem(0));
    lvSounds->setFocus();
}

int TfrmSounds::SelectedIndex() const {
    const QList<QTreeWidgetItem*> selected = lvSounds->selectedItems();
    return selected.isEmpty() ? -1 : lvSounds->indexOfTopLevelItem(selected.front());
}

void TfrmSounds::lvSoundsSelectItem() {
    const int index = SelectedIndex();
    // The index is also checked against files_, so a row without a matching entry counts as
    // nothing chosen.
    const bool selected = index >= 0 && index < static_cast<int>(files_.size());
    btnBrowse->setEnabled(selected);
    txtFileName->setEnabled(selected);
    txtFileName->setText(selected ? QString::fromStdString(files_[static_cast<size_t>(index)]) : QString());
    // The test uses the edit text, not blank(), so a file name made of spaces still enables No
    // Sound and Play.
    const bool hasFile = selected && !txtFileName->text().isEmpty();
    btnNoSound->setEnabled(hasFile);
    btnPlay->setEnabled(hasFile);
}

void TfrmSounds::txtFileNameChange() {
    btnPlay->setEnabled(!txtFileName->text().isEmpty());
}

void TfrmSounds::btnBrowseClick() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    vcl::FileDialogRequest request;
    request.kind = vcl::FileDialogKind::Open;
    // The Sounds folder under the application folder; without Settings the dialog gets no starting
    // folder.
    request.folder = Settings ? KWFiles::AddBackslash(Settings->AppFolder) + SoundsFolder : std::string();
    request.filter = WaveFilter;
    request.defaultExt = "wav";
    const std::optional<std::string> file = vcl::dialogs().fileDialog(request);
    // Cancelling the file dialog leaves the row, files_ and the buttons as they were.
    if (!file)
        return;
    txtFileName->setText(QString::fromStdString(*file));
    files_[static_cast<size_t>(index)] = *file;
    btnNoSound->setEnabled(!txtFileName->text().isEmpty());
    btnPlay->setEnabled(!txtFileName->text().isEmpty());
    lvSounds->SetImageIndex(lvSounds->topLevelItem(index), SoundImage);
}

void TfrmSounds::btnNoSoundClick() {
    const int index = SelectedIndex();
    if (index < 0)
        return;
    txtFileName->clear();
    files_[static_cast<size_t>(index)].clear();
    // Image index -1 removes the icon, matching how FillList shows a row with no file.
    lvSounds->SetImageIndex(lvSounds->topLevelItem(index), -1);
    btnNoSound->setEnabled(false);
    btnPlay->setEnabled(false);
}

void TfrmSounds::btnPlayClick() {
    const std::string typed = txtFileName->text().toStdString();
    // Play takes the edit box's text rather than files_, resolved through Settings when they
    // exist.
    const std::string file = Settings ? Settings->SoundFilePath(typed) : typed;
    if (!playable(file)) {
        KAVIOglobal::SkinMessageBox("Error", "Sound file not found", vcl::mbOK, KAVIOglobal::mtError, this);
        return;
    }
    TfrmKAV2Main::PlaySoundFile(file);
}

void TfrmSounds::btnOkClick() {
    // Every event's key is written, empty values included, so a file cleared with No Sound is also
    // cleared in the ini.
    for (size_t i = 0; i < files_.size() && i < SoundEvents.size(); ++i)
        KWIni::WriteString(iniFile(), SoundsSection, SoundKey(SoundEvents[i]), files_[i]);
    done(vcl::mrOk);
}
