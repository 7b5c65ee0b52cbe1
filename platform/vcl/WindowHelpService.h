#pragma once
// The help service of the running programs: every topic shows in one help window (HelpWindow)
// over the program's help folder. When the folder is missing, a message box names it, once.
#include "HelpService.h"
#include "HelpWindow.h"

#include <QPointer>

#include <string>

namespace vcl {

class WindowHelpService : public HelpService {
public:
    WindowHelpService(std::string folder, HelpWindow::Hooks hooks);
    ~WindowHelpService() override;
    WindowHelpService(const WindowHelpService&) = delete;
    WindowHelpService& operator=(const WindowHelpService&) = delete;

    // The help file's name is the program's; its pages are those of the help folder.
    void showTopic(const std::string& helpFile, const std::string& topic) override;
    // The help window; null until the first topic is shown.
    HelpWindow* window() const { return window_.data(); }

private:
    std::string folder_;
    HelpWindow::Hooks hooks_;
    QPointer<HelpWindow> window_;
    bool missingFolderTold_ = false;
};

} // namespace vcl
