#pragma once
// The words for why a write was refused, shared by every "could not be saved" notice, so the
// engine's and the client's boxes say it alike. Header-only: the engine links nothing of ours.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace WriteRefusal {

// The errno a write is refused with when the client folder's path no longer leads to the folder
// the running client started on: renamed away, or another folder in its place. A stale handle is
// what it is; nothing else in the client folder's writes gives this errno.
inline constexpr int FolderReplaced = ESTALE;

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
    case FolderReplaced:
        return "the client folder was moved or replaced";
    default: {
        std::string text = err != 0 ? std::strerror(err) : "the write failed";
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    }
}

// What the user can do about a refusal, a sentence.
inline std::string Remedy(int err) {
    // Writing into whatever lies at the path now would mix two accounts.
    if (err == FolderReplaced)
        return "Put the folder KAVIO started on back in its place: KAVIO writes into no other folder there.";
    return "Make room there (or make it writable).";
}

// The notice's wording: what, in which folder, why, and what the user can do.
inline std::string Notice(const std::string& what, const std::string& folder, int err) {
    return what + " could not be saved in the folder " + folder + ": " + Reason(err) +
           ".\n\nKAVIO keeps what could not be saved, and every change it cannot save meanwhile, and tries "
           "again every 10 seconds: they are saved once the folder can be written again. " +
           Remedy(err) +
           " Should you quit before that, KAVIO asks first: what it could not save is lost if you quit "
           "anyway.";
}

// One line of a list of what waits: what, in which folder, why.
inline std::string Item(const std::string& what, const std::string& folder, int err) {
    return what + ", in the folder " + folder + ": " + Reason(err) + ".";
}

} // namespace WriteRefusal
