#include "ConfinedFolder.h"

#include "OwnTemporary.h"
#include "RelativePath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Why(const std::string& What) {
    return What + ": " + std::strerror(errno);
}

} // namespace

ConfinedFolder::ConfinedFolder(const std::string& root)
    : root_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!root_)
        error_ = Why(root);
}

win32::UniqueFd ConfinedFolder::openParent(const std::string& RelativePath, std::string& Base,
                                           std::string& Error) const {
    if (!root_) {
        Error = error_;
        return {};
    }
    std::vector<std::string> Parts = RelativePath::Split(RelativePath);
    for (const std::string& Part : Parts)
        if (Part.empty() || Part == "." || Part == "..") {
            Error = RelativePath + ": not a plain relative path";
            return {};
        }

    win32::UniqueFd Folder(::dup(root_.get()));
    if (!Folder) {
        Error = Why(RelativePath);
        return {};
    }
    std::string Walked;
    for (std::size_t i = 0; i + 1 < Parts.size(); ++i) {
        const char* Name = Parts[i].c_str();
        Walked += Parts[i] + "/";
        int Next = ::openat(Folder.get(), Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (Next < 0 && errno == ENOENT) {
            if (::mkdirat(Folder.get(), Name, 0700) != 0 && errno != EEXIST) {
                Error = Why(Walked);
                return {};
            }
            Next = ::openat(Folder.get(), Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (Next < 0) {
            Error = errno == ELOOP || errno == ENOTDIR ? Walked + ": a link or a file is in the way"
                                                       : Why(Walked);
            return {};
        }
        Folder.reset(Next);
    }
    Base = Parts.back();
    return Folder;
}

std::string ConfinedFolder::writeFile(const std::string& RelativePath, const Producer& produce) const {
    std::string Base, Error;
    win32::UniqueFd Folder = openParent(RelativePath, Base, Error);
    if (!Folder)
        return Error;
    std::string Temp = OwnTemporary::NameFor(Base);
    win32::UniqueFd File(OwnTemporary::Create(Folder.get(), Temp));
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
    Error = produce(Write);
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
    if (!File.close() && Error.empty())
        Error = Why(RelativePath);
    if (Error.empty() && ::fsync(Folder.get()) != 0)
        Error = Why(RelativePath);
    return Error;
}

std::string ConfinedFolder::moveIn(const ConfinedFolder& From, const std::string& Name,
                                   const std::string& RelativePath, const std::string& KeepAs) const {
    std::string Base, Error;
    win32::UniqueFd Folder = openParent(RelativePath, Base, Error);
    if (!Folder)
        return Error;
    struct stat Old {};
    if (::fstatat(Folder.get(), Base.c_str(), &Old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(Old.st_mode))
        return RelativePath + ": a folder is in the way";
    // A link in the file's place moves aside as the link it is.
    if (::renameat(Folder.get(), Base.c_str(), From.root_.get(), KeepAs.c_str()) != 0 && errno != ENOENT)
        return Why(RelativePath);
    if (::renameat(From.root_.get(), Name.c_str(), Folder.get(), Base.c_str()) != 0) {
        Error = Why(RelativePath);
        ::renameat(From.root_.get(), KeepAs.c_str(), Folder.get(), Base.c_str());
        return Error;
    }
    ::fsync(Folder.get());
    return {};
}

void ConfinedFolder::takeBack(const ConfinedFolder& From, const std::string& Name,
                              const std::string& RelativePath, const std::string& KeepAs) const {
    std::string Base, Error;
    win32::UniqueFd Folder = openParent(RelativePath, Base, Error);
    if (!Folder)
        return;
    ::renameat(Folder.get(), Base.c_str(), From.root_.get(), Name.c_str());
    ::renameat(From.root_.get(), KeepAs.c_str(), Folder.get(), Base.c_str());
}
