#include "KAVMainForm.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QToolButton>

#include "AccountWritesStopped.h"
#include "AutoUpdateForm.h"
#include "DirectoryForm.h"
#include "IgnoreListForm.h"
#include "KAV2Settings.h"
#include "KAV2StatusBar.h"
#include "KAVBackupForm.h"
#include "KAVIOConMan.h"
#include "KAVIOglobal.h"
#include "KAVInstanceManager.h"
#include "KAVStopSignals.h"
#include "KWFiles.h"
#include "MessageCenterForm.h"
#include "PreviewForm.h"
#include "ProfileSetForm.h"
#include "PublicChatForm.h"
#include "SkinData.h"
#include "UnsavedFiles.h"
#include "VclApplication.h"
#include "kavioCallMan.h"
#include "kavioIgnoreList.h"
#include "kavioInbox.h"
#include "kavioPalMan.h"
#include "kavioUserMan.h"
#include "kavioVideoWindows.h"

std::unique_ptr<QImage> FrameBitmap;

TfrmKAV2Main::TfrmKAV2Main(QWidget* parent) : QMainWindow(parent) {
    setObjectName("frmKAV2Main");
    vcl::Application::instance().setMainForm(this);

    spSkinData = new skin::SkinData(skin::SkinData::Scope::Application, this);
    spSkinData->setObjectName("spSkinData");
    spDialogSkinData = new skin::SkinData(skin::SkinData::Scope::Holder, this);
    spDialogSkinData->setObjectName("spDialogSkinData");
    // The skin's sheet goes on before the widgets are built, so each is polished once, under it.
    ChangeSkin("");

    sbMain = new TKAV2StatusBar(this);
    sbMain->setFixedHeight(22);
    sbMain->SetTimersEnabled(true);
    sbMain->SetTimeVisible(true);
    sbMain->SetImageWidth(32);
    sbMain->SetTextColor(Qt::black);
    sbMain->SetBlinkMessage(false);
    setStatusBar(sbMain);
    BuildCommands();
    connect(spSkinData, &skin::SkinData::changed, this, &TfrmKAV2Main::spSkinDataChangeSkinData);

    timerIdle = new QTimer(this);
    timerIdle->setObjectName("timerIdle");
    timerIdle->setInterval(100);
    connect(timerIdle, &QTimer::timeout, this, &TfrmKAV2Main::timerIdleTimer);
    timerInboxSave = new QTimer(this);
    timerInboxSave->setObjectName("timerInboxSave");
    timerInboxSave->setSingleShot(true);
    timerInboxSave->setInterval(InboxSaveDelayMs);
    connect(timerInboxSave, &QTimer::timeout, this, &TfrmKAV2Main::SaveInbox);
    timerUnsavedRetry = new QTimer(this);
    timerUnsavedRetry->setObjectName("timerUnsavedRetry");
    timerUnsavedRetry->setInterval(UnsavedRetryMs);
    connect(timerUnsavedRetry, &QTimer::timeout, this, &TfrmKAV2Main::RetryUnsaved);
    UnsavedFiles::SetTeller([this](const std::string& Text) { TellNotSaved(Text); });

    // A stop signal or the end of the session closes the program like its Exit, without asking.
    stopSignals_ = std::make_unique<KAVStopSignals>();
    stopSignals_->OnStop = [this] { SessionEnd(); };
    qApp->installEventFilter(this);

    // The engine is told this window's handle; what it posts there passes the message hook.
    queue_ = win32::EventLoop::current();
    if (queue_)
        handle_ = queue_->createWindow(
            [](win32::WindowHandle, uint32_t, uintptr_t, intptr_t) { return intptr_t{0}; });

    FormCreate();
}

void TfrmKAV2Main::FormCreate() {
    vcl::Application& app = vcl::Application::instance();
    app.OnMessage = [this](const win32::QueuedMessage& Msg) { return AppMessage(Msg); };
    app.OnRestore = [this] { RestoreHandler(); };

    PanicMode = 0;
    FrameBitmap = std::make_unique<QImage>();
    FComposers.clear();
    FPrivateChats.clear();

    // The skin was loaded before the widgets; the window takes the size it gives.
    spSkinDataChangeSkinData();

    if (!(Settings && Settings->NoVideo)) {
        btnSelfView->setEnabled(true);
        sbMain->SetItemState("CAMERA", true);
    }

    FFirstActivation = true;

    if (KAVInstanceManager* guard = KAVInstanceManager::Running())
        guard->OnInstance = [this] { RestoreApplication(); };

    const QString caption = Settings ? QString::fromStdString(Settings->GetFullTitle()) : QString();
    setWindowTitle(caption);
    app.setTitle(caption);
    if (qApp)
        QApplication::setApplicationDisplayName(caption);

    // The minimise event is the window's own state change (changeEvent).
}

TfrmKAV2Main::~TfrmKAV2Main() {
    // Nothing may call into this window once it goes: the application's hooks and the guard's
    // instance event are taken back before anything is freed.
    vcl::Application& app = vcl::Application::instance();
    app.OnMessage = nullptr;
    app.OnIdle = nullptr;
    app.SetIdleHandle(-1);
    app.OnRestore = nullptr;
    if (app.mainForm() == this)
        app.setMainForm(nullptr);
    if (KAVInstanceManager* guard = KAVInstanceManager::Running())
        guard->OnInstance = nullptr;
    timerIdle->stop();
    timerInboxSave->stop();
    timerUnsavedRetry->stop();
    UnsavedFiles::SetTeller(nullptr);
    qApp->removeEventFilter(this);
    stopSignals_.reset();
    // The windows the close let go are freed now, while the engine and the settings they save
    // into still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FormDestroy();
}

