#include "AccountFolder.h"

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

bool createOwnerFolder(const fs::path& folder) {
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
    // A folder that cannot be made is the reason, not the file missing below it.
    if (!createOwnerFolder(path.parent_path()))
        return failed(errno);
    fs::path temp = path;
    temp += ".tmp" + std::to_string(::getpid());
    // Every file of the client folder is its owner's alone.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failed(errno);
    size_t done = 0;
    int why = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 && why == 0)
        why = errno;
    if (::close(fd) != 0 && why == 0)
        why = errno;
    if (why == 0 && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    if (why == 0)
        why = errno;
    ::unlink(temp.c_str());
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
