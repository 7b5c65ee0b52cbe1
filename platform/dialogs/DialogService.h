#pragma once
// The dialog service: every message box, input box and file dialog of the programs goes
// through it, so tests answer them from a script and never wait on a person.
// This header is plain C++ so that the Qt-free layers can ask questions too.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget; // only passed on: the Qt-free layers leave it null

namespace vcl {

enum class MsgIcon { None, Warning, Error, Information, Question };

// Button set bits, in the order the skinned dialogs number them.
enum MsgButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};

// The button that closed a box (0 when it was closed otherwise).
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

struct MessageBoxRequest {
    std::string caption;
    std::string text;
    MsgIcon icon = MsgIcon::None;
    unsigned buttons = mbOK;
    std::string checkBoxText; // empty: no check box
    bool checked = false;     // the check box's first state
    std::string skinFile;     // the dialog skin, where a skinned window asks for one
    // The window that asks: the box belongs to it, so focus goes back to it when the box
    // closes. Null leaves the choice to the service.
    QWidget* owner = nullptr;
};

struct MessageBoxAnswer {
    int result = mrNone;
    bool checked = false;
};

struct InputBoxRequest {
    std::string caption;
    std::string prompt;
    std::string value; // the preset text
    bool password = false;
};

enum class FileDialogKind { Open, Save, Folder };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string caption;
    std::string folder;   // where the dialog starts
    std::string fileName; // the preset name
    std::string filter;   // "Description (*.ext)|*.ext|..." pairs, as the windows give them
    std::string defaultExt;
};

// A font as the font question shows it and answers it; color is 0xRRGGBB.
struct FontChoice {
    std::string face;
    int size = 9;
    bool bold = false;
    bool italic = false;
    unsigned color = 0;
};

struct FontDialogRequest {
    std::string caption;
    FontChoice font; // the font the dialog starts from
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual MessageBoxAnswer messageBox(const MessageBoxRequest& request) = 0;
    // The text entered, or nothing when the box was cancelled.
    virtual std::optional<std::string> inputBox(const InputBoxRequest& request) = 0;
    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> fileDialog(const FileDialogRequest& request) = 0;
    // The chosen face, size, style and colour, or nothing when the question was cancelled.
    virtual std::optional<FontChoice> fontDialog(const FontDialogRequest& request) = 0;
};

// The service in force, behind the modal guard (ModalGuard.h). Until a program or a test
// installs one, a service that answers every question with its cancel button and logs it on
// stderr stands in, so nothing blocks.
DialogService& dialogs();
// Installs a service (not owned) and returns the one it replaces; nullptr restores the stand-in.
DialogService* setDialogs(DialogService* service);

// The usual one-line box: the answer's button only. owner: the window that asks, as in the request.
int messageBox(const std::string& caption, const std::string& text, MsgIcon icon, unsigned buttons,
               QWidget* owner = nullptr);

} // namespace vcl
