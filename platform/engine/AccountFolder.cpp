#include "AccountFolder.h"

#include "FolderBelow.h"
#include "FolderIdentity.h"
#include "UniqueFd.h"
#include "WriteRefusal.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace kavio::engine {

namespace fs = std::filesystem;

fs::path clientFolder() {
    if (const char* home = std::getenv("KAVIO_HOME"); home && *home)
        return fs::path(home);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return fs::path(data) / "kavio";
    const char* user = std::getenv("HOME");
    return fs::path(user && *user ? user : ".") / ".local" / "share" / "kavio";
}

namespace {

std::optional<win32::FolderIdentity> held;

// The folders from the held folder down to folder, none for the held folder itself; nothing when
// folder is not inside it (or none is held).
std::optional<fs::path> belowHeld(const fs::path& folder) {
    if (!held)
        return std::nullopt;
    auto rel = held->Below(folder);
    if (rel && *rel == ".")
        rel->clear();
    return rel;
}

// The held folder, opened where its path leads while that is still the same folder; invalid with
// errno otherwise (FolderReplaced when the path is gone or leads elsewhere).
win32::UniqueFd openHeld() {
    win32::UniqueFd root(::open(held->Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!root) {
        if (errno == ENOENT || errno == ENOTDIR)
            errno = WriteRefusal::FolderReplaced;
        return root;
    }
    if (::fstat(root.get(), &st) != 0)
        return win32::UniqueFd();
    if (!held->Is(st)) {
        errno = WriteRefusal::FolderReplaced;
        return win32::UniqueFd();
    }
    return root;
}

// The folder rel below from, each step opened from the one above without following a link,
// made on the way when make says so; invalid with errno when it cannot be had.
win32::UniqueFd walkBelow(int from, const fs::path& rel, bool make) {
    return win32::OpenFolderBelow(from, rel, win32::StepLinks::Refuse, make);
}

// The folder rel below the held one, opened from it step by step (walkBelow).
win32::UniqueFd openBelowHeld(const fs::path& rel, bool make) {
    const win32::UniqueFd root = openHeld();
    return root ? walkBelow(root.get(), rel, make) : win32::UniqueFd();
}

// Opens the folders of one act on account files. Below the held folder every one is walked from
// a single opening of it, so all of them lie in the same folder even when another takes its
// place meanwhile; elsewhere a folder is opened by its path.
class ActFolders {
public:
    win32::UniqueFd open(const fs::path& folder, bool make) {
        if (const auto rel = belowHeld(folder)) {
            if (!opened_) {
                opened_ = true;
                root_ = openHeld();
                rootError_ = errno;
            }
            if (!root_) {
                errno = rootError_;
                return win32::UniqueFd();
            }
            return walkBelow(root_.get(), *rel, make);
        }
        // Elsewhere a folder that cannot be made is the reason, not the file missing below it.
        if (make && !createOwnerFolder(folder))
            return win32::UniqueFd();
        return win32::UniqueFd(
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

private:
    bool opened_ = false;
    win32::UniqueFd root_;
    int rootError_ = 0;
};

bool failed(std::error_code& error, int code) {
    error = std::error_code(code, std::generic_category());
    return false;
}

// Removes name in folder and, when it is a folder, all below it; a link is removed, never
// followed.
bool removeBelow(int folder, const char* name) {
    if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR)
        return false;
    win32::UniqueFd inner(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner)
        return errno == ENOENT;
    DIR* list = ::fdopendir(inner.get());
    if (!list)
        return false;
    (void)inner.release();
    int why = 0;
    while (const dirent* entry = ::readdir(list)) {
        const std::string_view entryName = entry->d_name;
        if (entryName != "." && entryName != ".." && !removeBelow(::dirfd(list), entry->d_name) && why == 0)
            why = errno;
    }
    ::closedir(list);
    if (why != 0) {
        errno = why;
        return false;
    }
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Makes act on the name of path in its folder; a folder or name that is not there is nothing to
// do.
template <typename Act>
bool actInFolderOf(const fs::path& path, std::error_code& error, Act act) {
    error.clear();
    const win32::UniqueFd folder = ActFolders().open(path.parent_path(), false);
    if (!folder || !act(folder.get(), path.filename().c_str()))
        return errno == ENOENT || failed(error, errno);
    return true;
}

} // namespace

bool holdClientFolder(const fs::path& folder) {
    held.reset();
    const fs::path path = win32::FolderIdentity::Plain(folder);
    if (!createOwnerFolder(path))
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    held = win32::FolderIdentity::Of(path, st);
    return true;
}

void releaseClientFolder() {
    held.reset();
}

bool createOwnerFolder(const fs::path& folder) {
    if (const auto rel = belowHeld(folder))
        return openBelowHeld(*rel, true).valid();
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    if (folder.has_parent_path() && folder.parent_path() != folder)
        createOwnerFolder(folder.parent_path());
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeFileAtomic(const fs::path& path, const std::string& bytes) {
    std::error_code ignored;
    return writeFileAtomic(path, bytes, ignored);
}

bool writeFileAtomic(const fs::path& path, const std::string& bytes, std::error_code& error) {
    error.clear();
    // Inside the held client folder every step is opened from the folder itself, so nothing lands
    // in a folder that took its place.
    const win32::UniqueFd folder = ActFolders().open(path.parent_path(), true);
    if (!folder)
        return failed(error, errno);
    const std::string name = path.filename().string();
    const std::string temp = name + ".tmp" + std::to_string(::getpid());
    // Every file of the client folder is its owner's alone.
    win32::UniqueFd fd(
        ::openat(folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return failed(error, errno);
    size_t done = 0;
    int why = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0 && why == 0)
        why = errno;
    if (!fd.close() && why == 0)
        why = errno;
    if (why == 0 && ::renameat(folder.get(), temp.c_str(), folder.get(), name.c_str()) == 0)
        return true;
    if (why == 0)
        why = errno;
    ::unlinkat(folder.get(), temp.c_str(), 0);
    return failed(error, why);
}

std::optional<std::string> readWholeFile(const fs::path& path, size_t maxBytes) {
    const bool below = belowHeld(path.parent_path()).has_value();
    const win32::UniqueFd folder = ActFolders().open(path.parent_path(), false);
    if (!folder)
        return std::nullopt;
    // An account file is read where it lies, never through a link; O_NONBLOCK, as a FIFO put in
    // its place would hang the GUI thread on the open.
    win32::UniqueFd fd(::openat(folder.get(), path.filename().c_str(),
                                O_RDONLY | O_NONBLOCK | O_CLOEXEC | (below ? O_NOFOLLOW : 0)));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.size() + static_cast<size_t>(n) > maxBytes)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<std::vector<FolderEntry>> listAccountFolder(const fs::path& folder) {
    win32::UniqueFd fd = ActFolders().open(folder, false);
    DIR* list = fd ? ::fdopendir(fd.get()) : nullptr;
    if (!list)
        return std::nullopt;
    (void)fd.release();
    std::vector<FolderEntry> entries;
    while (const dirent* entry = ::readdir(list)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (struct stat st{};
            type == DT_UNKNOWN && ::fstatat(::dirfd(list), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        if (type == DT_REG || type == DT_DIR)
            entries.push_back({std::string(name), type == DT_DIR});
    }
    ::closedir(list);
    return entries;
}

bool moveAccountFile(const fs::path& from, const fs::path& to, std::error_code& error) {
    error.clear();
    ActFolders folders;
    const win32::UniqueFd source = folders.open(from.parent_path(), false);
    if (!source)
        return errno == ENOENT || failed(error, errno);
    // Nothing to move: the target's folder is not made for it.
    struct stat st {};
    if (::fstatat(source.get(), from.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || failed(error, errno);
    const win32::UniqueFd target = folders.open(to.parent_path(), true);
    if (!target)
        return failed(error, errno);
    if (::renameat(source.get(), from.filename().c_str(), target.get(), to.filename().c_str()) != 0)
        return errno == ENOENT || failed(error, errno);
    return true;
}

bool removeAccountFile(const fs::path& path, std::error_code& error) {
    return actInFolderOf(path, error,
                         [](int folder, const char* name) { return ::unlinkat(folder, name, 0) == 0; });
}

bool removeAccountFolder(const fs::path& folder, std::error_code& error) {
    return actInFolderOf(folder, error, removeBelow);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

namespace {
std::string escape(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string unescape(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return out;
}
} // namespace

Fields parseFields(const std::string& text) {
    Fields fields;
    for (const auto& line : splitLines(text)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = unescape(line.substr(eq + 1));
    }
    return fields;
}

std::string formatFields(const Fields& fields) {
    std::vector<std::string> lines;
    for (const auto& [k, v] : fields)
        lines.push_back(k + "=" + escape(v));
    return joinLines(lines);
}

} // namespace kavio::engine
