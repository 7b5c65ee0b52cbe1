/*
 * Reads the "attachment=" line of a message file, unescapes its value and keeps it only if it is a
 * plain base name. Beside reads the message through AppFolderFile and checks with lstat that an
 * entry of that name lies in the same folder.
 */
#include "MessageAttachment.h"

#include "AppFolderFile.h"

#include <algorithm>
#include <sys/stat.h>

namespace MessageAttachment {

namespace {

constexpr std::string_view Key = "attachment=";

// Values keep backslashes, CR and LF escaped.
std::string Unescaped(std::string_view Value) {
    std::string Out;
    for (std::size_t i = 0; i < Value.size(); ++i) {
        // A backslash escapes the character after it: "\n" and "\r" become LF and CR, "\\" one
        // backslash, any other "\x" just x; a backslash at the very end stays as it is.
        if (Value[i] != '\\' || i + 1 == Value.size()) {
            Out += Value[i];
            continue;
        }
        const char c = Value[++i];
        Out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return Out;
}

bool PlainBaseName(const std::string& Name) {
    return !Name.empty() && Name[0] != '.' && std::none_of(Name.begin(), Name.end(), [](char c) {
        auto Byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || Byte < 0x20 || Byte == 0x7F;
    });
}

} // namespace

std::string NameIn(std::string_view MessageFile) {
    std::string Name;
    // Lines end in LF, most with a CR before it; of two lines of the key the last counts.
    for (std::size_t Start = 0; Start < MessageFile.size();) {
        std::size_t End = MessageFile.find('\n', Start);
        if (End == std::string_view::npos)
            End = MessageFile.size();
        std::string_view Line = MessageFile.substr(Start, End - Start);
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        // The key must start the line, and a later line replaces an earlier one; only the last
        // value is checked.
        if (Line.substr(0, Key.size()) == Key)
            Name = Unescaped(Line.substr(Key.size()));
        Start = End + 1;
    }
    return PlainBaseName(Name) ? Name : std::string();
}

std::string Beside(const std::string& Folder, const std::string& Name) {
    std::optional<std::string> Bytes = AppFolderFile::Read(Folder, Name);
    if (!Bytes)
        return {};
    std::string Attachment = NameIn(*Bytes);
    struct stat St;
    // lstat, so a link counts as present whether or not its target exists; what kind of entry it
    // is, the caller decides.
    if (Attachment.empty() || ::lstat((Folder + Attachment).c_str(), &St) != 0)
        return {};
    return Attachment;
}

} // namespace MessageAttachment
