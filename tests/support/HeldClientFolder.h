#pragma once
// The client folder held as kavio5's start holds it (HeldFolder::Hold from a descriptor of the
// folder) for the life of the object. For test programs that link client_util.
#include "HeldFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace kavio::test {

class HeldClientFolder {
public:
    explicit HeldClientFolder(const std::string& Folder) {
        const int Lock = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        HeldFolder::Hold(Folder, Lock);
        ::close(Lock);
    }
    ~HeldClientFolder() { HeldFolder::Release(); }
    HeldClientFolder(const HeldClientFolder&) = delete;
    HeldClientFolder& operator=(const HeldClientFolder&) = delete;
};

} // namespace kavio::test
