#pragma once
// The file behind the gateway's log: opened (created, or emptied) at the first entry, owner-only,
// each entry written through to the file with its CR LF CR LF before the call returns.
#include "UniqueFd.h"

#include <string>
#include <string_view>

class COrbiLogFile {
public:
    explicit COrbiLogFile(std::string path = "orbi.log");

    // Appends the text and CR LF CR LF. Opens the file first when it is not open; a failed open
    // drops this entry and the next one tries again. False when the entry was not written whole.
    bool writeEntry(std::string_view text);
    bool isOpen() const { return fd_.valid(); }
    void close() { fd_.reset(); }

private:
    bool open();

    std::string path_;
    win32::UniqueFd fd_;
};
