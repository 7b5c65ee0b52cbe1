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

void Application::Terminate() {
    QCoreApplication::quit();
}

} // namespace vcl
