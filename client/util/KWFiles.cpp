/*
 * Gives the client its folders, file reads and writes, subfolder listings and a Windows-style
 * shell open on Linux. Reads and writes go through AtomicFile, and folder listing goes through
 * HeldFolder. ShellOpen checks the target's length, then calls the installed opener, by default
 * systemOpener. systemOpener checks the path itself, starts xdg-open without waiting for it, and
 * maps failures to shell error codes of 32 or less. ShowShellError turns such a code into a
 * message box, OpenDocument joins the two, and SetShellOpener swaps the opener held in one
 * function-local static.
 */
#include "KWFiles.h"

#include "AtomicFile.h"
#include "DialogService.h"
#include "HeldFolder.h"
#include "KWStrings.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to posix_spawnp, so xdg-open runs with the client's own environment.
extern char** environ;

namespace KWFiles {

namespace {

// Any value above 32 is success to ShellOpen's callers, and ShowShellError stays silent for it.
constexpr int ShellSuccess = 42;
// The opener itself could not be started: there is nothing to open anything with.
constexpr int NoAssociation = 31;

// A scheme of two or more letters before ":" marks a URL; anything else is a path.
bool isUrl(const std::string& target) {
    size_t colon = target.find(':');
    if (colon == std::string::npos || colon < 2)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = target[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return false;
    }
    return true;
}

// Maps an errno value to the shell code shown for it; any other value gives 0, whose text speaks
// of memory or resources.
int codeForErrno(int err) {
    switch (err) {
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
        return 5;
    case ENOMEM:
        return 8;
    default:
        return 0;
    }
}

// Runs xdg-open with the target as its one argument: no shell sees the text. The opener
// returns at once; a thread collects its exit so no zombie is left behind.
int systemOpener(const std::string& file, const std::string& /*parameters*/, const std::string& folder,
                 int /*showCommand*/) {
    // The checks happen here, before spawning, because xdg-open's exit status is never waited for:
    // after the spawn, only a failure to start is reported.
    if (file.empty())
        return 2;
    if (!folder.empty() && ::access(folder.c_str(), F_OK) != 0)
        return 3;
    std::string target = file;
    if (!isUrl(file)) {
        // A relative name is looked up in folder: "a.txt" with folder "/home/u" gives
        // "/home/u/a.txt"; with no folder it stays relative to the client's working folder.
        std::string path = (file[0] == '/' || folder.empty()) ? file : AddBackslash(folder) + file;
        if (::access(path.c_str(), F_OK) != 0) {
            // A missing file in an existing folder is "file not found", a missing folder "path not found".
            std::string parent = path.substr(0, path.rfind('/') + 1);
            bool folderThere = parent.empty() || ::access(parent.c_str(), F_OK) == 0;
            return errno == ENOENT && folderThere ? 2 : (errno == ENOENT ? 3 : codeForErrno(errno));
        }
        if (::access(path.c_str(), R_OK) != 0)
            return 5;
        // A name that starts with "-" must not read as an option.
        target = path[0] == '-' ? "./" + path : path;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The guard destroys the file actions on every return below, the spawn failure included.
    std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t*)> guard(
        &actions, posix_spawn_file_actions_destroy);
    // The child starts in folder, so xdg-open resolves a relative target from the same place the
    // checks above did.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    std::string program = "xdg-open";
    std::vector<char*> argv = {program.data(), target.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for xdg-open; ENOENT means none was found there and is reported
    // as 31, no associated program.
    int err = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    if (err != 0)
        return err == ENOENT ? NoAssociation : codeForErrno(err);
    // The detached thread alone waits for pid and retries waitpid after signal interruptions until
    // the child is reaped; ShellSuccess is returned without waiting.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return ShellSuccess;
}

// Built on first use, this holds the opener that ShellOpen and SetShellOpener share; it starts as
// systemOpener.
ShellOpener& currentOpener() {
    static ShellOpener opener = systemOpener;
    return opener;
}

// Texts keyed by shell code; ShowShellError uses a generic text for a code not listed here.
const std::map<int, std::string>& shellErrorTexts() {
    static const std::map<int, std::string> texts = {
        {0, "The operating system is out of memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied access to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred."},
        {27, "The filename association is incomplete or invalid."},
        {28, "The DDE transaction could not be completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30, "The DDE transaction could not be completed because other DDE transactions were being "
             "processed."},
        {31, "There is no application associated with the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
    };
    return texts;
}

std::string homeFolder() {
    // An unset HOME gives "", so AppFolder then yields the relative path ".local/share/kavio/".
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

} // namespace

std::string ModuleFolder() {
    // readlink neither adds a NUL nor reports truncation, so a result that fills the whole buffer
    // may be cut and gives empty.
    std::vector<char> buf(4096);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size())
        return {};
    std::string exe(buf.data(), static_cast<size_t>(n));
    // Keeps the trailing "/": "/usr/bin/prog" gives "/usr/bin/".
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string AppFolder() {
    // The first non-empty variable wins; an empty KAVIO_HOME falls through to XDG_DATA_HOME.
    if (const char* home = std::getenv("KAVIO_HOME"); home && *home)
        return AddBackslash(home);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return AddBackslash(data) + "kavio/";
    return AddBackslash(homeFolder()) + ".local/share/kavio/";
}

std::string AddBackslash(const std::string& path) {
    if (path.empty() || path.back() == '/')
        return path;
    return path + "/";
}

void DeleteFileQuiet(const std::string& fileName) {
    AtomicFile::Remove(fileName);
}

std::string ListSubfolders(const std::string& folder) {
    win32::UniqueFd opened = HeldFolder::Open(folder, HeldFolder::Access::Read);
    // On success fdopendir takes the descriptor over and closedir closes it; on failure opened
    // still owns it and closes it.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opened ? ::fdopendir(opened.get()) : nullptr, ::closedir);
    if (!dir)
        return {};
    opened.release(); // the listing owns it now
    std::string result;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isDir = entry->d_type == DT_DIR;
        // Some file systems report no type; fstatat without following links then decides, so a
        // link to a folder is skipped, just as it is when d_type says DT_LNK.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = ::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISDIR(st.st_mode);
        }
        if (!isDir)
            continue;
        if (!result.empty())
            result += "\r\n";
        result += name;
    }
    return result;
}

std::optional<std::string> ReadTextFile(const std::string& fileName) {
    return AtomicFile::ReadAll(fileName);
}

bool WriteTextFile(const std::string& text, const std::string& fileName) {
    return AtomicFile::Replace(fileName, text);
}

int ShellOpen(const std::string& file, const std::string& parameters, const std::string& folder,
              int showCommand) {
    // This check runs before any opener, a test's included. A target of 256 characters gets this
    // notice and returns 2, so OpenDocument then shows the file-not-found message as well.
    if (file.size() >= 256) {
        vcl::MessageBoxRequest notice;
        notice.caption = "Information";
        notice.text = "The path to the file is too long, please ensure the path is less than 255 characters.";
        notice.icon = vcl::MsgIcon::Information;
        notice.buttons = vcl::mbOK;
        vcl::dialogs().messageBox(notice);
        return 2;
    }
    const ShellOpener& opener = currentOpener();
    // SetShellOpener never installs an empty opener, since it puts systemOpener in its place; this
    // falls back to systemOpener all the same.
    return opener ? opener(file, parameters, folder, showCommand)
                  : systemOpener(file, parameters, folder, showCommand);
}

void ShowShellError(int code) {
    // Codes above 32, such as ShellSuccess 42, are successes and show nothing.
    if (code > 32)
        return;
    const auto& texts = shellErrorTexts();
    auto it = texts.find(code);
    vcl::MessageBoxRequest box;
    box.caption = "Error";
    box.text = "Unable to execute file:\n\n" +
               (it != texts.end() ? it->second
                                  : std::string("An unknown error occurred when trying to load file in "
                                                "associated application."));
    box.icon = vcl::MsgIcon::Warning;
    box.buttons = vcl::mbOK;
    vcl::dialogs().messageBox(box);
}

void OpenDocument(const std::string& fileOrUrl) {
    const int code = ShellOpen(fileOrUrl, "", "", SW_SHOWNOACTIVATE);
    // Only a 31 for a URL gets the browser message; a 31 for a path, and every other code, goes
    // through ShowShellError.
    if (code != NoAssociation || !isUrl(fileOrUrl)) {
        ShowShellError(code);
        return;
    }
    // The address is shown whole, so the user can copy it into a browser.
    vcl::MessageBoxRequest box;
    box.caption = "Error";
    box.text = "No web browser could be started to open this address:\n\n" + fileOrUrl;
    box.icon = vcl::MsgIcon::Warning;
    box.buttons = vcl::mbOK;
    vcl::dialogs().messageBox(box);
}

std::string LeftStr(const std::string& S, int N) {
    return KWStrings::Left(S, N);
}

ShellOpener SetShellOpener(ShellOpener opener) {
    // The old opener is moved out before the new one goes in, so the caller gets it back and can
    // restore it with another call.
    ShellOpener old = std::move(currentOpener());
    currentOpener() = opener ? std::move(opener) : ShellOpener(systemOpener);
    return old;
}

} // namespace KWFiles
