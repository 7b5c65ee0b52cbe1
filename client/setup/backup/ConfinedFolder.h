#pragma once
// Writes files below one folder and nowhere else: every folder on the way is opened without
// following symbolic links (missing ones are created for the owner only), and each file is
// written under a temporary name and renamed over the old one when it is complete.
#include <functional>
#include <string>
#include <string_view>

class ConfinedFolder {
public:
    // Receives the file's bytes piece by piece; false stops the write.
    using Sink = std::function<bool(std::string_view)>;
    // Fills the file through the sink; returns an error text, empty on success.
    using Producer = std::function<std::string(const Sink&)>;

    explicit ConfinedFolder(const std::string& root);
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    // Empty when the root is open; else why it is not.
    const std::string& error() const { return error_; }

    // Writes the file at RelativePath ("/" between its parts, none empty, "." or ".."):
    // returns an error text, empty on success. On failure the old file, if any, stays.
    std::string writeFile(const std::string& RelativePath, const Producer& produce) const;

private:
    int root_ = -1;
    std::string error_;
};
