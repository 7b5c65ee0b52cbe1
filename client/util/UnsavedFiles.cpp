#include "UnsavedFiles.h"

#include "AtomicFile.h"
#include "WriteRefusal.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace UnsavedFiles {

namespace {

struct Entry {
    Waiting waiting;
    std::optional<std::string> bytes; // none when the writer holds the content itself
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

} // namespace

void SetTeller(Teller teller) {
    state().teller = std::move(teller);
}

std::string Notice(const std::string& what, const std::string& file, int err) {
    return WriteRefusal::Notice(what, folderOf(file), err);
}

bool Write(const std::string& what, const std::string& file, std::string bytes) {
    if (AtomicFile::Replace(file, bytes)) {
        Saved(file);
        return true;
    }
    Failed(what, file, errno);
    // Found again after the teller has spoken, which may have recorded more.
    if (auto it = find(file); it != state().unsaved.end())
        it->bytes = std::move(bytes);
    return false;
}

void Failed(const std::string& what, const std::string& file, int err) {
    State& s = state();
    if (auto it = find(file); it == s.unsaved.end()) {
        s.unsaved.push_back({{what, file, err}, std::nullopt});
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
    return it != state().unsaved.end() && it->bytes ? &*it->bytes : nullptr;
}

bool Retry() {
    State& s = state();
    for (auto it = s.unsaved.begin(); it != s.unsaved.end();) {
        if (it->bytes && AtomicFile::Replace(it->waiting.File, *it->bytes)) {
            it = s.unsaved.erase(it);
            continue;
        }
        if (it->bytes)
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
