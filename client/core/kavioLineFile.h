#pragma once
// The small line files of the client (palnames.dat, ignore.dat): lines ended by CR LF, bytes
// kept as they are, rewritten whole through a temporary file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavioLineFile {

// The file's lines. CR LF, a lone LF and a lone CR each end a line; a last line without an
// end still counts. Nothing when the file is missing or cannot be read. A refused write that
// waits (UnsavedFiles) is read in the file's place.
std::optional<std::vector<std::string>> Read(const std::string& file);
// Replaces the file with the lines, each followed by CR LF (an empty list gives an empty
// file), so that a reader sees the old file or the new one. False when it could not be written:
// the lines are then kept, told under What ("The ignore list"), and written later.
bool Write(const std::string& What, const std::string& file, const std::vector<std::string>& lines);
// The text without its CR and LF characters, so that it stays one line of such a file.
std::string WithoutLineBreaks(std::string_view text);

} // namespace kavioLineFile
