#pragma once
// The words for why a write was refused, shared by every "could not be saved" notice, so the
// engine's and the client's boxes say it alike. Header-only: the engine links nothing of ours.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace WriteRefusal {

// "the disk is full" and the like, to follow a colon in a sentence.
inline std::string Reason(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EROFS:
        return "the disk is read-only";
    case EACCES:
    case EPERM:
        return "permission to write there was denied";
    default: {
        std::string text = err != 0 ? std::strerror(err) : "the write failed";
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    }
}

// The notice's wording: what, in which folder, why, and what the user can do.
inline std::string Notice(const std::string& what, const std::string& folder, int err) {
    return what + " could not be saved in the folder " + folder + ": " + Reason(err) +
           ".\n\nKAVIO keeps what could not be saved, and every change it cannot save meanwhile, and tries "
           "again every 10 seconds: they are saved once the folder can be written again. Make room there (or "
           "make it writable). Should you quit before that, KAVIO asks first: what it could not save is "
           "lost if you quit anyway.";
}

// One line of a list of what waits: what, in which folder, why.
inline std::string Item(const std::string& what, const std::string& folder, int err) {
    return what + ", in the folder " + folder + ": " + Reason(err) + ".";
}

} // namespace WriteRefusal
