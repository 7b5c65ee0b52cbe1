#include "DialogService.h"

#include <cstdio>

#include "ModalGuard.h"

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

// What a box is called on the guard's line: its kind and caption, or its first words.
std::string named(const char* kind, const std::string& caption, const std::string& text) {
    constexpr std::size_t kShown = 60;
    const std::string& name = caption.empty() ? text : caption;
    return std::string(kind) + " \"" + oneLine(name.substr(0, kShown)) + "\"";
}

// Every question passes the modal guard before it reaches the service in force: a box asked
// where nothing may wait stops the dev and test builds, whichever service would show it.
class GuardedDialogs final : public DialogService {
public:
    MessageBoxAnswer messageBox(const MessageBoxRequest& request) override {
        checkModal(named("message box", request.caption, request.text));
        return target().messageBox(request);
    }
    std::optional<std::string> inputBox(const InputBoxRequest& request) override {
        checkModal(named("input box", request.caption, request.prompt));
        return target().inputBox(request);
    }
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override {
        checkModal(named("file dialog", request.caption, request.fileName));
        return target().fileDialog(request);
    }
    std::optional<FontChoice> fontDialog(const FontDialogRequest& request) override {
        checkModal(named("font dialog", request.caption, request.font.face));
        return target().fontDialog(request);
    }

private:
    static DialogService& target();
};

CancellingDialogs& standIn() {
    static CancellingDialogs service;
    return service;
}

DialogService*& current() {
    static DialogService* service = nullptr;
    return service;
}

DialogService& GuardedDialogs::target() {
    DialogService* service = current();
    return service ? *service : standIn();
}

} // namespace

DialogService& dialogs() {
    static GuardedDialogs guarded;
    return guarded;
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
