#pragma once
// The client's dialog service: message boxes with the buttons Yes, No, OK and Cancel show in
// the program's own message window; other button sets, input boxes and file dialogs go to
// Qt's dialogs.
#include "QtDialogService.h"

class SkinnedDialogService : public vcl::QtDialogService {
public:
    vcl::MessageBoxAnswer messageBox(const vcl::MessageBoxRequest& request) override;
};
