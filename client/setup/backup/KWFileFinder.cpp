#include "KWFileFinder.h"

#include "KWFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FullPath(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return KWFiles::AddBackslash(cwd) + path;
}

// The platform's wildcard rules: "*.*" takes every name, "name.*" also takes "name", and
// names compare without regard to case.
bool Matches(const std::string& Pattern, const std::string& Name) {
    if (Pattern == "*.*" || Pattern == "*")
        return true;
    if (::fnmatch(Pattern.c_str(), Name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0)
        return true;
    if (Pattern.size() > 2 && Pattern.compare(Pattern.size() - 2, 2, ".*") == 0) {
        std::string Stem = Pattern.substr(0, Pattern.size() - 2);
        return ::fnmatch(Stem.c_str(), Name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
    }
    return false;
}

struct Entry {
    TSearchRec Rec;
    bool EnterAsFolder = false; // a real folder, not a link to one
};

int AttrOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return faDirectory;
    if (!S_ISREG(st.st_mode))
        return faSysFile;
    return (st.st_mode & S_IWUSR) ? 0 : faReadOnly;
}

} // namespace

void TKWFileFinder::SetFilename(const std::string& Value) {
    if (Value.find('/') != std::string::npos)
        throw EFindFileError(Value + "\n\rInvalid filename specified");
    Filename_ = Value;
}

void TKWFileFinder::SetLocation(const std::string& Value) {
    if (!Value.empty() && !IsFolder(Value))
        throw EFindFileError(FullPath(Value) + "\n\rdirectory does not exists");
    std::string Kept = Value;
    if (Kept.size() > 1 && Kept.back() == '/')
        Kept.pop_back();
    Location_ = Kept;
}

void TKWFileFinder::Execute() {
    int SearchAttr = 0;
    bool Normal = false;
    for (TFileAttribute a : Attributes) {
        switch (a) {
        case TFileAttribute::ffNormal:
            Normal = true;
            break;
        case TFileAttribute::ffArchive:
            SearchAttr |= faArchive;
            break;
        case TFileAttribute::ffReadonly:
            SearchAttr |= faReadOnly;
            break;
        case TFileAttribute::ffHidden:
            SearchAttr |= faHidden;
            break;
        case TFileAttribute::ffSystem:
            SearchAttr |= faSysFile;
            break;
        case TFileAttribute::ffDirectory:
            SearchAttr |= faDirectory;
            break;
        }
    }
    std::string Start = KWFiles::AddBackslash(FullPath(Location_.empty() ? "." : Location_));
    std::string Pattern = Filename_.empty()                          ? "*.*"
                          : Filename_.find('.') != std::string::npos ? Filename_
                                                                     : Filename_ + ".*";
    Stopped_ = false;
    SearchFolder(Start, Pattern, SearchAttr, Normal);
}

void TKWFileFinder::SearchFolder(const std::string& Folder, const std::string& Pattern, int SearchAttr,
                                 bool Normal) {
    if (OnNewFolder) {
        bool IgnoreFolder = false;
        OnNewFolder(*this, Folder, IgnoreFolder);
        if (IgnoreFolder)
            return;
    }

    std::vector<Entry> Entries;
    {
        std::unique_ptr<DIR, int (*)(DIR*)> Dir(::opendir(Folder.c_str()), ::closedir);
        if (!Dir)
            return;
        int Fd = ::dirfd(Dir.get());
        while (dirent* d = ::readdir(Dir.get())) {
            std::string Name = d->d_name;
            if (Name.empty() || Name[0] == '.')
                continue;
            struct stat Link, Target;
            if (::fstatat(Fd, d->d_name, &Link, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // A link is looked at through its target (a broken one is left out).
            if (S_ISLNK(Link.st_mode) && ::fstatat(Fd, d->d_name, &Target, 0) != 0)
                continue;
            const struct stat& St = S_ISLNK(Link.st_mode) ? Target : Link;
            Entry E;
            E.Rec.Name = Name;
            E.Rec.Size = St.st_size;
            E.Rec.Time = St.st_mtime;
            E.Rec.Attr = AttrOf(St);
            E.EnterAsFolder = S_ISDIR(Link.st_mode);
            Entries.push_back(std::move(E));
        }
    }

    for (const Entry& E : Entries) {
        if (Stopped_)
            return;
        if (!Matches(Pattern, E.Rec.Name))
            continue;
        if ((E.Rec.Attr == 0 && Normal) || (E.Rec.Attr & SearchAttr) != 0) {
            if (OnFound)
                OnFound(*this, Folder, E.Rec);
        }
    }
    if (!Subfolders)
        return;
    for (const Entry& E : Entries) {
        if (Stopped_)
            return;
        if (E.EnterAsFolder)
            SearchFolder(Folder + E.Rec.Name + "/", Pattern, SearchAttr, Normal);
    }
}
