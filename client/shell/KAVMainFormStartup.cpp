// The main window's first activation and the windows it opens.
#include "KAVMainForm.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>

#include <exception>

#include "DialogService.h"
#include "DirectoryForm.h"
#include "FirstRunForm.h"
#include "KAV2Settings.h"
#include "KAV2StatusBar.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KWFormUtils.h"
#include "KWIni.h"
#include "KWStrings.h"
#include "KavioVideoMan.h"
#include "LoginPasswordForm.h"
#include "PreviewForm.h"
#include "VclApplication.h"
#include "kavioCallMan.h"
#include "kavioPalMan.h"
#include "kavioUserMan.h"
#include "kavioVideoWindows.h"

// The flag is cleared before any other step, so an activation during the nested event processing
// below does nothing.
void TfrmKAV2Main::FormActivate() {
    if (!FFirstActivation)
        return;
    FFirstActivation = false;
    if (FClosing)
        return;

    // Pending events run before the password box and engine start; a close requested meanwhile
    // sets FClosing and startup stops here.
    QApplication::processEvents();
    if (FClosing)
        return;
    // A refused startup password has already closed the window, so nothing else starts.
    if (!CheckStartupPassword())
        return;
    if (!CreateConnectionManager())
        return;
    vcl::Application::instance().OnIdle = [this](bool& Done) { AppIdle(Done); };
    LoadServerPassword();
    (void)ConMan->Initialize(Settings->FirstRun,
                             reinterpret_cast<DWYCO_WINDOW>(static_cast<uintptr_t>(handle_)));
    // The loop sleeps until the engine has something due: the next frame, a network's sockets.
    vcl::Application::instance().SetIdleHandle(ConMan->ServiceHandle());

    // On first run only the video mode is set and the first-run window takes over; auto-update,
    // the self view, the directory and the external networks are all skipped.
    if (Settings->FirstRun) {
        ConMan->SetVideoMode(Settings->VideoDX9Mode);
        TfrmFirstRun::Execute();
        return;
    }

    // Cleared before the update setup, so only a status arriving from now on sets AutoUpdateSeen.
    AutoUpdateSeen = false;
    ConMan->SetupAutoUpdate();
    ConMan->SetVideoMode(Settings->VideoDX9Mode);
    if (!Settings->NoVideo) {
        // Any exception from the self view is swallowed, so the directory and the networks still
        // start.
        try {
            ShowSelfView(true);
        } catch (...) {
            // The client runs on without a self view.
        }
    }
    QApplication::processEvents();
    // A handler run in the meantime may have closed the program.
    if (FClosing || !ConMan)
        return;
    if (Settings->ShowDirectory)
        ShowDirectory(true);
    // ShowDirectory runs pending events itself, so closing is checked again after it.
    if (FClosing || !ConMan)
        return;
    // At startup UpdateExternalNetwork starts enabled accounts but does not stop disabled ones.
    UpdateExternalIM(true);
    ConMan->PalMan->Refresh();
}

bool TfrmKAV2Main::CheckStartupPassword() {
    if (!Settings || !Settings->HasStartingPW())
        return true;
    // The modal prompt lets startup go on only on OK; any other result closes the main window.
    TfrmLoginPassword prompt(this);
    if (prompt.ShowModal() == vcl::mrOk)
        return true;
    close();
    return false;
}

bool TfrmKAV2Main::CreateConnectionManager() {
    try {
        // Any exception while building the manager or wiring its events drops the half-built
        // manager, so FormActivate stops and ConMan stays null.
        ConMan = std::make_unique<TKAV2ConMan>(std::make_unique<TKAV2VideoMan>());
        // The toolbar starts on "Push to Mute Microphone": the engine gets a live microphone to match.
        ConMan->Muted = false;
        // Settings is used here without a check, so it must already exist at first activation.
        ConMan->DebugMode = Settings->Debug;
        ConMan->SetAdultRating(Settings->AdultRating);
        // Handlers are wired before FormActivate calls Initialize, so the engine's first callbacks
        // already reach them.
        WireManagerEvents();
        WireInboxSave();
    } catch (...) {
        ConMan.reset();
        vcl::messageBox("Error", "Unable to create connection manager!", vcl::MsgIcon::Error, vcl::mbOK,
                        this);
        return false;
    }
    return true;
}

