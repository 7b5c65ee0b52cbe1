#include "VclApplication.h"

#include "HelpService.h"
#include "VclApplicationLoop.h"

#include <QCoreApplication>

namespace vcl {

Application& Application::instance() {
    static Application app;
    return app;
}

void Application::HelpJump(const std::string& Topic) const {
    help().showTopic(helpFile_.toStdString(), Topic);
}

void Application::Minimize() {
    // Marked first: the main window's own minimise handling sees that it is done.
    minimized_ = true;
    if (QWidget* form = mainForm(); form && !(form->windowState() & Qt::WindowMinimized))
        form->setWindowState(form->windowState() | Qt::WindowMinimized);
}

void Application::Restore() {
    if (!minimized_)
        return;
    minimized_ = false;
    if (QWidget* form = mainForm(); form && (form->windowState() & Qt::WindowMinimized))
        form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    if (OnRestore)
        OnRestore();
}

void Application::SetIdleHandle(int fd) {
    idleHandle_ = fd;
    if (loop_)
        loop_->watchIdleHandle(fd);
}

void Application::InsertComponent(QWidget* form) {
    if (form)
        components_.emplace_back(form);
}

std::vector<QWidget*> Application::Components() {
    std::erase_if(components_, [](const QPointer<QWidget>& form) { return form.isNull(); });
    std::vector<QWidget*> forms;
    forms.reserve(components_.size());
    for (const QPointer<QWidget>& form : components_)
        forms.push_back(form.data());
    return forms;
}

int Application::Run() {
    running_ = true;
    const int status = QCoreApplication::exec();
    running_ = false;
    return status;
}

void Application::Terminate() {
    // Not quit(): that asks every window to close once more, and one that only hides or frees
    // itself would keep the program running with no window left.
    if (running_)
        QCoreApplication::exit(0);
}

} // namespace vcl
