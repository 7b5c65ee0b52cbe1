#pragma once
// The dialog service of the running programs: Qt's message box, input dialog and file
// dialog, shown modally over the active window.
#include "DialogService.h"

#include <QString>

class QWidget;

namespace vcl {

class QtDialogService : public DialogService {
public:
    MessageBoxAnswer messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> inputBox(const InputBoxRequest& request) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    // QFontDialog, then QColorDialog for the colour.
    std::optional<FontChoice> fontDialog(const FontDialogRequest& request) override;

    // "Desc|*.a|Desc2|*.b;*.c" as the windows give filters, in Qt's form
    // "Desc (*.a);;Desc2 (*.b *.c)".
    static QString toQtFilter(const std::string& filter);

private:
    // The owner when given, else the active modal or active window, else the main window.
    static QWidget* dialogParent(QWidget* owner = nullptr);
};

} // namespace vcl
