// kavio5: the video chat client.
#include <QApplication>
#include <QPointer>

#include <cstdio>
#include <string>
#include <vector>

#include "HeldFolder.h"
#include "KAVIOStartup.h"
#include "KAVInstanceManager.h"
#include "KAVMainForm.h"
#include "KWFiles.h"
#include "QtSoundPlayer.h"
#include "ShareFolder.h"
#include "SkinnedDialogService.h"
#include "VclApplication.h"
#include "VclApplicationLoop.h"
#include "WindowHelpService.h"

int main(int argc, char* argv[]) {
    // The guard runs before anything else, and before there is a display to talk to, so a
    // second start only hands its parameter over.
    const std::string param = argc > 1 ? argv[1] : "";
    KAVInstanceManager::Claim claim = KAVInstanceManager::Start(KWFiles::AppFolder(), param);
    switch (claim.Result) {
    case KAVInstanceManager::Outcome::HandedOver:
        return 0;
    case KAVInstanceManager::Outcome::NoAnswer:
    case KAVInstanceManager::Outcome::OtherSession:
        std::fprintf(stderr, "kavio5: KAVIO is already running on %s\n", KWFiles::AppFolder().c_str());
        break;
    case KAVInstanceManager::Outcome::Failed:
        std::fprintf(stderr, "kavio5: %s\n", claim.Error.c_str());
        break;
    case KAVInstanceManager::Outcome::FirstInstance:
        break;
    }
    // Started from a menu, nobody reads standard error: the user is told in a box why KAVIO
    // does not start, where a box can be seen.
    if (claim.Result != KAVInstanceManager::Outcome::FirstInstance) {
        if (!KAVIOStartup::ScreenForBoxes())
            return 1;
        QApplication app(argc, argv);
        SkinnedDialogService dialogService;
        vcl::setDialogs(&dialogService);
        KAVIOStartup::TellNotStarted(claim, KWFiles::AppFolder());
        vcl::setDialogs(nullptr);
        return 1;
    }

    // What the client writes goes into the folder it locked, and into no other at that path.
    HeldFolder::Hold(KWFiles::AppFolder(), claim.Guard->LockedFolder());

    QApplication app(argc, argv);
    // The program ends when its main window closes, not when its last window does.
    QApplication::setQuitOnLastWindowClosed(false);
    // Joins the window system's queue to Qt's loop; it outlives the main window.
    vcl::ApplicationLoop appLoop;
    if (!claim.Guard->Serve()) {
        std::fprintf(stderr, "kavio5: cannot answer later starts on %s\n",
                     claim.Guard->Places().SocketFile.c_str());
        return 1;
    }
    SkinnedDialogService dialogService;
    vcl::setDialogs(&dialogService);
    vcl::QtSoundPlayer soundPlayer;
    vcl::setSounds(&soundPlayer);
    vcl::WindowHelpService helpService(ShareFolder::HelpFolder(), KAVIOStartup::HelpWindowHooks());
    vcl::setHelp(&helpService);

    if (KAVIOStartup::Initialize() != 0)
        return 1;

    vcl::Application::instance().setTitle(KAVIOStartup::ApplicationTitle);
    vcl::Application::instance().setHelpFile(KAVIOStartup::HelpFile);
    QApplication::setApplicationDisplayName(KAVIOStartup::ApplicationTitle);

    int status = 0;
    {
        TfrmKAV2Main mainForm;
        mainForm.show();
        status = vcl::Application::instance().Run();
    }
    // The windows the application still owns go with it.
    std::vector<QPointer<QWidget>> left;
    for (QWidget* w : QApplication::topLevelWidgets())
        left.emplace_back(w);
    for (QPointer<QWidget>& w : left)
        delete w.data();
    vcl::setHelp(nullptr);
    vcl::setSounds(nullptr);
    vcl::setDialogs(nullptr);
    return status;
}
