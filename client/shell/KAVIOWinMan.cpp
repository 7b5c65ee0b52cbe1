#include "KAVIOWinMan.h"

#include <vector>

#include "DebugForm.h"
#include "DialogService.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KWIni.h"
#include "ServerPasswordForm.h"

#include <QLineEdit>

namespace KAVIOWinMan {

QWidget* FindForm(const char* ClassName, SearchFrom From) {
    const QString wanted = QString::fromLatin1(ClassName);
    const std::vector<QWidget*> forms = vcl::Application::instance().Components();
    const auto matches = [&](QWidget* form) {
        return QString::fromLatin1(form->metaObject()->className()).compare(wanted, Qt::CaseInsensitive) == 0;
    };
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
        form->setWindowState(form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        form->show();
        form->raise();
        form->activateWindow();
        return;
    }
}

void ToggleDebugLog() {
    if (!Settings)
        return;
    Settings->Debug = !Settings->Debug;
    if (ConMan)
        ConMan->DebugMode = Settings->Debug;
    if (!Settings->Debug)
        DebugForm::HideDebugWindow();
    else
        DebugForm::AddDebugLine("Debug started...");
}

void ShowServerPassword() {
    TfrmServerPassword dialog(vcl::Application::instance().mainForm());
    vcl::Application::instance().InsertComponent(&dialog);
    if (dialog.ShowModal() != vcl::mrOk || !Settings)
        return;
    const std::string password = dialog.txtPW->text().toStdString();
    // An empty entry would leave the account without a server password.
    if (password.empty())
        return;
    Settings->ServerPassword = password;
    const std::string file = Settings->AppFolder + "server.lif";
    KWIni::WriteString(file, "Main", "Server", password);
    KWIni::WriteBool(file, "Main", "Set", true);
    if (ConMan)
        ConMan->DatabaseLogin();
}

} // namespace KAVIOWinMan
