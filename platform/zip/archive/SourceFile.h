#pragma once
// Opens a file to pack as it is on disk: never through a symbolic link, and only a regular
// file, so that a link cannot put an outside file's bytes into the archive and a pipe or
// device cannot hang the writer.
#include <cstdint>
#include <ctime>
#include <string>

namespace kzip {

// The open descriptor (the caller closes it) with the file's size and last change; -1 and
// error set when it is no regular file or cannot be opened.
int openSourceFile(const std::string& path, std::uint64_t& size, std::time_t& mtime, std::string& error);

} // namespace kzip
