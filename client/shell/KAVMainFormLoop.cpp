// The engine loop, the connection manager's events handled here, minimise and restore, the
// Window menu and closing.
#include "KAVMainForm.h"

#include "MessageCenterForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "AdminMsgForm.h"
#include "AtomicFile.h"
#include "AutoUpdateForm.h"
#include "ComposeMessageForm.h"
#include "DebugForm.h"
#include "DialogService.h"
#include "DirectoryForm.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KWFormUtils.h"
#include "KWIni.h"
#include "PreviewForm.h"
#include "PrivChatForm.h"
#include "VclApplication.h"
#include "VclTag.h"
#include "dwyco.h"
#include "kavioCallMan.h"
#include "kavioVideoWindows.h"

namespace {

// The window system's message record as the engine reads it (28 bytes).
struct EngineMessage {
    uint32_t hwnd;
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
    uint32_t time;
    int32_t x;
    int32_t y;
};
static_assert(sizeof(EngineMessage) == 28);

// The program's own windows: every top-level window or dialog (menus, tool tips and the
// desktop are no forms).
std::vector<QWidget*> applicationForms() {
    std::vector<QWidget*> forms;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)
            forms.push_back(w);
    }
    return forms;
}

// The Window menu's entries carry the object name of the window they bring back.
const char* const WindowMenuFormName = "formName";

} // namespace

// ---- the engine loop ----

bool TfrmKAV2Main::AppMessage(const win32::QueuedMessage& Msg) {
    // The engine runs only between the manager's start and the close: a message handled
    // after that could raise callbacks into windows already torn down.
    if (FClosing || !ConMan)
        return false;
    const EngineMessage record{Msg.window,
                               Msg.message,
                               static_cast<uint32_t>(Msg.wParam),
                               static_cast<int32_t>(Msg.lParam),
                               static_cast<uint32_t>(Msg.time),
                               0,
                               0};
    ConMan->HandleMessage(&record, sizeof record, Msg.message, Msg.wParam, Msg.lParam);
    return false;
}

void TfrmKAV2Main::AppIdle(bool& Done) {
    if (!FClosing && ConMan)
        ConMan->Service(Done);
}

void TfrmKAV2Main::RunPrompts() {
    if (FClosing || !ConMan)
        return;
    // Only a loop of a box opened inside the step itself could bring this here meanwhile.
    if (ConMan->InService) {
        QTimer::singleShot(PromptRetryMs, this, [this] { RunPrompts(); });
        return;
    }
    ConMan->Prompts.Run();
}

void TfrmKAV2Main::InitializedHandler() {
    timerIdle->start();
}

void TfrmKAV2Main::timerIdleTimer() {
    timerIdle->stop();
    if (FClosing || !ConMan)
        return;
    bool done = true;
    ConMan->Service(done);
}

// ---- the connection manager's events ----

void TfrmKAV2Main::EmergencyHandler(int Problem, bool MustExit, const std::string& DllMessage) {
    if (Problem == DWYCO_PROBLEM_NOT_SAVED) {
        TellNotSaved(DllMessage);
        return;
    }
    if (Settings)
        Settings->Save();
    ConMan->Prompts.Post([this, Problem, MustExit, DllMessage] {
        KAVIOglobal::SkinMessageBox("", DllMessage, vcl::mbOK, KAVIOglobal::mtWarning, this);
        // The engine cannot go on after a problem 1 or when it says so.
        if (Problem == 1 || MustExit) {
            quitWithoutAsking_ = true;
            close();
        }
    });
}

