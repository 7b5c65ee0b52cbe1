/*
 * Reads and writes the small line files through UnsavedFiles. Read takes the bytes of a refused
 * write that is still waiting before the disk copy, and Write joins the lines and hands the text
 * to UnsavedFiles to store or keep.
 */
#include "kavioLineFile.h"

#include "AtomicFile.h"
#include "UnsavedFiles.h"

namespace kavioLineFile {

std::optional<std::vector<std::string>> Read(const std::string& file) {
    // A write the folder refused reads as it was meant to be written.
    const std::string* kept = UnsavedFiles::KeptBytes(file);
    std::optional<std::string> data = kept ? std::optional<std::string>(*kept) : AtomicFile::ReadAll(file);
    if (!data)
        return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < data->size(); ++i) {
        const char c = (*data)[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            // CR LF is one ending: skipping the LF here keeps it from producing an extra empty
            // line.
            if (c == '\r' && i + 1 < data->size() && (*data)[i + 1] == '\n')
                ++i;
        } else {
            line.push_back(c);
        }
    }
    // An empty text after the last ending is dropped, so "a\r\n" reads as ["a"]. That is the exact
    // input Write takes to produce those bytes, so a read of a written file gives back the same
    // lines.
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

bool Write(const std::string& What, const std::string& file, const std::vector<std::string>& lines) {
    std::string data;
    for (const auto& line : lines) {
        data += line;
        data += "\r\n";
    }
    return UnsavedFiles::Write(What, file, std::move(data));
}

std::string WithoutLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            out.push_back(c);
    return out;
}

} // namespace kavioLineFile
