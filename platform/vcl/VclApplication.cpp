#include "VclApplication.h"

#include <QCoreApplication>

namespace vcl {

Application& Application::instance() {
    static Application app;
    return app;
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

void Application::Terminate() {
    QCoreApplication::quit();
}

} // namespace vcl