void TfrmKAV2Main::WireManagerEvents() {
    // What the engine's callbacks ask of the user is asked on a later turn of the loop, once the
    // service step is over: the engine goes on being serviced while the box is open.
    ConMan->Prompts.OnPosted = [this] { QTimer::singleShot(0, this, [this] { RunPrompts(); }); };
    // A window of its own: asked also while the directory is not there.
    ConMan->PalMan->OnContactAddedYou = [](const std::string& UserID, const std::string& Address,
                                           const std::string& FriendlyName) {
        KAVIOWinMan::ShowAddedYou(UserID, Address, FriendlyName);
    };
    ConMan->OnEmergency = [this](int Problem, bool MustExit, const std::string& DllMessage) {
        EmergencyHandler(Problem, MustExit, DllMessage);
    };
    ConMan->OnBadCam = [this](TKAV2ConMan*) { BadCamHandler(); };
    ConMan->OnAdminMessage = [this](const std::string& Text) { AdminMessageHandler(Text); };
    ConMan->OnInitialized = [this](TKAV2ConMan*) { InitializedHandler(); };
    ConMan->OnZapStopped = [this](int CompId) { ZapStoppedHandler(CompId); };
    ConMan->OnMessageSendStatus = [this](int CompId, int Code) { MessageSendStatusHandler(CompId, Code); };
    ConMan->OnMessageSendProgress = [this](int CompId, int Percent, const std::string& Text) {
        MessageSendProgressHandler(CompId, Percent, Text);
    };
    ConMan->OnPreviewFrame = [this](int UIId, void* Pixels, int Width, int Height, int BytesPerPixel) {
        PreviewFrameHandler(UIId, Pixels, Width, Height, BytesPerPixel);
    };
    ConMan->OnVideoFrame = [this](int UIId, void* Pixels, int Width, int Height, int BytesPerPixel) {
        VideoFrameHandler(UIId, Pixels, Width, Height, BytesPerPixel);
    };
    // The Wire helpers each assign their own callbacks; PalMan, CallMan and UserMan are
    // dereferenced here without checks, so they must exist once the manager is built.
    WirePlacedCallEvents();
    // The call and quick-message prompts.
    ConMan->OnZapAppeared = [this](int OfferId, const std::string& Name, int Size, const std::string& UID) {
        ZapAppearedHandler(OfferId, Name, Size, UID);
    };
    ConMan->CallMan->OnCallAppearance = [this](const std::string& Name, const std::string& Location,
                                               int ChanId, const std::string& UID) {
        CallAppearanceHandler(Name, Location, ChanId, UID);
    };
    ConMan->CallMan->OnCallAppearanceDeath = [this](int ChanId) { CallAppearanceDeathHandler(ChanId); };
    ConMan->UserMan->OnProfile = [this](bool Success, const std::string& Reason,
                                        const std::string& PictureFile, const std::string& Rating,
                                        const std::string& ProfileText, const std::string& Text3,
                                        const std::string& UserID) {
        ProfileHandler(Success, Reason, PictureFile, Rating, ProfileText, Text3, UserID);
    };
    WireChatEvents();
    WireRoomChatEvents();
    WireProfileEditorEvents();
    ConMan->OnCaptureStopped = [this](TKAV2ConMan*) { CaptureStoppedHandler(); };
    WireUpdateEvents();
    WireSetupEvents();
    WireStatusEvents();
}

