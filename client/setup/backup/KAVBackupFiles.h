#pragma once
// Which files of the client folder make up the account, and how the archive is named.
#include <string>
#include <vector>

namespace KAVBackupFiles {

// The account files that are always taken, in the order the list is kept.
const std::vector<std::string>& AccountFileNames();

// True when a file of this name (without folder) belongs in a backup: a name of the list
// (compared without regard to case), else the extension ".dif", else with saved messages
// ".dyc", ".snt", ".urd" or ".bod" (extensions compared exactly).
bool IsTaken(const std::string& FileName, bool IncludeSaved);

// True when an archive entry (a relative path with "/" between folders) names a file that
// a backup with saved messages would have taken: no folder or file name beginning with "."
// on the way, no empty part, and a taken file name or a message's attachment.
bool IsTakenEntry(const std::string& Path, bool IsAttachment = false);

// What an account file holds, by its name; Other for a name a backup does not take.
enum class AccountFileKind { ListFile, UserRecord, Message, Attachment, Other };
AccountFileKind KindOf(const std::string& FileName);

// The name under which the client reads the file: the list's own spelling for a name of the
// list ("KAVIO.INI" is kavio.ini), else the name as it is.
std::string ClientName(const std::string& FileName);

// The path (relative, "/" between folders) the client reads a file under: its folders as they
// are, its file name as ClientName spells it.
std::string ClientPath(const std::string& Path);

// The proposed archive name for a date: "mm-dd-yy.kvb".
std::string DefaultArchiveName(int Year, int Month, int Day);

} // namespace KAVBackupFiles
