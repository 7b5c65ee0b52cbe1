#include "kavioIgnoreList.h"

#include "KWFiles.h"
#include "kavioLineFile.h"

#include <algorithm>
#include <exception>

TKAV2IgnoreList* IgnoreList = nullptr;

TKAV2IgnoreList::TKAV2IgnoreList() : FileName(KWFiles::AppFolder() + "ignore.dat") {
    // A failure part way keeps the entries read before it.
    try {
        if (auto lines = kavioLineFile::Read(FileName)) {
            for (const auto& line : *lines) {
                const size_t bar = line.find('|');
                if (bar != std::string::npos)
                    Items.push_back({line.substr(0, bar), line.substr(bar + 1)});
            }
        }
    } catch (const std::exception&) {
    }
    IgnoreList = this;
}

TKAV2IgnoreList::~TKAV2IgnoreList() {
    if (IgnoreList == this)
        IgnoreList = nullptr;
}

void TKAV2IgnoreList::Add(const std::string& UID, const std::string& Name) {
    // Each entry stays one line of ignore.dat.
    Items.push_back({kavioLineFile::WithoutLineBreaks(UID), kavioLineFile::WithoutLineBreaks(Name)});
    Save();
}

void TKAV2IgnoreList::Remove(const std::string& UID) {
    auto it =
        std::find_if(Items.begin(), Items.end(), [&](const TKAV2IgnoreListItem& i) { return i.UID == UID; });
    if (it == Items.end())
        return;
    Items.erase(it);
    Save();
}

std::string TKAV2IgnoreList::FindName(const std::string& UID) const {
    auto it =
        std::find_if(Items.begin(), Items.end(), [&](const TKAV2IgnoreListItem& i) { return i.UID == UID; });
    return it == Items.end() ? std::string() : it->Name;
}

void TKAV2IgnoreList::Save() const {
    // Written at each change, so a client that ends without its exit loses nothing; a refused
    // write is kept, told and written again.
    std::vector<std::string> lines;
    lines.reserve(Items.size());
    for (const auto& item : Items)
        lines.push_back(item.UID + "|" + item.Name);
    kavioLineFile::Write("The ignore list", FileName, lines);
}
