#pragma once
// File, folder and shell routines of the client. Paths use "/" as the separator.
#include <functional>
#include <optional>
#include <string>

namespace KWFiles {

// How the opened program's window shows; a hint the Linux openers ignore.
#ifndef SW_SHOWNOACTIVATE
constexpr int SW_SHOWNOACTIVATE = 4;
#endif

// The folder of the running program file, with a trailing "/"; empty when it cannot be found.
std::string ModuleFolder();
// The folder of every client file: $KAVIO_HOME, else $XDG_DATA_HOME/kavio, else
// ~/.local/share/kavio; always with a trailing "/". The environment is read at every call.
std::string AppFolder();
// The path with a "/" appended when it is not empty and lacks one.
std::string AddBackslash(const std::string& path);
// Deletes the file (one of the client folder on the terms of AtomicFile::Remove); every failure is
// ignored.
void DeleteFileQuiet(const std::string& fileName);
// The names of the folder's subfolders in the order the file system lists them, joined by
// CR LF; empty when there are none. Links to folders are not folders here.
std::string ListSubfolders(const std::string& folder);
// The whole file as bytes; nothing when it cannot be opened or read.
std::optional<std::string> ReadTextFile(const std::string& fileName);
// Replaces the file with exactly the text's bytes (through a temporary file and a rename; a new
// file is for its owner only). False when the file could not be written.
bool WriteTextFile(const std::string& text, const std::string& fileName);

// Opens a file, folder or URL with its associated program. Returns above 32 on success, else
// a shell error code (2 file not found, 3 path not found, 5 access denied, 31 no program to
// open it with...). A file text of 256 characters or more is refused with a notice and 2.
// The system opener (xdg-open) takes the target alone: parameters are not passed on; folder
// is the opener's working folder and the folder that a relative file name is looked up in.
int ShellOpen(const std::string& file, const std::string& parameters, const std::string& folder,
              int showCommand);
// For a code of 32 or less, tells the user that the file could not be opened and why.
void ShowShellError(int code);
// ShellOpen on a document or URL, then ShowShellError with its result.
void OpenDocument(const std::string& fileOrUrl);
// The same routine as KWStrings::Left.
std::string LeftStr(const std::string& S, int N);

// What ShellOpen runs once the target passed the length check; tests put their own in.
using ShellOpener = std::function<int(const std::string& file, const std::string& parameters,
                                      const std::string& folder, int showCommand)>;
// Installs an opener and returns the one it replaces; an empty one restores the system's.
ShellOpener SetShellOpener(ShellOpener opener);

} // namespace KWFiles
