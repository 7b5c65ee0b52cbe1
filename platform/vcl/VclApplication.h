#pragma once
// What the programs set on their application object: title, help file and main form.
#include <QPointer>
#include <QString>
#include <QWidget>

namespace vcl {

class Application {
public:
    static Application& instance();

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QString helpFile() const { return helpFile_; }
    void setHelpFile(const QString& file) { helpFile_ = file; }

    // The program's main window; null before it exists and after it is gone.
    QWidget* mainForm() const { return mainForm_.data(); }
    void setMainForm(QWidget* form) { mainForm_ = form; }

private:
    QString title_;
    QString helpFile_;
    QPointer<QWidget> mainForm_;
};

} // namespace vcl
