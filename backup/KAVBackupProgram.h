#pragma once
// The start-up of the backup program: its one window is the account backup window, and the
// program ends when that window closes.
class QApplication;

namespace KAVBackupProgram {

inline constexpr const char* ApplicationTitle = "KAVIO Account Backup";

// Runs the program on an application object that exists already; returns its exit code. A
// restore cut off in the client folder it proposes (ClientFolderRegistry) is finished before
// the window shows; one that cannot be finished is reported in a message box and the program
// ends (non-zero).
int Run(QApplication& App);

} // namespace KAVBackupProgram
