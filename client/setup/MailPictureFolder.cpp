#include "MailPictureFolder.h"

#include "KWFiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

TMailPictureFolder::TMailPictureFolder(const std::string& parentFolder) {
    std::string pattern = KWFiles::AddBackslash(parentFolder) + "mail-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder for its owner only.
    if (::mkdtemp(buffer.data()))
        path_ = std::string(buffer.data()) + "/";
}

TMailPictureFolder::~TMailPictureFolder() {
    if (path_.empty())
        return;
    std::error_code ignored;
    // remove_all takes links away without following them.
    std::filesystem::remove_all(path_, ignored);
}

std::string TMailPictureFolder::File(const std::string& name) const {
    if (path_.empty() || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    return path_ + name;
}
