#pragma once
// The few file operations of the file transfers, on plain descriptors.
#include "Descriptors.h"
#include "UniqueFd.h"

#include <cstdint>
#include <string>

// The file at path (the host's own), read-only; invalid when it cannot be opened.
win32::UniqueFd openForReading(const TDesC8& path);
// The file's length, or -1 when it is not a regular file or cannot be examined.
int64_t fileSize(const win32::UniqueFd& file);
// Up to max bytes (at most out's capacity) read into out, which is emptied first. False when
// nothing was read: the end of the file, or an error.
bool readPart(const win32::UniqueFd& file, TDes8& out, int max);

// A new file of the name in the folder: fails when the name exists, and a link is never followed.
win32::UniqueFd createExclusive(const std::string& path);
// The file that createExclusive made, for appending; a link is never followed.
win32::UniqueFd openForAppend(const std::string& path);
// Every byte of data, or false.
bool writeAll(const win32::UniqueFd& file, const TDesC8& data);
