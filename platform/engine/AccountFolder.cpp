#include "AccountFolder.h"

#include "FolderIdentity.h"
#include "UniqueFd.h"
#include "WriteRefusal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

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

// The folder rel below the held one, each step opened from the one above without following a
// link, made on the way when make says so; invalid with errno when it cannot be had.
win32::UniqueFd openBelowHeld(const fs::path& rel, bool make) {
    constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    win32::UniqueFd folder = openHeld();
    for (const fs::path& step : rel) {
        if (!folder)
            break;
        int next = ::openat(folder.get(), step.c_str(), kFolderFlags);
        if (next < 0 && errno == ENOENT && make) {
            if (::mkdirat(folder.get(), step.c_str(), 0700) != 0 && errno != EEXIST)
                return win32::UniqueFd();
            next = ::openat(folder.get(), step.c_str(), kFolderFlags);
        }
        folder.reset(next);
    }
    return folder;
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

bool inHeldFolder(const fs::path& path) {
    const auto rel = belowHeld(path);
    return !rel || openHeld();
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
    auto failed = [&error](int code) {
        error = std::error_code(code, std::generic_category());
        return false;
    };
    const fs::path parent = path.parent_path();
    win32::UniqueFd folder;
    // Inside the held client folder every step is opened from the folder itself, so nothing lands
    // in a folder that took its place; elsewhere a folder that cannot be made is the reason, not
    // the file missing below it.
    if (const auto rel = belowHeld(parent))
        folder = openBelowHeld(*rel, true);
    else if (createOwnerFolder(parent))
        folder.reset(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return failed(errno);
    const std::string name = path.filename().string();
    const std::string temp = name + ".tmp" + std::to_string(::getpid());
    // Every file of the client folder is its owner's alone.
    win32::UniqueFd fd(
        ::openat(folder.get(), temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return failed(errno);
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
    return failed(why);
}

std::optional<std::string> readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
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
