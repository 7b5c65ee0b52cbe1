#pragma once
// The window manager: the procedures through which the main window and the other windows
// open, find and address the client's secondary windows. It keeps nothing of its own: the
// windows it finds are the forms the application owns (vcl::Application's components, in
// creation order), matched by their exact class name.
#include <QWidget>

#include "VclApplication.h"

#include <string>
#include <vector>

class TfrmComposeMessage;
class TfrmProfileGet;

namespace KAVIOWinMan {

enum class SearchFrom { First, Last };

// The first (or last) form the application owns whose class name is ClassName, letter case
// ignored; a derived class does not match. Null when none is open.
QWidget* FindForm(const char* ClassName, SearchFrom From = SearchFrom::First);

// Creates a form of class T owned by the application.
template <typename T>
T* CreateForm() {
    auto* form = new T;
    form->setAttribute(Qt::WA_DeleteOnClose);
    vcl::Application::instance().InsertComponent(form);
    return form;
}

// The first form the application owns named FormName exactly comes back to its normal state
// and to the front.
void RestoreFormByName(const std::string& FormName);
// Flips debugging on or off, for the settings and the connection manager; off hides the
// debug log, on writes its first line.
void ToggleDebugLog();
// Asks for a new server password; on OK with a password, stores it in the settings and in
// server.lif and logs in again with it. Cancel, or an empty entry, changes nothing.
void ShowServerPassword();

// The first composer of the main window's list that works on the composition.
TfrmComposeMessage* FindComposer(int CompId);
// Opens a composer to the user: a forward when ForwardMessageID names a message (the text is
// the forwarded one), else a new message or reply with Text in its editor; SpecialKind other
// than -1 makes a special message. An MSN pal while one is invisible gets a note instead, and
// the result is null.
TfrmComposeMessage* ComposeMessage(const std::string& Name, const std::string& Location,
                                   const std::string& UserID, int SpecialKind, const std::string& Text,
                                   const std::string& ForwardMessageID);
// The open composers take the settings' chat font.
void ApplyChatFonts();

// Profiles and external pals (KAVIOWinManProfile.cpp).
// Opens a profile viewer for the user, or with ReuseProfile clears and re-targets the first
// one open, and asks for the profile, which fills it when it arrives.
TfrmProfileGet* ShowProfile(const std::string& UserID);
// The main window's viewers, in the order they were made.
std::vector<TfrmProfileGet*> ProfileViewers();
// Asks for an external pal; on Add the pal manager adds it.
void AddExternalPal();

} // namespace KAVIOWinMan
