#pragma once
// The values a writer set in an ini file, not the file they were set in: what a kept write of a
// settings file holds, so that it lands on the file as it stands when it is written and leaves
// every other key as it finds it.
#include <string>
#include <string_view>
#include <vector>

class TIniChanges {
public:
    struct Change {
        std::string Section;
        std::string Key;
        std::string Value;
    };

    // Sections and keys match without regard to case, as in the file. A key set again keeps its
    // first place, which lays out a new file, and takes the new value.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Every change of later after these, later's values winning.
    void Merge(const TIniChanges& later);

    const std::vector<Change>& List() const { return changes_; }
    bool Empty() const { return changes_.empty(); }

    // Whether two section or key names are the same: ASCII letters match either case.
    static bool SameName(std::string_view a, std::string_view b);

private:
    std::vector<Change> changes_; // a settings file's keys at most
};
