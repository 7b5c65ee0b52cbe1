#include "KAVBackupFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace KAVBackupFiles {

namespace {

bool SameText(const std::string& A, const std::string& B) {
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

std::string ExtractFileExt(const std::string& Name) {
    std::string::size_type Dot = Name.rfind('.');
    return Dot == std::string::npos ? std::string() : Name.substr(Dot);
}

} // namespace

const std::vector<std::string>& AccountFileNames() {
    static const std::vector<std::string> Names = {
        "info",   "auth",  "kavio.ini", "ignore",   "ignore.dat", "pals",   "palnames.dat", "server.lif",
        "always", "never", "igrant",    "theygrnt", "accept",     "eg.prv", "eg.pub"};
    return Names;
}

bool IsTaken(const std::string& FileName, bool IncludeSaved) {
    const auto& Names = AccountFileNames();
    if (std::any_of(Names.begin(), Names.end(), [&](const std::string& n) { return SameText(n, FileName); }))
        return true;
    std::string Ext = ExtractFileExt(FileName);
    if (Ext == ".dif")
        return true;
    return IncludeSaved && (Ext == ".dyc" || Ext == ".snt" || Ext == ".urd" || Ext == ".bod");
}

bool IsTakenEntry(const std::string& RelativePath) {
    std::string::size_type Start = 0;
    for (;;) {
        std::string::size_type Slash = RelativePath.find('/', Start);
        std::string Part =
            RelativePath.substr(Start, Slash == std::string::npos ? std::string::npos : Slash - Start);
        // The search never enters or reports a name beginning with "."; that covers ".." too.
        if (Part.empty() || Part[0] == '.')
            return false;
        if (Slash == std::string::npos)
            return IsTaken(Part, true);
        Start = Slash + 1;
    }
}

std::string DefaultArchiveName(int Year, int Month, int Day) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%02d-%02d-%02d.kvb", Month % 100, Day % 100,
                  ((Year % 100) + 100) % 100);
    return Text;
}

} // namespace KAVBackupFiles
