/*
 * Answers a message box request in the skinned message window when its buttons are only Yes, No,
 * OK and Cancel, and hands any other request to the Qt dialog service it derives from. The
 * request's caption, icon, text and check box are copied into the window before it runs modally.
 * The window's result and its final check box state come back as the answer.
 */
#include "SkinnedDialogService.h"

#include <QCheckBox>

#include "SkinnedMessageForm.h"
#include "VclApplication.h"

namespace {

// The only button flags the skinned window draws; any other flag sends the request to the base
// service.
constexpr unsigned OwnButtons = vcl::mbYes | vcl::mbNo | vcl::mbOK | vcl::mbCancel;
constexpr uint8_t NoIcon = 0xFF;

// Maps the request's icon to the window's icon constant; None and any value not listed give
// NoIcon.
uint8_t iconOf(vcl::MsgIcon icon) {
    switch (icon) {
    case vcl::MsgIcon::Warning:
        return TfrmSkinnedMessage::IconWarning;
    case vcl::MsgIcon::Error:
        return TfrmSkinnedMessage::IconError;
    case vcl::MsgIcon::Information:
        return TfrmSkinnedMessage::IconInformation;
    case vcl::MsgIcon::Question:
        return TfrmSkinnedMessage::IconQuestion;
    case vcl::MsgIcon::None:
        break;
    }
    return NoIcon;
}

// A box without a caption is titled after its kind.
QString titleOf(const vcl::MessageBoxRequest& request) {
    if (!request.caption.empty())
        return QString::fromStdString(request.caption);
    switch (request.icon) {
    case vcl::MsgIcon::Warning:
        return "Warning";
    case vcl::MsgIcon::Error:
        return "Error";
    case vcl::MsgIcon::Information:
        return "Information";
    case vcl::MsgIcon::Question:
        return "Confirm";
    case vcl::MsgIcon::None:
        break;
    }
    // A box with neither a caption nor an icon takes the application's title.
    return vcl::Application::instance().title();
}

} // namespace

vcl::MessageBoxAnswer SkinnedDialogService::messageBox(const vcl::MessageBoxRequest& request) {
    // An empty button set goes to the base service too, since the skinned window would have no
    // button to close it with.
    if (request.buttons == 0 || (request.buttons & ~OwnButtons) != 0)
        return QtDialogService::messageBox(request);
    // Without an owner, the box is parented to the main form.
    TfrmSkinnedMessage box(request.owner ? request.owner : vcl::Application::instance().mainForm());
    box.Prepare(request.skinFile);
    box.SetTitle(titleOf(request));
    QString text = QString::fromStdString(request.text);
    // Trailing newlines are dropped, so "Saved.\n\n" shows as "Saved." with no empty lines under
    // it.
    while (text.endsWith('\n'))
        text.chop(1);
    box.SetMessage(text);
    box.FButtons = static_cast<uint16_t>(request.buttons);
    box.FPromptText = QString::fromStdString(request.checkBoxText);
    box.FPromptChecked = request.checked;
    box.chkPrompt->setChecked(request.checked);
    box.FIcon = iconOf(request.icon);
    vcl::MessageBoxAnswer answer;
    answer.result = box.ShowModal();
    // The check box state is read back from FPromptChecked after the modal loop, not from
    // chkPrompt.
    answer.checked = box.FPromptChecked;
    return answer;
}
