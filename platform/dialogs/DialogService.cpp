#include "DialogService.h"

#include <cstdio>

namespace vcl {

namespace {

// The text on one log line: line breaks and other control bytes become spaces.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return text;
}

// Answers every question as if its cancel button was pressed, so a program without a
// service installed never blocks on a box nobody can see.
class CancellingDialogs final : public DialogService {
public:
    MessageBoxAnswer messageBox(const MessageBoxRequest& request) override {
        std::fprintf(stderr, "kavio: message box \"%s\": \"%s\" (no dialog service, cancelled)\n",
                     oneLine(request.caption).c_str(), oneLine(request.text).c_str());
        return {mrCancel, !request.checkBoxText.empty() && request.checked};
    }
    std::optional<std::string> inputBox(const InputBoxRequest& request) override {
        std::fprintf(stderr, "kavio: input box \"%s\": \"%s\" (no dialog service, cancelled)\n",
                     oneLine(request.caption).c_str(), oneLine(request.prompt).c_str());
        return std::nullopt;
    }
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override {
        std::fprintf(stderr, "kavio: file dialog \"%s\" (no dialog service, cancelled)\n",
                     oneLine(request.caption).c_str());
        return std::nullopt;
    }
    std::optional<FontChoice> fontDialog(const FontDialogRequest& request) override {
        std::fprintf(stderr, "kavio: font dialog \"%s\" (no dialog service, cancelled)\n",
                     oneLine(request.caption).c_str());
        return std::nullopt;
    }
};

CancellingDialogs& standIn() {
    static CancellingDialogs service;
    return service;
}

DialogService*& current() {
    static DialogService* service = nullptr;
    return service;
}

} // namespace

DialogService& dialogs() {
    DialogService* service = current();
    return service ? *service : standIn();
}

DialogService* setDialogs(DialogService* service) {
    DialogService* old = current();
    current() = service;
    return old;
}

int messageBox(const std::string& caption, const std::string& text, MsgIcon icon, unsigned buttons,
               QWidget* owner) {
    MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    request.icon = icon;
    request.buttons = buttons;
    request.owner = owner;
    return dialogs().messageBox(request).result;
}

} // namespace vcl