void TfrmKAV2Main::LoadServerPassword() {
    const std::string file = Settings->AppFolder + "server.lif";
    // A password marked Set is reused. Otherwise an 8-character random one is made and stored with
    // Set=1, so every later start reads that same one.
    ServerPasswordSet = KWIni::ReadBool(file, "Main", "Set", false);
    if (ServerPasswordSet) {
        Settings->ServerPassword = KWIni::ReadString(file, "Main", "Server", "");
        return;
    }
    Settings->ServerPassword = KWStrings::RandomString(8);
    KWIni::WriteString(file, "Main", "Server", Settings->ServerPassword);
    KWIni::WriteInteger(file, "Main", "Set", 1);
}

void TfrmKAV2Main::UpdateExternalIM(bool AtStartUp) {
    if (!ConMan || !Settings)
        return;
    // Each network from DWYCO_EIM_ICQ to DWYCO_EIM_YAHOO inclusive is updated; the directory's
    // network view is refreshed only while it is shown.
    for (int network = DWYCO_EIM_ICQ; network <= DWYCO_EIM_YAHOO; ++network)
        UpdateExternalNetwork(network, AtStartUp ? ExternalIMChange::StartUp : ExternalIMChange::Options);
    if (DirectoryShown && FDirectory)
        FDirectory->RefreshExternalIM();
}

void TfrmKAV2Main::UpdateExternalNetwork(int Network, ExternalIMChange Change) {
    if (!ConMan || !Settings)
        return;
    // A network with no account in the settings is left untouched.
    const auto account = Settings->ExternalAccountOf(Network);
    if (!account)
        return;
    const bool changed = ConMan->SetExternalIMAccount(Network, account->name, account->password);
    // The account is always handed to the manager, and its result decides a restart. For example,
    // an unchanged enabled account whose network is still started is left running, while a Button
    // press starts it regardless.
    if (account->use) {
        // Starting again what ended by itself would send a refused password once more (a lockout
        // on a real service) or sign the user's other session off.
        if (Change == ExternalIMChange::Button || changed || !ConMan->ExternalIMStarted(Network))
            ConMan->StartExternalIM(Network);
    } else if (Change != ExternalIMChange::StartUp) {
        // Turning an account off from the options or the button drops its pals before stopping the
        // network; at startup a disabled account is left alone.
        ConMan->PalMan->RemoveNetworkPals(Network);
        ConMan->StopExternalIM(Network);
    }
}

void TfrmKAV2Main::ShowDirectory(bool Show) {
    // An already shown directory is only brought back: a minimized one is restored and the call
    // ends, otherwise it is raised.
    if (DirectoryShown && FDirectory) {
        if (FDirectory->isMinimized()) {
            FDirectory->setWindowState(FDirectory->windowState() & ~Qt::WindowMinimized);
            return;
        }
        FDirectory->raise();
    }
    if (Show && !DirectoryShown) {
        // A directory that exists but is hidden is shown again without rewiring or reloading its
        // lists.
        if (FDirectory) {
            FDirectory->show();
            DirectoryShown = true;
            if (FDirectory->isMinimized())
                FDirectory->setWindowState(FDirectory->windowState() & ~Qt::WindowMinimized);
            return;
        }
        try {
            FDirectory = new TfrmDirectory;
            // The window is wired before it is shown; WirePalEvents also hands it each network's
            // current status.
            WireDirectoryEvents();
            WirePalEvents();
            FDirectory->show();
            DirectoryShown = true;
            // Pending events run so the window paints before the server list and the pal reload;
            // FClosing is checked because a handler may have closed the program meanwhile.
            QApplication::processEvents();
            if (ConMan && !FClosing) {
                ConMan->GetServerList();
                ConMan->PalMan->ReloadPals();
            }
        } catch (const std::exception&) {
            // A throw leaves the directory marked not shown and is reported in a box.
            DirectoryShown = false;
            vcl::messageBox("", "Unable to create Directory Window", vcl::MsgIcon::None, vcl::mbOK, this);
        }
    } else if (!Show && DirectoryShown) {
        if (FDirectory)
            FDirectory->hide();
        DirectoryShown = false;
    }
}
