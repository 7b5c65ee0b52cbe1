/*
 * Finds, restores and opens the client's windows from the application's list of components, and
 * re-applies chat fonts to every open chat window. FindForm and ApplyChatFonts match windows by
 * class name, ignoring case; RestoreFormByName matches by object name. ComposeMessage records each
 * new composer in the main window's FComposers list, which FindComposer searches by CompID. The
 * entries are QPointer, so a destroyed composer reads as null and is skipped.
 */
#include "KAVIOWinMan.h"

#include <vector>

#include "ComposeMessageForm.h"
#include "DialogService.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVMainForm.h"
#include "KWIni.h"
#include "MessageCenterForm.h"
#include "PrivChatForm.h"
#include "ServerPasswordForm.h"
#include "emailForm.h"
#include "kavioUserMan.h"

#include <QLineEdit>

namespace KAVIOWinMan {

QWidget* FindForm(const char* ClassName, SearchFrom From) {
    const QString wanted = QString::fromLatin1(ClassName);
    const std::vector<QWidget*> forms = vcl::Application::instance().Components();
    const auto matches = [&](QWidget* form) {
        return QString::fromLatin1(form->metaObject()->className()).compare(wanted, Qt::CaseInsensitive) == 0;
    };
    // First returns the earliest match in Components order; otherwise the search runs backwards
    // and returns the latest. Null when no class matches.
    if (From == SearchFrom::First) {
        for (QWidget* form : forms)
            if (matches(form))
                return form;
    } else {
        for (auto it = forms.rbegin(); it != forms.rend(); ++it)
            if (matches(*it))
                return *it;
    }
    return nullptr;
}

void RestoreFormByName(const std::string& FormName) {
    for (QWidget* form : vcl::Application::instance().Components()) {
        if (form->objectName().toStdString() != FormName)
            continue;
        // Only the minimized and maximized bits are cleared, so a minimized window comes back at
        // normal size while any other state flag stays. Only the first window with that name is
        // restored.
        form->setWindowState(form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        form->show();
        form->raise();
        form->activateWindow();
        return;
    }
}

void ShowServerPassword() {
    TfrmServerPassword dialog(vcl::Application::instance().mainForm());
    vcl::Application::instance().InsertComponent(&dialog);
    // A cancelled dialog, or no Settings object, leaves the password unchanged.
    if (dialog.ShowModal() != vcl::mrOk || !Settings)
        return;
    const std::string password = dialog.txtPW->text().toStdString();
    // An empty entry would leave the account without a server password.
    if (password.empty())
        return;
    // The password is stored in memory and in server.lif, with Set marked true, before the
    // connection manager, when there is one, logs in again.
    Settings->ServerPassword = password;
    const std::string file = Settings->AppFolder + "server.lif";
    KWIni::WriteString(file, "Main", "Server", password);
    KWIni::WriteBool(file, "Main", "Set", true);
    if (ConMan)
        ConMan->DatabaseLogin();
}

namespace {

TfrmKAV2Main* mainWindow() {
    return qobject_cast<TfrmKAV2Main*>(vcl::Application::instance().mainForm());
}

constexpr int MsnPalType = 3;

} // namespace

TfrmComposeMessage* FindComposer(int CompId) {
    if (TfrmKAV2Main* main = mainWindow())
        for (const QPointer<TfrmComposeMessage>& composer : main->FComposers)
            if (composer && composer->CompID == CompId)
                return composer;
    return nullptr;
}

TfrmComposeMessage* ComposeMessage(const std::string& Name, const std::string& Location,
                                   const std::string& UserID, int SpecialKind, const std::string& Text,
                                   const std::string& ForwardMessageID, QWidget* Asker) {
    // An empty UserID or "0" skips this check. Otherwise a contact of MsnPalType cannot be written
    // to while the user is invisible, and the caller gets null.
    if (!UserID.empty() && UserID != "0" && ConMan && ConMan->UserMan &&
        ConMan->UserMan->GetPalType(UserID) == MsnPalType && ConMan->GetInvisible()) {
        vcl::messageBox("MSN Users note", "In order to send messages to MSN users you must be visible.",
                        vcl::MsgIcon::Information, vcl::mbOK, Asker);
        return nullptr;
    }
    auto* composer = CreateForm<TfrmComposeMessage>();
    // A forward needs SpecialKind -1 and a real message ID. For example, SpecialKind -1 with ID
    // "0" opens an ordinary message whose SpecialType is -1.
    const bool forward = SpecialKind == -1 && !ForwardMessageID.empty() && ForwardMessageID != "0";
    if (forward) {
        composer->StartForward(ForwardMessageID);
        composer->ForwardUID = UserID;
        composer->SetForwardText("Forwarded Message:" + Text);
    } else {
        composer->SetRecipientLocation(Location);
        composer->SetRecipientName(Name);
        composer->RecipientUID = UserID;
        composer->SetMessageText(Text);
        composer->SpecialType = SpecialKind;
    }
    composer->show();
    // Without a main window, the composer is still shown, but FindComposer never finds it.
    if (TfrmKAV2Main* main = mainWindow())
        main->FComposers.emplace_back(composer);
    return composer;
}

void ApplyChatFonts() {
    for (QWidget* form : vcl::Application::instance().Components()) {
        const QString name = QString::fromLatin1(form->metaObject()->className());
        // Each static_cast depends on the class-name match just made.
        if (name.compare("TfrmComposeMessage", Qt::CaseInsensitive) == 0)
            static_cast<TfrmComposeMessage*>(form)->ApplyFont(false);
        else if (name.compare("TfrmPrivChat", Qt::CaseInsensitive) == 0)
            static_cast<TfrmPrivChat*>(form)->ApplyFonts();
        else if (name.compare("TfrmMessageCenter", Qt::CaseInsensitive) == 0)
            static_cast<TfrmMessageCenter*>(form)->ApplyFont();
        else if (name.compare("TfrmEmail", Qt::CaseInsensitive) == 0)
            static_cast<TfrmEmail*>(form)->ApplyFont();
    }
}

} // namespace KAVIOWinMan
