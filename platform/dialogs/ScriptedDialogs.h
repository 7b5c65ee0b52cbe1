#pragma once
// A dialog service for tests: answers come from a queue the test fills beforehand, every
// request is recorded, and a request nobody expected is answered with cancel and noted as
// a failure instead of blocking. While it lives it is the service in force.
#include "DialogService.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vcl {

class ScriptedDialogs : public DialogService {
public:
    template <typename Request>
    using Check = std::function<bool(const Request&)>;

    // Installs itself; the destructor puts back the service it replaced.
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Queues the answer to the next message box. With a fragment, the box's caption or text
    // must contain it; with a check, the check must accept the request.
    void answerMessageBox(int result, bool checked = false, std::string fragment = {});
    void answerMessageBox(int result, bool checked, Check<MessageBoxRequest> check);
    // Queues the answer to the next input box: the text entered, or nothing for Cancel.
    // The fragment is looked for in the caption and the prompt.
    void answerInputBox(std::optional<std::string> text, std::string fragment = {});
    void answerInputBox(std::optional<std::string> text, Check<InputBoxRequest> check);
    // Queues the answer to the next file dialog: the path chosen, or nothing for Cancel.
    // The fragment is looked for in the caption and the preset file name.
    void answerFileDialog(std::optional<std::string> path, std::string fragment = {});
    void answerFileDialog(std::optional<std::string> path, Check<FileDialogRequest> check);
    // Queues the answer to the next font question: the font chosen, or nothing for Cancel.
    void answerFontDialog(std::optional<FontChoice> font);

    MessageBoxAnswer messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> inputBox(const InputBoxRequest& request) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    std::optional<FontChoice> fontDialog(const FontDialogRequest& request) override;

    // Every request, in the order it came.
    const std::vector<MessageBoxRequest>& messageBoxes() const { return messageBoxes_; }
    const std::vector<InputBoxRequest>& inputBoxes() const { return inputBoxes_; }
    const std::vector<FileDialogRequest>& fileDialogs() const { return fileDialogs_; }
    const std::vector<FontDialogRequest>& fontDialogs() const { return fontDialogs_; }

    // One line for each request that found no answer queued, or one whose check failed.
    const std::vector<std::string>& unanswered() const { return unanswered_; }
    // The number of queued answers not yet used.
    std::size_t pending() const;

private:
    template <typename Request, typename Result>
    struct Scripted {
        Result result;
        Check<Request> check;
        std::string expected; // what the check looks for, for the failure line
    };

    template <typename Request, typename Result>
    std::optional<Result> take(std::deque<Scripted<Request, Result>>& queue, const Request& request,
                               const std::string& kind, const std::string& shown);

    std::deque<Scripted<MessageBoxRequest, MessageBoxAnswer>> messageBoxAnswers_;
    std::deque<Scripted<InputBoxRequest, std::optional<std::string>>> inputBoxAnswers_;
    std::deque<Scripted<FileDialogRequest, std::optional<std::string>>> fileDialogAnswers_;
    std::vector<MessageBoxRequest> messageBoxes_;
    std::vector<InputBoxRequest> inputBoxes_;
    std::deque<Scripted<FontDialogRequest, std::optional<FontChoice>>> fontDialogAnswers_;
    std::vector<FileDialogRequest> fileDialogs_;
    std::vector<FontDialogRequest> fontDialogs_;
    std::vector<std::string> unanswered_;
    DialogService* previous_ = nullptr;
};

} // namespace vcl
