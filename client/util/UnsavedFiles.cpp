#include "UnsavedFiles.h"

#include "AtomicFile.h"
#include "KWIniFile.h"
#include "WriteRefusal.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <variant>

namespace UnsavedFiles {

namespace {

// What a waiting write lands: nothing when the writer holds the content itself, the file's
// bytes, or the values to set in the file as it stands.
using Kept = std::variant<std::monostate, std::string, TIniChanges>;

struct Entry {
    Waiting waiting;
    Kept kept;
};

struct State {
    Teller teller;
    std::vector<Entry> unsaved; // a handful of files at most
    bool told = false;
};

State& state() {
    static State s;
    return s;
}

std::string folderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

std::vector<Entry>::iterator find(const std::string& file) {
    std::vector<Entry>& unsaved = state().unsaved;
    return std::find_if(unsaved.begin(), unsaved.end(),
                        [&file](const Entry& e) { return e.waiting.File == file; });
}

// Puts what waits on disk; false, with errno, when it cannot be.
bool land(const std::string& file, const Kept& kept) {
    if (const auto* bytes = std::get_if<std::string>(&kept))
        return AtomicFile::Replace(file, *bytes);
    const auto* changes = std::get_if<TIniChanges>(&kept);
    // A file that cannot be read is never replaced by the changes alone.
    std::optional<TKWIniFile> ini = changes ? TKWIniFile::OnDisk(file) : std::nullopt;
    if (!ini)
        return false;
    ini->Apply(*changes);
    return AtomicFile::Replace(file, ini->Text());
}

bool put(const std::string& what, const std::string& file, Kept kept) {
    if (land(file, kept)) {
        Saved(file);
        return true;
    }
    Failed(what, file, errno);
    // Found again after the teller has spoken, which may have recorded more.
    if (auto it = find(file); it != state().unsaved.end())
        it->kept = std::move(kept);
    return false;
}

} // namespace

void SetTeller(Teller teller) {
    state().teller = std::move(teller);
}

std::string Notice(const std::string& what, const std::string& file, int err) {
    return WriteRefusal::Notice(what, folderOf(file), err);
}

bool Write(const std::string& what, const std::string& file, std::string bytes) {
    return put(what, file, std::move(bytes));
}

bool WriteChanges(const std::string& what, const std::string& file, const TIniChanges& changes) {
    const auto it = find(file);
    const Kept* waiting = it != state().unsaved.end() ? &it->kept : nullptr;
    // Whole bytes that wait are the file the changes go into.
    if (const auto* bytes = waiting ? std::get_if<std::string>(waiting) : nullptr) {
        TKWIniFile ini(*bytes);
        ini.Apply(changes);
        return put(what, file, ini.Text());
    }
    const auto* earlier = waiting ? std::get_if<TIniChanges>(waiting) : nullptr;
    TIniChanges all = earlier ? *earlier : TIniChanges();
    all.Merge(changes);
    return put(what, file, std::move(all));
}

void Failed(const std::string& what, const std::string& file, int err) {
    State& s = state();
    if (auto it = find(file); it == s.unsaved.end()) {
        s.unsaved.push_back({{what, file, err}, {}});
    } else {
        it->waiting.What = what;
        it->waiting.Error = err;
    }
    // Once while anything stays unsaved: a full disk fails every write, and one box says it.
    if (!s.told) {
        s.told = true;
        if (s.teller)
            s.teller(Notice(what, file, err));
    }
}

void Saved(const std::string& file) {
    State& s = state();
    if (auto it = find(file); it != s.unsaved.end())
        s.unsaved.erase(it);
    if (s.unsaved.empty())
        s.told = false;
}

bool Outcome(bool ok, const std::string& what, const std::string& file) {
    const int err = errno;
    if (ok)
        Saved(file);
    else
        Failed(what, file, err);
    return ok;
}

std::string FileWhat(const std::string& file) {
    const size_t slash = file.rfind('/');
    return "The file " + (slash == std::string::npos ? file : file.substr(slash + 1));
}

const std::string* KeptBytes(const std::string& file) {
    auto it = find(file);
    return it != state().unsaved.end() ? std::get_if<std::string>(&it->kept) : nullptr;
}

const TIniChanges* KeptChanges(const std::string& file) {
    auto it = find(file);
    return it != state().unsaved.end() ? std::get_if<TIniChanges>(&it->kept) : nullptr;
}

bool Retry() {
    State& s = state();
    for (auto it = s.unsaved.begin(); it != s.unsaved.end();) {
        const bool keeps = !std::holds_alternative<std::monostate>(it->kept);
        if (keeps && land(it->waiting.File, it->kept)) {
            it = s.unsaved.erase(it);
            continue;
        }
        if (keeps)
            it->waiting.Error = errno;
        ++it;
    }
    if (s.unsaved.empty())
        s.told = false;
    return s.unsaved.empty();
}

std::vector<Waiting> List() {
    std::vector<Waiting> out;
    for (const Entry& e : state().unsaved)
        out.push_back(e.waiting);
    return out;
}

std::string Item(const Waiting& waiting) {
    return WriteRefusal::Item(waiting.What, folderOf(waiting.File), waiting.Error);
}

bool IsUnsaved(const std::string& file) {
    return find(file) != state().unsaved.end();
}

bool Any() {
    return !state().unsaved.empty();
}

void Clear() {
    State& s = state();
    s.unsaved.clear();
    s.told = false;
}

} // namespace UnsavedFiles
