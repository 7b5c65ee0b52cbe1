#include "WindowHelpService.h"

#include "DialogService.h"

#include <QApplication>

namespace vcl {

WindowHelpService::WindowHelpService(std::string folder, HelpWindow::Hooks hooks)
    : folder_(std::move(folder)), hooks_(std::move(hooks)) {}

WindowHelpService::~WindowHelpService() {
    delete window_.data();
}

void WindowHelpService::showTopic(const std::string& /*helpFile*/, const std::string& topic) {
    const QString folder = QString::fromStdString(folder_);
    if (!HelpFolder(folder).Exists()) {
        if (missingFolderTold_)
            return;
        missingFolderTold_ = true;
        MessageBoxRequest box;
        box.caption = "Help";
        box.text = "The help folder could not be found:\n\n" + folder_;
        box.icon = MsgIcon::Warning;
        box.buttons = mbOK;
        dialogs().messageBox(box);
        return;
    }
    if (!window_)
        window_ = new HelpWindow(folder, hooks_);
    // While a modal dialog runs, only it and its own windows take input: the help window goes
    // with it (and with it, when it is freed), and is the program's own again afterwards.
    QWidget* owner = QApplication::activeModalWidget();
    if (window_->parentWidget() != owner) {
        const QRect frame = window_->geometry();
        window_->setParent(owner, Qt::Window);
        window_->setGeometry(frame);
    }
    window_->ShowTopic(topic);
    window_->PlaceOnce();
    if (window_->isMinimized())
        window_->showNormal();
    else
        window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace vcl
