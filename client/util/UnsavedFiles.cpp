#include "UnsavedFiles.h"

#include "WriteRefusal.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace UnsavedFiles {

namespace {

struct State {
    Teller teller;
    std::vector<std::string> unsaved;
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

} // namespace

void SetTeller(Teller teller) {
    state().teller = std::move(teller);
}

std::string Notice(const std::string& what, const std::string& file, int err) {
    return WriteRefusal::Notice(what, folderOf(file), err);
}

void Failed(const std::string& what, const std::string& file, int err) {
    State& s = state();
    if (std::find(s.unsaved.begin(), s.unsaved.end(), file) == s.unsaved.end())
        s.unsaved.push_back(file);
    // Once while anything stays unsaved: a full disk fails every write, and one box says it.
    if (s.told)
        return;
    s.told = true;
    if (s.teller)
        s.teller(Notice(what, file, err));
}

void Saved(const std::string& file) {
    State& s = state();
    std::erase(s.unsaved, file);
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

bool IsUnsaved(const std::string& file) {
    const State& s = state();
    return std::find(s.unsaved.begin(), s.unsaved.end(), file) != s.unsaved.end();
}

bool Any() {
    return !state().unsaved.empty();
}

} // namespace UnsavedFiles
