/*
 * Decides by file name which files of a client folder a backup takes, sorts them into kinds, gives
 * the spelling under which the client reads a file, and builds the proposed archive name. KindOf
 * does the sorting: it checks the fixed list first, ignoring case, and then the extension, matched
 * exactly. IsTaken and IsTakenEntry build on KindOf. ClientName and ClientPath use the same list
 * lookup to return the list's own spelling.
 */
#include "KAVBackupFiles.h"

#include "RelativePath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace KAVBackupFiles {

namespace {

// The size check comes first, so std::equal never reads past the end of B. Each byte is cast to
// unsigned char before tolower, so bytes above 127 are not passed as negative values.
bool SameText(const std::string& A, const std::string& B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

// Takes the part from the last dot, with the dot: "a.b.dif" gives ".dif". A name with no dot gives
// an empty text, which matches no extension.
std::string ExtractFileExt(const std::string& Name) {
    std::string::size_type Dot = Name.rfind('.');
    return Dot == std::string::npos ? std::string() : Name.substr(Dot);
}

} // namespace

const std::vector<std::string>& AccountFileNames() {
    // A backup is the whole account: the picture e-mail settings and the window places too.
    static const std::vector<std::string> Names = {
        "info",         "auth",       "kavio.ini", "ignore",  "ignore.dat",     "pals",
        "palnames.dat", "server.lif", "always",    "never",   "igrant",         "theygrnt",
        "accept",       "eg.prv",     "eg.pub",    "eim.ini", "kwhtmlmail.ini", "forminfo.ini"};
    return Names;
}

// Points into the static list, so a caller gets the list's spelling rather than the caller's:
// "KAVIO.INI" finds "kavio.ini". Gives nullptr when the name is not listed.
static const std::string* ListName(const std::string& FileName) {
    const auto& Names = AccountFileNames();
    auto It =
        std::find_if(Names.begin(), Names.end(), [&](const std::string& n) { return SameText(n, FileName); });
    return It == Names.end() ? nullptr : &*It;
}

// The list wins over the extension, so "ignore.dat" is a ListFile. Extensions are matched with
// their case: "x.DIF" is Other.
AccountFileKind KindOf(const std::string& FileName) {
    if (ListName(FileName))
        return AccountFileKind::ListFile;
    std::string Ext = ExtractFileExt(FileName);
    if (Ext == ".dif")
        return AccountFileKind::UserRecord;
    if (Ext == ".snt" || Ext == ".urd" || Ext == ".bod")
        return AccountFileKind::Message;
    if (Ext == ".dyc")
        return AccountFileKind::Attachment;
    return AccountFileKind::Other;
}

bool IsTaken(const std::string& FileName, bool IncludeSaved) {
    switch (KindOf(FileName)) {
    case AccountFileKind::ListFile:
    case AccountFileKind::UserRecord:
        return true;
    case AccountFileKind::Message:
    case AccountFileKind::Attachment:
        return IncludeSaved;
    case AccountFileKind::Other:
        break;
    }
    return false;
}

std::string ClientName(const std::string& FileName) {
    const std::string* Name = ListName(FileName);
    return Name ? *Name : FileName;
}

// The path is split at the last "/": "Mail/KAVIO.INI" gives Slash 4 and Base 5, so the result is
// "Mail/" + "kavio.ini". With no "/", Base is 0 and the whole path is a name.
std::string ClientPath(const std::string& Path) {
    const std::string::size_type Slash = Path.rfind('/');
    const std::string::size_type Base = Slash == std::string::npos ? 0 : Slash + 1;
    return Path.substr(0, Base) + ClientName(Path.substr(Base));
}

bool IsTakenEntry(const std::string& Path, bool IsAttachment) {
    std::vector<std::string> Parts = RelativePath::Split(Path);
    // The search never enters or reports a name beginning with "."; that covers ".." too.
    for (const std::string& Part : Parts)
        if (Part.empty() || Part[0] == '.')
            return false;
    // IsAttachment skips only the name check; the dot and empty-part checks above still apply.
    return IsAttachment || IsTaken(Parts.back(), true);
}

std::string DefaultArchiveName(int Year, int Month, int Day) {
    char Text[32];
    // Each field is reduced to two digits. The year is kept in 0..99 even when it is negative:
    // 2024, 3, 7 gives "03-07-24.kvb", and a year of -5 gives (-5 + 100) % 100 = 95.
    std::snprintf(Text, sizeof Text, "%02d-%02d-%02d.kvb", Month % 100, Day % 100,
                  ((Year % 100) + 100) % 100);
    return Text;
}

} // namespace KAVBackupFiles
