#pragma once
// Where a hive is stored and how it is read and changed safely while other processes use
// it: readers hold a shared lock, a writer an exclusive one for its read-change-write, and
// the new contents replace the file by rename, so a reader never sees half a file.
#include "Hive.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace registry {

enum class Root { CurrentUser, LocalMachine };

class HiveFile {
public:
    // The folder of the hives as the environment names it now: $KAVIO_REGISTRY_DIR, else
    // $XDG_CONFIG_HOME/kavio, else ~/.config/kavio. Nothing when no home can be found.
    static std::optional<std::filesystem::path> folder();

    explicit HiveFile(Root root);

    // The hive as stored; an empty hive when there is no file yet. Nothing when the file
    // exists but cannot be read.
    std::optional<Hive> read() const;
    // Reads the current hive, lets change alter it and stores the result, all under one
    // exclusive lock. change returns false when it altered nothing; then nothing is written.
    // False when the hive could not be read or stored.
    bool update(const std::function<bool(Hive&)>& change);

private:
    std::optional<std::filesystem::path> path_;
};

} // namespace registry
