// Picture e-mail windows.
#include "KAVIOWinMan.h"

#include "emailForm.h"

#include <QPointer>

namespace KAVIOWinMan {

namespace {

// The open e-mail windows, in creation order; a class made from the window is not one.
std::vector<QPointer<TfrmEmail>> EmailForms() {
    std::vector<QPointer<TfrmEmail>> forms;
    for (QWidget* form : vcl::Application::instance().Components())
        if (QString::fromLatin1(form->metaObject()->className()) == "TfrmEmail")
            forms.emplace_back(static_cast<TfrmEmail*>(form));
    return forms;
}

} // namespace

void ShowEmailForm() {
    CreateForm<TfrmEmail>()->show();
}

TfrmEmail* FindEmailForm(int UIId) {
    if (UIId == -1)
        return nullptr;
    for (const QPointer<TfrmEmail>& form : EmailForms())
        if (form && form->CaptureUIId == UIId)
            return form;
    return nullptr;
}

void RouteFrameToEmailForms(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel) {
    for (const QPointer<TfrmEmail>& form : EmailForms())
        if (form && form->SelfTimerRunning())
            form->CaptureFrame(UIId, Pixels, Width, Height, BytesPerPixel);
}

} // namespace KAVIOWinMan
