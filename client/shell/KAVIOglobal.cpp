/*
 * Gives the shell small shared helpers. Skinned message boxes map their dialog or prompt kind to
 * an icon and pass a request to the dialog service. Text separated by pipes or line breaks splits
 * into a list. The DirectX version is read from the registry and its second dotted field compared
 * to a minimum. The privacy notice is fixed text.
 */
#include "KAVIOglobal.h"

#include <charconv>
#include <system_error>

#include "DialogService.h"
#include "KAV2Settings.h"
#include "RegistryKey.h"

namespace KAVIOglobal {

int32_t OptionsNetworkPage = 0;

namespace {

// mtCustom, and any value not listed, shows no icon.
vcl::MsgIcon dialogIcon(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return vcl::MsgIcon::Warning;
    case mtError:
        return vcl::MsgIcon::Error;
    case mtInformation:
        return vcl::MsgIcon::Information;
    case mtConfirmation:
        return vcl::MsgIcon::Question;
    case mtCustom:
        break;
    }
    return vcl::MsgIcon::None;
}

vcl::MsgIcon promptIcon(TPromptIcon icon) {
    switch (icon) {
    case piWarning:
        return vcl::MsgIcon::Warning;
    case piError:
        return vcl::MsgIcon::Error;
    case piInformation:
        return vcl::MsgIcon::Information;
    case piQuestion:
        return vcl::MsgIcon::Question;
    }
    return vcl::MsgIcon::None;
}

} // namespace

// Caption is not used; the text gets a trailing line break, and the result is what the dialog
// service reports for the button.
int SkinMessageBox(const std::string& Caption, const std::string& Text, unsigned Buttons, TMsgDlgType DlgType,
                   QWidget* Owner) {
    (void)Caption; // the skin dialog titles itself after its kind
    vcl::MessageBoxRequest request;
    request.text = Text + "\n";
    request.icon = dialogIcon(DlgType);
    request.buttons = Buttons;
    request.owner = Owner;
    return vcl::dialogs().messageBox(request).result;
}

// The return value is whether the "don't show" box was ticked, not which button was pressed. The
// skin file is set only when settings exist.
bool SkinMessageBoxPrompt(const std::string& Title, const std::string& Text, unsigned Buttons,
                          TPromptIcon Icon, QWidget* Owner) {
    vcl::MessageBoxRequest request;
    request.caption = Title;
    request.text = Text;
    request.icon = promptIcon(Icon);
    request.buttons = Buttons;
    request.checkBoxText = "Don't Show me this again";
    request.owner = Owner;
    if (Settings)
        request.skinFile = Settings->DialogSkinFile;
    return vcl::dialogs().messageBox(request).checked;
}

// A pipe also ends a line, and two separators in a row give an empty entry: "a||b\r\n" yields "a",
// "", "b". Empty text yields an empty list, since List is cleared first.
void SetPipeText(std::vector<std::string>& List, const std::string& Text) {
    List.clear();
    // Lines end at CR, LF or CR LF; a break at the very end starts no further line.
    std::string line;
    std::size_t i = 0;
    while (i < Text.size()) {
        const char c = Text[i];
        if (c == '|' || c == '\r' || c == '\n') {
            List.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
            ++i;
            continue;
        }
        line += c;
        ++i;
    }
    if (!line.empty())
        List.push_back(line);
}

std::string GetDirectXVersion() {
    // A missing key or a missing Version value both give an empty string.
    const std::optional<registry::RegistryKey> key = registry::RegistryKey::open(
        registry::Root::LocalMachine, "Software\\Microsoft\\DirectX", registry::Access::Read);
    if (!key)
        return {};
    return key->readString("Version").value_or(std::string());
}

// Only the second dotted field is compared, so the first is ignored. "4.09.00.0904" gives "09",
// that is 9, which meets a minimum of 9.
bool DirectXVersionAtLeast(int Minimum) {
    const std::string version = GetDirectXVersion();
    const std::size_t first = version.find('.');
    if (first == std::string::npos)
        return false;
    const std::size_t end = version.find('.', first + 1);
    const std::string part =
        version.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1);
    int number = 0;
    const char* begin = part.data();
    const char* stop = part.data() + part.size();
    if (begin != stop && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, stop, number);
    // No dot, an empty field, anything but digits after an optional plus, or a number too large
    // for int all give false.
    if (begin == stop || ec != std::errc() || ptr != stop)
        return false;
    return number >= Minimum;
}

std::string GetPrivacyText() {
    return std::string("KAVIO Inc. PRIVACY POLICY: All information entered here is optional.  ") +
           "KAVIO Inc. never makes its mailing list available to third parties. " +
           "Only your Nickname, Location, and Comment are displayed in the public directory. " +
           "In order to send video email from KAVIO, you must enter a valid email address.";
}

} // namespace KAVIOglobal