void TfrmKAV2Main::FormDestroy() {
    if (ConMan) {
        // The manager's events point here; none may fire while the manager goes.
        ConMan->Prompts.OnPosted = nullptr;
        ConMan->OnEmergency = nullptr;
        ConMan->OnAdminMessage = nullptr;
        ConMan->OnBadCam = nullptr;
        ConMan->OnInitialized = nullptr;
        ConMan->OnZapStopped = nullptr;
        ConMan->OnMessageSendStatus = nullptr;
        ConMan->OnMessageSendProgress = nullptr;
        ConMan->OnPreviewFrame = nullptr;
        ConMan->OnVideoFrame = nullptr;
        ConMan->OnZapAppeared = nullptr;
        ConMan->OnCaptureStopped = nullptr;
        ConMan->OnDebugMessage = nullptr;
        ConMan->OnVideoWindowInit = nullptr;
        UnwireUpdateEvents();
        UnwireStatusEvents();
        if (ConMan->Inbox)
            ConMan->Inbox->OnChanged = nullptr;
        if (ConMan->UserMan) {
            ConMan->UserMan->OnProfile = nullptr;
            ConMan->UserMan->OnMyProfile = nullptr;
            ConMan->UserMan->OnProfileSaved = nullptr;
            ConMan->UserMan->OnIgnoredUser = nullptr;
        }
        if (TKAV2CallMan* calls = ConMan->CallMan.get()) {
            calls->OnCallAppearance = nullptr;
            calls->OnCallAppearanceDeath = nullptr;
            calls->OnCallStatus = nullptr;
            calls->OnCallEstablished = nullptr;
            calls->OnPrivateChatInit = nullptr;
            calls->OnPrivateChatDisplay = nullptr;
            calls->OnPublicChatLine = nullptr;
            calls->OnCallAcceptance = nullptr;
            calls->OnChannelDestroyed = nullptr;
        }
        // The profile editor ends its capture while the engine still runs; so does the message
        // center its playback.
        delete FProfileEditor.data();
        delete FMessageCenter.data();
        // The engine exits here; the global manager is cleared before that.
        ConMan.reset();
    }
    // The windows the application owned go with the program.
    delete FDirectory.data();
    delete FPreview.data();
    delete FPublicChat.data();
    delete FAutoUpdateForm.data();
    delete FIgnoreList.data();
    if (queue_ && handle_)
        queue_->destroyWindow(handle_);
    handle_ = 0;
    FrameBitmap.reset();
    // Writes kavio.ini once more.
    Settings.reset();
}

bool TfrmKAV2Main::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::WindowActivate:
        if (FFirstActivation)
            FormActivate();
        break;
    case QEvent::Show:
        FormShow();
        // Some window systems never activate a new window (a bare X server): the start-up
        // sequence then runs once the window is up.
        if (FFirstActivation)
            QTimer::singleShot(0, this, [this] {
                if (FFirstActivation)
                    FormActivate();
            });
        break;
    default:
        break;
    }
    return QMainWindow::event(e);
}

void TfrmKAV2Main::RestoreApplication() {
    vcl::Application::instance().Restore();
    BringToFront();
}

void TfrmKAV2Main::BringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TfrmKAV2Main::ShowBackupUtility() {
    const TfrmKAVBackup::ClientRestore Done = TfrmKAVBackup::Execute([this] { StopAccountWriters(); });
    if (Done != TfrmKAVBackup::ClientRestore::None)
        CloseAfterRestore(Done);
}

void TfrmKAV2Main::StopAccountWriters() {
    if (writersStopped_)
        return;
    writersStopped_ = true;
    // Whatever this client still holds belongs to the account being replaced: each of its files
    // (settings, window places, the message index, the line files...) is dropped from here on.
    AccountWritesStopped::Stop(KWFiles::AppFolder());
    timerInboxSave->stop();
    UnsavedFiles::Clear();
    timerUnsavedRetry->stop();
    if (Settings)
        Settings->WriteOnFree = false;
    if (ConMan && ConMan->Inbox)
        ConMan->Inbox->WriteOnFree = false;
    // The engine writes the account as pals come and go, also as the gateway reports them: it
    // ends here, and the gateway with it. Its handle is let go before it closes.
    vcl::Application::instance().SetIdleHandle(-1);
    if (ConMan)
        ConMan->ExitEngine();
}

void TfrmKAV2Main::CloseAfterRestore(TfrmKAVBackup::ClientRestore What) {
    StopAccountWriters();
    quitWithoutAsking_ = true;
    // The exit asks nothing about the inbox either: its Cancel would keep the client running with
    // its writers stopped. Its messages are left.
    if (Settings)
        Settings->NoNagMC = true;
    const std::string product = Settings && !Settings->ProductName.empty() ? Settings->ProductName : "KAVIO";
    const std::string closes = product + " will now close. Start it again to ";
    std::string text;
    switch (What) {
    case TfrmKAVBackup::ClientRestore::NotRestored:
        text = "Nothing was restored: your account files are as they were.\n\n" + product +
               " stopped writing them for the restore and will now close. Start it again to go on with your "
               "account.";
        break;
    case TfrmKAVBackup::ClientRestore::Unfinished:
        text = "The restore could not be finished; " + product + " finishes it when it starts next.\n\n" +
               closes + "use the restored account.";
        break;
    default:
        text = "Your account files have been restored.\n\n" + closes + "use the restored account.";
        break;
    }
    KAVIOglobal::SkinMessageBox(product + " Backup", text, vcl::mbOK,
                                What == TfrmKAVBackup::ClientRestore::Restored ? KAVIOglobal::mtInformation
                                                                               : KAVIOglobal::mtWarning,
                                this);
    close();
}
