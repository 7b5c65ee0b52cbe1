#pragma once
// Small routines and tables every client window uses: the two message boxes, "|"-separated
// texts, the DirectX version test, the privacy note, the emoticon codes, the page the options
// window opens on and the product's web pages.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace KAVIOglobal {

// The product's web pages.
inline constexpr const char* HomePage = "https://www.kavio.com/";
inline constexpr const char* OnlineHelpPage = "https://www.kavio.com/help/";
inline constexpr const char* PortsHelpPage = "https://www.kavio.com/help/view.php?Page=ports";
inline constexpr const char* WebChatPage = "https://www.kavio.com/webchat.html";

// Kinds of the skin message dialog, in its own order.
enum TMsgDlgType : int { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Icons of the program's own message window.
enum TPromptIcon : int { piWarning = 0, piError = 1, piInformation = 2, piQuestion = 3 };

// 1 to 4 open the options window at the ICQ, AIM, MSN or Yahoo tab of its user-information
// page; 0 opens it as usual. The options window sets it back to 0.
extern int32_t OptionsNetworkPage;

// Entry i is the code typed for the emoticon in tile i (16 by 16, row by row) of the picture.
inline constexpr std::array<const char*, 30> EmoticonCodes = {
    ":-)", ":-(", ":-o", ":-D", ":-P", ":-I", ":-S",  ";-)",  ":@",  ":-O",
    ":-*", ">-@", "8-)", "$-D", ":-!", ":-<", ":-\\", ":'-(", ":-X", "(y)",
    "(n)", "l-)", "(l)", "(u)", ":-?", "BRB", "(~)",  "8-O",  "(k)", "(?)"};

// Shows Text in the skin message dialog of the given kind with the buttons (vcl::MsgButton
// bits) and returns the button pressed (vcl::ModalResult). The caption is not shown. A window
// that asks names itself as Owner, so the box belongs to it rather than to the main window.
int SkinMessageBox(const std::string& Caption, const std::string& Text, unsigned Buttons, TMsgDlgType DlgType,
                   QWidget* Owner = nullptr);

// Shows the program's own message window with a "Don't Show me this again" box. Buttons is
// a mask of 1 Yes, 2 No, 4 OK, 8 Cancel. Returns whether the box was ticked, whichever
// button closed the window. Owner as for SkinMessageBox.
bool SkinMessageBoxPrompt(const std::string& Title, const std::string& Text, unsigned Buttons,
                          TPromptIcon Icon, QWidget* Owner = nullptr);

// Clears List and fills it with the lines of Text, each "|" starting a new line.
void SetPipeText(std::vector<std::string>& List, const std::string& Text);

// The installed DirectX version text from the registry; empty when there is none.
std::string GetDirectXVersion();
// True when the second part of the version ("4.09.00.0904" gives 9) is at least Minimum.
bool DirectXVersionAtLeast(int Minimum);

// The note shown under the user-information fields.
std::string GetPrivacyText();

} // namespace KAVIOglobal
