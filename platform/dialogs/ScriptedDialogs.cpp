/*
 * Answers each dialog request from a queue for its kind that a test fills in order. Every request
 * is recorded first; take then compares it with the front answer and either pops that answer or
 * adds a failure line and leaves the queue as it was. A request that finds no usable answer gets
 * its kind's cancel result, so a test never blocks. Afterwards, unanswered and pending let the
 * test check that each request was expected and each answer was used.
 */
#include "ScriptedDialogs.h"

#include <utility>

namespace vcl {

namespace {

bool contains(const std::string& text, const std::string& fragment) {
    return text.find(fragment) != std::string::npos;
}

} // namespace

// previous_ comes from setDialogs, so scripted services can nest: an inner one puts the outer one
// back when it is destroyed, as long as they are destroyed in reverse order.
ScriptedDialogs::ScriptedDialogs() : previous_(setDialogs(this)) {}

ScriptedDialogs::~ScriptedDialogs() {
    setDialogs(previous_);
}

void ScriptedDialogs::answerMessageBox(int result, bool checked, std::string fragment) {
    // The fragment is copied into the check. An empty fragment matches every box, because find of
    // an empty string returns 0 on any text.
    auto check = [fragment](const MessageBoxRequest& r) {
        return contains(r.caption, fragment) || contains(r.text, fragment);
    };
    messageBoxAnswers_.push_back({{result, checked}, check, "\"" + fragment + "\""});
}

void ScriptedDialogs::answerMessageBox(int result, bool checked, Check<MessageBoxRequest> check) {
    messageBoxAnswers_.push_back({{result, checked}, std::move(check), "a box its check accepts"});
}

void ScriptedDialogs::answerInputBox(std::optional<std::string> text, std::string fragment) {
    auto check = [fragment](const InputBoxRequest& r) {
        return contains(r.caption, fragment) || contains(r.prompt, fragment);
    };
    inputBoxAnswers_.push_back({std::move(text), check, "\"" + fragment + "\""});
}

void ScriptedDialogs::answerInputBox(std::optional<std::string> text, Check<InputBoxRequest> check) {
    inputBoxAnswers_.push_back({std::move(text), std::move(check), "a box its check accepts"});
}

void ScriptedDialogs::answerFileDialog(std::optional<std::string> path, std::string fragment) {
    auto check = [fragment](const FileDialogRequest& r) {
        return contains(r.caption, fragment) || contains(r.fileName, fragment);
    };
    fileDialogAnswers_.push_back({std::move(path), check, "\"" + fragment + "\""});
}

void ScriptedDialogs::answerFileDialog(std::optional<std::string> path, Check<FileDialogRequest> check) {
    fileDialogAnswers_.push_back({std::move(path), std::move(check), "a dialog its check accepts"});
}

void ScriptedDialogs::answerFontDialog(std::optional<FontChoice> font) {
    fontDialogAnswers_.push_back({std::move(font), {}, "any font question"});
}

template <typename Request, typename Result>
std::optional<Result> ScriptedDialogs::take(std::deque<Scripted<Request, Result>>& queue,
                                            const Request& request, const std::string& kind,
                                            const std::string& shown) {
    if (queue.empty()) {
        unanswered_.push_back(kind + " " + shown + ": no answer queued");
        return std::nullopt;
    }
    Scripted<Request, Result>& next = queue.front();
    // An answer queued without a check, as every font answer is, accepts any request. On a
    // mismatch the answer stays at the front, so each later request of this kind also fails until
    // one matches it.
    if (next.check && !next.check(request)) {
        // The answer stays queued for the request it was meant for.
        unanswered_.push_back(kind + " " + shown + ": expected " + next.expected);
        return std::nullopt;
    }
    Result result = std::move(next.result);
    queue.pop_front();
    return result;
}

MessageBoxAnswer ScriptedDialogs::messageBox(const MessageBoxRequest& request) {
    messageBoxes_.push_back(request);
    auto answer = take(messageBoxAnswers_, request, "message box",
                       "\"" + request.caption + "\": \"" + request.text + "\"");
    // An unanswered box gives Cancel, and the check box keeps its first state only when the box
    // has one; for example, checked true with an empty checkBoxText gives false.
    return answer ? *answer : MessageBoxAnswer{mrCancel, !request.checkBoxText.empty() && request.checked};
}

std::optional<std::string> ScriptedDialogs::inputBox(const InputBoxRequest& request) {
    inputBoxes_.push_back(request);
    auto answer = take(inputBoxAnswers_, request, "input box",
                       "\"" + request.caption + "\": \"" + request.prompt + "\"");
    return answer ? *answer : std::nullopt;
}

std::optional<std::string> ScriptedDialogs::fileDialog(const FileDialogRequest& request) {
    fileDialogs_.push_back(request);
    auto answer = take(fileDialogAnswers_, request, "file dialog", "\"" + request.caption + "\"");
    return answer ? *answer : std::nullopt;
}

std::optional<FontChoice> ScriptedDialogs::fontDialog(const FontDialogRequest& request) {
    fontDialogs_.push_back(request);
    auto answer = take(fontDialogAnswers_, request, "font dialog", "\"" + request.caption + "\"");
    return answer ? *answer : std::nullopt;
}

// Includes answers left stuck at a queue's front after a mismatch, so a nonzero count also reveals
// those.
std::size_t ScriptedDialogs::pending() const {
    return messageBoxAnswers_.size() + inputBoxAnswers_.size() + fileDialogAnswers_.size() +
           fontDialogAnswers_.size();
}

} // namespace vcl
