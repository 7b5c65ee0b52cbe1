#pragma once
// What the programs set on their application object: title, help file and main form, and the
// application's hooks: the message hook (every message taken from the window system's queue),
// the idle hook, and its minimise and restore.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "EventLoop.h"

namespace vcl {

class ApplicationLoop;

class Application {
public:
    static Application& instance();

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QString helpFile() const { return helpFile_; }
    void setHelpFile(const QString& file) { helpFile_ = file; }
    // Shows Topic of the help file through the help service in force (vcl::help()).
    void HelpJump(const std::string& Topic) const;

    // The program's main window; null before it exists and after it is gone. A new main
    // window starts with the application not minimised.
    QWidget* mainForm() const { return mainForm_.data(); }
    void setMainForm(QWidget* form) {
        mainForm_ = form;
        minimized_ = false;
    }

    // Every posted message taken from the queue (see ApplicationLoop); true marks it handled,
    // so it does not reach its window.
    std::function<bool(const win32::QueuedMessage& Msg)> OnMessage;
    // Runs each time the loop is about to wait. Done arrives true; left false, the loop does
    // not wait but comes straight back here.
    std::function<void(bool& Done)> OnIdle;
    // Raised when the minimised application is restored.
    std::function<void()> OnRestore;
    // A descriptor that becomes readable when the idle hook has work due (-1: none). The loop
    // then runs the hook, so the hook need not keep the loop awake while it merely waits.
    // The descriptor must stay open until it is set back to -1.
    void SetIdleHandle(int fd);
    int IdleHandle() const { return idleHandle_; }

    // Minimises the main window and marks the application minimised.
    void Minimize();
    // When minimised: takes the mark off, brings the main window out of its minimised state
    // and raises OnRestore. Otherwise nothing.
    void Restore();
    bool minimized() const { return minimized_; }
    // Runs the program's loop (QApplication::exec) until Terminate.
    int Run();
    // Ends the program's loop; outside Run, nothing.
    void Terminate();

    // The forms the application owns, in the order they were added; a form that is gone has
    // left the list.
    void InsertComponent(QWidget* form);
    std::vector<QWidget*> Components();

private:
    friend class ApplicationLoop;
    QString title_;
    QString helpFile_;
    QPointer<QWidget> mainForm_;
    bool minimized_ = false;
    bool running_ = false;
    std::vector<QPointer<QWidget>> components_;
    int idleHandle_ = -1;
    ApplicationLoop* loop_ = nullptr; // the loop that watches the idle handle
};

} // namespace vcl
