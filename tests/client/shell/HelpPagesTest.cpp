// The shipped help: every link between pages leads to a page and a place that exist, every page
// is reached from the contents, and no page reaches outside its folder for anything it shows.
#include "ShareFolder.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

// One link of a page: its attribute as written and its quoted value.
struct Link {
    std::string attribute; // href or src
    std::string target;
};

// Finds href or src in any case, with a double-quoted value only; single-quoted or unquoted values
// are not found.
std::vector<Link> linksOf(const std::string& html) {
    static const std::regex link(R"re(\b(href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    std::vector<Link> links;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
        links.push_back({(*it)[1], (*it)[2]});
    return links;
}

// rfind from position 0 matches only at the front, so this is a prefix test.
bool isWebAddress(const std::string& target) {
    return target.rfind("https://", 0) == 0 || target.rfind("http://", 0) == 0;
}

TEST(HelpPages, EveryLinkResolvesAndEveryPageIsReachedFromTheContents) {
    const fs::path folder = ShareFolder::HelpFolder();
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::set<std::string> pages;
    for (const auto& entry : fs::directory_iterator(folder))
        pages.insert(entry.path().filename().string());

    std::vector<std::string> faults;
    // The walk is breadth-first from the contents page. A page enters reached when it is first
    // queued, so each page is read once however many pages link to it.
    std::set<std::string> reached{"HCI_INTRO.html"};
    std::deque<std::string> toRead{"HCI_INTRO.html"};
    while (!toRead.empty()) {
        const std::string page = toRead.front();
        toRead.pop_front();
        const std::string html = kavio::test::readFile(folder / page);
        if (html.find("<script") != std::string::npos || html.find("<SCRIPT") != std::string::npos)
            faults.push_back(page + ": has a script");
        for (const Link& link : linksOf(html)) {
            const std::string where = page + ": " + link.attribute + "=\"" + link.target + "\"";
            // Only href may point to the web. An https src falls through and fails below on its
            // ':' and '/'.
            if (link.attribute == "href" && isWebAddress(link.target))
                continue;
            // The target splits at its first '#': "A.html#top" gives file "A.html" and place
            // "top". A bare "#top" leaves the file empty.
            const std::string::size_type hash = link.target.find('#');
            const std::string file = hash == std::string::npos ? link.target : link.target.substr(0, hash);
            const std::string place = hash == std::string::npos ? "" : link.target.substr(hash + 1);
            // Only files of the folder itself, named plainly.
            if (file.empty() || file.find_first_of("/\\:") != std::string::npos || !pages.count(file)) {
                faults.push_back(where + " leads to no page of the help");
                continue;
            }
            // The place must appear literally as id="place" in the target page.
            if (!place.empty() &&
                kavio::test::readFile(folder / file).find("id=\"" + place + "\"") == std::string::npos)
                faults.push_back(where + " names a place the page does not have");
            // Only hrefs extend the walk; src targets are checked to exist but are never read as
            // pages.
            if (link.attribute == "href" && reached.insert(file).second)
                toRead.push_back(file);
        }
    }
    EXPECT_THAT(faults, IsEmpty());
    std::vector<std::string> unreached;
    for (const std::string& page : pages)
        if (page.ends_with(".html") && !reached.count(page))
            unreached.push_back(page);
    EXPECT_THAT(unreached, IsEmpty());
}

} // namespace
