#pragma once
// Which file a quick message's file names as its attachment (its picture or recording). A
// message file is made of "key=value" lines; the value of "attachment" is a base name, and the
// attachment lies beside the message file, in the same folder.
#include <string>
#include <string_view>

namespace MessageAttachment {

// The attachment's base name in the bytes of a message file; empty when the file names none, or
// names something that is not a plain base name (empty, "." first, a "/", "\" or control
// character in it).
std::string NameIn(std::string_view MessageFile);

// The attachment's base name of the message file Folder + Name (Folder ends in "/") when
// something of that name lies beside it (a file, or a link, pipe... the caller looks at which);
// empty otherwise.
std::string Beside(const std::string& Folder, const std::string& Name);

} // namespace MessageAttachment