void TfrmKAV2Main::TellNotSaved(const std::string& Text) {
    // Until nothing waits on either side (RetryUnsaved sees to that) it is one outage.
    if (!timerUnsavedRetry->isActive())
        timerUnsavedRetry->start();
    // One box an outage, and none while the exit's question names what waits.
    if (notSavedTold_ || askingUnsaved_)
        return;
    notSavedTold_ = true;
    if (!ConMan) {
        KAVIOglobal::SkinMessageBox("", Text, vcl::mbOK, KAVIOglobal::mtWarning);
        return;
    }
    // One box at a time: while one waits or is open, a second telling adds nothing.
    ConMan->Prompts.Post(
        [this, Text] { KAVIOglobal::SkinMessageBox("", Text, vcl::mbOK, KAVIOglobal::mtWarning, this); },
        "not-saved");
}

void TfrmKAV2Main::AdminMessageHandler(const std::string& Text) {
    // Hidden in panic mode; the text is not recorded as seen, so it shows when it comes again.
    if (PanicMode != 0 || !Settings)
        return;
    if (KWIni::ReadBool(Settings->IniFile, "General", "NoNagAdmin", false)) {
        const std::string file = Settings->AppFolder + "lastmsg.txt";
        if (AtomicFile::ReadAll(file).value_or(std::string()) == Text)
            return;
        AtomicFile::Replace(file, Text);
    }
    auto* window = KAVIOWinMan::CreateForm<TfrmAdminMsg>();
    window->memMessage->setPlainText(QString::fromStdString(Text));
    window->show();
}

void TfrmKAV2Main::BadCamHandler() {
    if (FPreview)
        ShowSelfView(false);
}

// ---- minimise and restore ----

void TfrmKAV2Main::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(e);
        const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
        const bool minimized = windowState() & Qt::WindowMinimized;
        vcl::Application& app = vcl::Application::instance();
        if (minimized && !wasMinimized && !app.minimized())
            MinimizeHandler();
        else if (!minimized && wasMinimized && app.minimized())
            app.Restore();
    }
    QMainWindow::changeEvent(e);
}

void TfrmKAV2Main::MinimizeHandler() {
    FDirectoryMinimized = false;
    FMessageCenterMinimized = false;
    if (DirectoryShown && FDirectory) {
        FDirectoryMinimized = true;
        FDirectory->showMinimized();
    }
    if (FMessageCenter && FMessageCenter->isVisible()) {
        FMessageCenterMinimized = true;
        FMessageCenter->showMinimized();
    }
    for (QWidget* form : applicationForms()) {
        try {
            if (PanicMode != 2 && (form == this || form->objectName() == "frmDirectory" ||
                                   form->objectName() == "frmMessageCenter"))
                continue;
            // A window hidden already stays hidden after the restore.
            if (!form->isVisible())
                continue;
            vcl::setTag(form, MinimizedFormTag);
            form->hide();
        } catch (...) {
            // One window that fails does not keep the others up.
        }
    }
    vcl::Application::instance().Minimize();
}

void TfrmKAV2Main::RestoreHandler() {
    if (PanicMode == 2)
        PanicMode = 0;
    if (FDirectoryMinimized && FDirectory)
        FDirectory->setWindowState(FDirectory->windowState() & ~Qt::WindowMinimized);
    if (FMessageCenterMinimized && FMessageCenter)
        FMessageCenter->setWindowState(FMessageCenter->windowState() & ~Qt::WindowMinimized);
    FDirectoryMinimized = false;
    FMessageCenterMinimized = false;
    PanicMode = 0;
    for (QWidget* form : applicationForms()) {
        if (vcl::tag(form) != MinimizedFormTag)
            continue;
        try {
            if (form->objectName() != "frmPreview" || SelfViewShown)
                form->show();
        } catch (...) {
            // One window that fails does not keep the others hidden.
        }
        vcl::setTag(form, 0);
    }
    KAVIOWinMan::BringPromptsToFront();
}

// ---- the Window menu ----

