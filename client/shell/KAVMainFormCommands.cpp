// The main window's skin, sounds and panic key.
#include "KAVMainForm.h"

#include "VclApplication.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QToolBar>

#include <filesystem>

#include "DialogService.h"
#include "IssuesForm.h"
#include "KAV2Settings.h"
#include "KAV2StatusBar.h"
#include "SkinData.h"
#include "SkinNames.h"
#include "SoundPlayer.h"

namespace {

// The main window's client width under every skin.
constexpr int SkinnedClientWidth = 482;
// The gap between the toolbar and the status bar.
constexpr int ToolbarGap = 3;
// The height a missing status bar stands for.
constexpr int NoStatusBarHeight = 25;

bool fileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

} // namespace

void TfrmKAV2Main::ChangeSkin(const std::string& File, QWidget* Asker) {
    std::string file = File;
    if (file.empty() && Settings)
        file = Settings->GetSkinFile();
    if (!fileExists(file)) {
        vcl::messageBox("File Not Found", "The following Skin File could not be found:\n\n" + file,
                        vcl::MsgIcon::Warning, vcl::mbOK, Asker ? Asker : this);
        return;
    }
    // The constructor loads the first skin before the status bar exists.
    if (sbMain)
        sbMain->hide();
    if (spSkinData->LoadFromFile(QString::fromStdString(file))) {
        // Only a skin that loaded becomes the one to start with next time.
        const std::string dialogSkin =
            std::filesystem::path(file).replace_filename(skin::DialogSkinName).string();
        // The program's own message window takes its dialog skin from the settings.
        if (Settings) {
            Settings->SkinFile = file;
            Settings->DialogSkinFile = dialogSkin;
        }
        if (!fileExists(dialogSkin) || !spDialogSkinData->LoadFromFile(QString::fromStdString(dialogSkin)))
            spDialogSkinData->Clear();
    }
    // Shown in every case: a skin that failed to load must not leave the window without it.
    if (sbMain)
        sbMain->show();
    spSkinDataChangeSkinData();
}

void TfrmKAV2Main::spSkinDataChangeSkinData() {
    if (!sbMain || !tbMain)
        return;
    const int bar = sbMain->isVisibleTo(this) ? sbMain->sizeHint().height() : NoStatusBarHeight;
    const int menu = menuBar()->isVisibleTo(this) ? menuBar()->sizeHint().height() : 0;
    resize(SkinnedClientWidth, menu + tbMain->sizeHint().height() + ToolbarGap + bar);
}

void TfrmKAV2Main::PlaySoundEvent(const std::string& Name) {
    if (Settings && Settings->PlaySounds && PanicMode == 0)
        PlaySoundFile(Settings->GetSoundFile(Name));
}

void TfrmKAV2Main::PlaySoundFile(const std::string& File) {
    if (fileExists(File))
        vcl::sounds().play(File);
}

TfrmKAV2Main* TfrmKAV2Main::Current() {
    return qobject_cast<TfrmKAV2Main*>(vcl::Application::instance().mainForm());
}

void TfrmKAV2Main::HandlePanicKey(int Key, Qt::KeyboardModifiers Shift) {
    if (Key != Qt::Key_F12 || !(Shift & Qt::ControlModifier) || !(Shift & Qt::ShiftModifier))
        return;
    Panic(Shift & Qt::AltModifier ? PanicClose : Settings ? Settings->PanicType : PanicMinimize);
}

void TfrmKAV2Main::Panic(uint8_t Type) {
    PanicMode = Type;
    if (Type == PanicClose) {
        // The key comes from inside a window's own handler, and the close frees the windows.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    } else if (Type == PanicMinimize) {
        activateWindow();
        QApplication::processEvents();
        // Minimising the main window hides the program (the minimise handler).
        showMinimized();
    }
}

void TfrmKAV2Main::keyPressEvent(QKeyEvent* e) {
    // The server password item stays visible until the program ends.
    if (e->key() == Qt::Key_F11 && (e->modifiers() & Qt::ControlModifier) &&
        (e->modifiers() & Qt::ShiftModifier))
        mnuServerPassword->setVisible(true);
    HandlePanicKey(e->key(), e->modifiers());
    QMainWindow::keyPressEvent(e);
}

void TfrmKAV2Main::SessionEnd() {
    // The question about unread messages is skipped as after a finished update: nobody is
    // there to answer it, and the session kills what does not end in time.
    if (Settings)
        Settings->NoNagMC = true;
    // Nor is the one about unsaved files: what the folder still refuses at the exit is lost.
    quitWithoutAsking_ = true;
    // Asked already (the user chose Exit before): the messages are left for the next session,
    // and the close under way goes on.
    for (TfrmIssues* question : findChildren<TfrmIssues*>(Qt::FindDirectChildrenOnly))
        question->Choose(TfrmIssues::Leave);
    close();
}

bool TfrmKAV2Main::eventFilter(QObject* watched, QEvent* e) {
    // Qt ends the session by asking the application to quit, which would close the windows one
    // by one, asking as they go; the program closes as a whole instead.
    if (watched == qApp && e->type() == QEvent::Quit) {
        SessionEnd();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}
