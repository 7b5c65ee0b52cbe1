#pragma once
// Writes files below one folder and nowhere else: every folder on the way is opened without
// following symbolic links (missing ones are created for the owner only), and each file is
// written under a temporary name and renamed over the old one when it is complete.
#include "UniqueFd.h"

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
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    // Empty when the root is open; else why it is not.
    const std::string& error() const { return error_; }

    // Writes the file at RelativePath ("/" between its parts, none empty, "." or ".."):
    // returns an error text, empty on success. On failure the old file, if any, stays.
    std::string writeFile(const std::string& RelativePath, const Producer& produce) const;

    // Puts the file Name of the folder From at RelativePath in one rename; what was there goes
    // into From as KeepAs, so that takeBack can undo the move. An error text, empty on success.
    std::string moveIn(const ConfinedFolder& From, const std::string& Name, const std::string& RelativePath,
                       const std::string& KeepAs) const;
    // Undoes a moveIn: the file goes back into From as Name, and the one kept as KeepAs returns.
    void takeBack(const ConfinedFolder& From, const std::string& Name, const std::string& RelativePath,
                  const std::string& KeepAs) const;

private:
    // Opens the folder that holds the file of RelativePath, creating missing folders, and
    // gives the file's name in Base; an invalid descriptor and Error set on failure.
    win32::UniqueFd openParent(const std::string& RelativePath, std::string& Base, std::string& Error) const;

    win32::UniqueFd root_;
    std::string error_;
};
