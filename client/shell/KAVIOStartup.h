#pragma once
// The start-up routine of the client: what runs after the single-instance guard and the
// application object and before the main window.

#include "HelpWindow.h"
#include "KAVInstanceManager.h"

#include <string>

namespace KAVIOStartup {

// The title and help file the application carries until the main window names itself.
inline constexpr const char* ApplicationTitle = "KAVIO 7.5";
inline constexpr const char* HelpFile = "KAVIO.HLP";

// Resets the options window's start page, creates the client folder when missing, finishes a
// restore that a crash cut off in it (RestoreCommit), copies the
// share folder's missing files into it (KAVIOShareFiles), names it in the uninstall key for the
// backup program, creates the settings object in the global Settings (which reads kavio.ini)
// and sets the rates from the connection type, all under the account's lock (AccountLock).
// 0 on success; non-zero, with Settings left empty, when the settings could not be created,
// when the backup program holds the account, when a cut-off restore could not be finished, or
// when the folder cannot take the share folder's files (a full disk, one out of inodes, a
// read-only one), after a message box that says so.
int Initialize();

// Whether a box shown now reaches a person: there is a display, and the program does not run
// on Qt's screenless platforms, where nobody would see the box or close it.
bool ScreenForBoxes();

// Tells, in a box, why a start does not run the client: a client runs on AppFolder already
// (from another session, or one that does not answer), or the single-instance guard could not
// take the folder. Nothing for a start that runs the client or handed its parameter over.
void TellNotStarted(const KAVInstanceManager::Claim& Claim, const std::string& AppFolder);

// What the help window borrows of the client: the URL opener, the saved window positions and
// the panic key.
vcl::HelpWindow::Hooks HelpWindowHooks();

} // namespace KAVIOStartup
