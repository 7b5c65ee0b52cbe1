#pragma once
// Disks of a bench's own: a fresh folder under the temporary folder, in a mount namespace of the
// process's own (in a user namespace where it is not root), with tmpfs disks mounted below it that
// no other process sees. They are unmounted, and the folder goes, with the object. Make it while
// the process has one thread only. Needs tests/support on the include path.
#include "OwnMountNamespace.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace kavio::bench {

class OwnDisks {
public:
    OwnDisks() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kavio-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            error_ = "no temporary folder";
            return;
        }
        base_ = pattern;
        if (!kavio::test::OwnMountNamespace()) {
            error_ = "no mount namespace for the bench's disks";
            return;
        }
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    }
    ~OwnDisks() {
        for (const auto& disk : mounted_)
            ::umount2(disk.c_str(), MNT_DETACH);
        std::error_code ec;
        if (!base_.empty())
            std::filesystem::remove_all(base_, ec);
    }
    OwnDisks(const OwnDisks&) = delete;
    OwnDisks& operator=(const OwnDisks&) = delete;

    // A tmpfs mounted at the folder's name, with mount's options ("size=512m,mode=0700"); an empty
    // path when none could be had, and error() says why.
    std::filesystem::path mount(const std::string& name, const char* options) {
        if (!error_.empty())
            return {};
        const std::filesystem::path disk = base_ / name;
        std::error_code ec;
        std::filesystem::create_directories(disk, ec);
        if (ec || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, options) != 0) {
            error_ = "tmpfs could not be mounted";
            return {};
        }
        mounted_.push_back(disk);
        return disk;
    }

    const std::string& error() const { return error_; }

private:
    std::filesystem::path base_;
    std::vector<std::filesystem::path> mounted_;
    std::string error_;
};

} // namespace kavio::bench
