#pragma once
// Writes files below one folder and nowhere else: every folder on the way is opened without
// following symbolic links (missing ones are created for the owner only), and each file is
// written under a temporary name and renamed over the old one when it is complete.
#include "UniqueFd.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ConfinedFolder {
public:
    // Receives the file's bytes piece by piece; false stops the write.
    using Sink = std::function<bool(std::string_view)>;
    // Fills the file through the sink; returns an error text, empty on success.
    using Producer = std::function<std::string(const Sink&)>;

    explicit ConfinedFolder(const std::string& root);
    // A folder that is open already; the descriptor is the object's.
    explicit ConfinedFolder(win32::UniqueFd root);
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    // Empty when the root is open; else why it is not.
    const std::string& error() const { return error_; }

    // Writes the file at RelativePath ("/" between its parts, none empty, "." or ".."):
    // returns an error text, empty on success. On failure the old file, if any, stays. The
    // file and its folder are synced before this returns.
    std::string writeFile(const std::string& RelativePath, const Producer& produce) const;
    // Reads the file Name of the root, at most MaxSize bytes, not following a link.
    std::string readFile(const std::string& Name, std::string& Bytes, std::size_t MaxSize) const;
    // True when the root holds an entry Name.
    bool holds(const std::string& Name) const;
    // Removes the file Name of the root and syncs the root; an error text, empty on success.
    std::string removeFile(const std::string& Name) const;
    // Syncs the root folder, so that the renames in it last.
    std::string sync() const;

    // Why nothing can be put at RelativePath: a link or a file in place of one of its folders,
    // or a folder in place of the file. Empty when it can; its folders that are missing are
    // added to Missing (shallow ones first, each once).
    std::string checkPlace(const std::string& RelativePath, std::vector<std::string>& Missing) const;
    // Removes the folder at RelativePath when it is empty.
    void removeFolder(const std::string& RelativePath) const;

    // Moves the file Name of the folder From to RelativePath in one rename, creating the
    // folders on the way and replacing a file there, and syncs the folder it went into. An
    // error text, empty on success.
    std::string moveIn(const ConfinedFolder& From, const std::string& Name,
                       const std::string& RelativePath) const;
    // Moves what is at RelativePath (a file, or a link as the link it is) into the folder To as
    // Name; nothing there is no error. Nothing is synced (the caller syncs To). An error text,
    // empty on success.
    std::string moveOut(const std::string& RelativePath, const ConfinedFolder& To,
                        const std::string& Name) const;

private:
    // Opens the folder that holds the file of RelativePath, creating missing folders when
    // Create is set, and gives the file's name in Base; an invalid descriptor and Error set on
    // failure. A folder missing and not created gives an invalid descriptor, no error, and in
    // Opened the number of folders on the way that were there.
    win32::UniqueFd openParent(const std::string& RelativePath, std::string& Base, std::string& Error,
                               bool Create = true, std::size_t* Opened = nullptr) const;

    win32::UniqueFd root_;
    std::string error_;
};