void TfrmKAV2Main::RebuildWindowMenu(QMenu* Item, QWidget* Shower) {
    if (!Item)
        return;
    Item->clear();
    const QString showerName = Shower ? Shower->objectName() : QString();
    auto add = [&](const QString& caption, int tag, QWidget* window) {
        if (!window || (Shower && window->objectName() == showerName))
            return;
        QAction* action = Item->addAction(caption.isEmpty() ? window->windowTitle() : caption);
        action->setData(tag);
        // The window is found again by its name: the caption is only what the user reads.
        action->setProperty(WindowMenuFormName, window->objectName());
        connect(action, &QAction::triggered, this, [this, action] { OnWindowMenuCommand(action); });
    };
    if (DirectoryShown)
        add("Directory", 301, FDirectory);
    if (SelfViewShown)
        add("Self View", 303, FPreview);
    if (FMessageCenter)
        add("Message Center", 302, FMessageCenter);
    for (QWidget* form : applicationForms())
        if (form->inherits("TfrmAcceptCall")) {
            add("Accept Call", -1, form);
            break;
        }
    if (FAutoUpdateForm && FAutoUpdateForm->isVisible())
        add("Auto Update", -1, FAutoUpdateForm);
}

void TfrmKAV2Main::OnWindowMenuCommand(QAction* Sender) {
    if (!Sender)
        return;
    switch (Sender->data().toInt()) {
    case 301:
        ShowDirectory(true);
        if (FDirectory)
            FDirectory->activateWindow();
        break;
    case 302:
        ShowMessageCenter(true);
        if (FMessageCenter)
            FMessageCenter->activateWindow();
        break;
    case 303:
        ShowSelfView(true);
        if (FPreview)
            FPreview->activateWindow();
        break;
    case -1:
        KAVIOWinMan::RestoreFormByName(Sender->property(WindowMenuFormName).toString().toStdString());
        break;
    default:
        break;
    }
}

// ---- closing ----

void TfrmKAV2Main::closeEvent(QCloseEvent* e) {
    if (!FClosing && !FormCloseQuery()) {
        e->ignore();
        return;
    }
    if (!FClosing)
        FormClose();
    e->accept();
}

bool TfrmKAV2Main::FormCloseQuery() {
    // The message center asks about unfiled messages, and waits for a running send or
    // download, before it goes; when the user keeps it, the program keeps running.
    return (!FMessageCenter || CloseMessageCenterForExit()) && ConfirmUnsavedForExit();
}

void TfrmKAV2Main::FormClose() {
    // From here on the idle hook and the service timer leave the engine alone.
    FClosing = true;
    vcl::Application::instance().SetIdleHandle(-1);
    FFirstActivation = false;
    timerIdle->stop();
    if (ConMan) {
        if (ConMan->CallMan)
            ConMan->CallMan->HangupAllCalls();
        ConMan->EmptyTrash();
    }
    KWFormUtils::SaveFormPosition(this);
    // Windows go at the next turn of the loop (or as the main window goes), never here: the
    // close may come from inside one of their own handlers (the panic key, a menu).
    if (FDirectory) {
        FDirectory->close();
        FDirectory->deleteLater();
    }
    FreePublicChat();
    // After an account restore the restored kavio.ini stays as it is.
    if (Settings && Settings->WriteOnFree)
        Settings->Save();
    if (ConMan && ConMan->VideoMan)
        ConMan->VideoMan->CloseAllWindows();
    // A closing composer takes itself off the list: the walk goes over a copy.
    const std::vector<QPointer<TfrmComposeMessage>> composers = FComposers;
    for (const QPointer<TfrmComposeMessage>& composer : composers)
        if (composer)
            composer->close();
    FComposers.clear();
    for (const QPointer<TfrmPrivChat>& chat : FPrivateChats)
        if (chat)
            chat->Release();
    FPrivateChats.clear();
    if (ConMan)
        ConMan->VideoPreviewSet(false);
    FrameBitmap.reset();
    DebugForm::FreeDebugWindow();
    if (vcl::Application::instance().mainForm() == this)
        vcl::Application::instance().Terminate();
}
