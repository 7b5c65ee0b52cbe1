#include "ConfinedFolder.h"

#include "OwnTemporary.h"
#include "RelativePath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::string Why(const std::string& What) {
    return What + ": " + std::strerror(errno);
}

} // namespace

ConfinedFolder::ConfinedFolder(const std::string& root) {
    root_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_ < 0)
        error_ = Why(root);
}

ConfinedFolder::~ConfinedFolder() {
    if (root_ >= 0)
        ::close(root_);
}

std::string ConfinedFolder::writeFile(const std::string& RelativePath, const Producer& produce) const {
    if (root_ < 0)
        return error_;
    std::vector<std::string> Parts = RelativePath::Split(RelativePath);
    for (const std::string& Part : Parts)
        if (Part.empty() || Part == "." || Part == "..")
            return RelativePath + ": not a plain relative path";

    Fd Folder(::dup(root_));
    if (Folder.get() < 0)
        return Why(RelativePath);
    std::string Walked;
    for (std::size_t i = 0; i + 1 < Parts.size(); ++i) {
        const char* Name = Parts[i].c_str();
        Walked += Parts[i] + "/";
        int Next = ::openat(Folder.get(), Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (Next < 0 && errno == ENOENT) {
            if (::mkdirat(Folder.get(), Name, 0700) != 0 && errno != EEXIST)
                return Why(Walked);
            Next = ::openat(Folder.get(), Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (Next < 0)
            return errno == ELOOP || errno == ENOTDIR ? Walked + ": a link or a file is in the way"
                                                      : Why(Walked);
        Folder = Fd(Next);
    }

    const std::string& Base = Parts.back();
    std::string Temp = OwnTemporary::NameFor(Base);
    Fd File(OwnTemporary::Create(Folder.get(), Temp));
    if (File.get() < 0)
        return Why(RelativePath);
    std::string WriteError;
    Sink Write = [&](std::string_view Piece) {
        while (!Piece.empty()) {
            ssize_t n = ::write(File.get(), Piece.data(), Piece.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                WriteError = Why(RelativePath);
                return false;
            }
            Piece.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    };
    std::string Error = produce(Write);
    if (Error.empty() && !WriteError.empty())
        Error = WriteError;
    if (Error.empty() && ::fsync(File.get()) != 0)
        Error = Why(RelativePath);
    // rename replaces a link in place of the file with the file; it never writes through it.
    // The file stays open, and so locked as ours, until it has its name.
    if (Error.empty() && ::renameat(Folder.get(), Temp.c_str(), Folder.get(), Base.c_str()) != 0)
        Error = Why(RelativePath);
    if (!Error.empty())
        ::unlinkat(Folder.get(), Temp.c_str(), 0);
    int Closed = ::close(File.release());
    if (Error.empty() && Closed != 0)
        Error = Why(RelativePath);
    if (Error.empty() && ::fsync(Folder.get()) != 0)
        Error = Why(RelativePath);
    return Error;
}
