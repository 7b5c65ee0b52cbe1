/*
 * Makes a uniquely named subfolder through a held parent descriptor and keeps descriptors of both.
 * On destruction it removes the subfolder with all its contents. File joins plain names onto its
 * path.
 */
#include "MailPictureFolder.h"

#include "HeldFolder.h"

#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// mkdtemp needs a name ending in six X's and replaces them in place.
constexpr std::string_view NameTemplate = "mail-XXXXXX";

} // namespace

TMailPictureFolder::TMailPictureFolder(const std::string& parentFolder)
    : parent_(HeldFolder::Open(parentFolder, HeldFolder::Access::Write)) {
    if (!parent_)
        return;
    const std::string pattern = HeldFolder::PathThrough(parent_.get(), std::string(NameTemplate));
    // mkdtemp writes into its argument, so it gets a NUL-terminated copy it may change.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder for its owner only.
    if (!::mkdtemp(buffer.data()))
        return;
    // The name is the template's place in the buffer, filled in.
    name_.assign(buffer.end() - 1 - static_cast<std::ptrdiff_t>(NameTemplate.size()), buffer.end() - 1);
    // O_NOFOLLOW refuses a symbolic link at that name. If this open fails, path_ stays empty while
    // name_ is set, so the destructor still removes the folder.
    folder_.reset(::openat(parent_.get(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder_)
        path_ = HeldFolder::PathThrough(folder_.get(), "");
}

TMailPictureFolder::~TMailPictureFolder() {
    if (name_.empty())
        return;
    std::error_code ignored;
    // remove_all takes links away without following them.
    std::filesystem::remove_all(HeldFolder::PathThrough(parent_.get(), name_), ignored);
}

std::string TMailPictureFolder::File(const std::string& name) const {
    // An empty name, ".", ".." or any name with a slash, such as "a/b.png", gives "". So does
    // every name when the folder never opened.
    if (path_.empty() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    return path_ + name;
}
