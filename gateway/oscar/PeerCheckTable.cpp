/*
 * Loads a table of kSize bytes from a text file named by the kFileSetting environment variable.
 * loadFromSetting resolves the path, loadFile reads the file and refuses more than 64 KiB, and
 * loadText parses byte values separated by whitespace. The table in values_ and the loaded_ flag
 * change only when exactly kSize values parse; any failure leaves the earlier table and sets
 * error.
 */
#include "PeerCheckTable.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr std::streamsize kFileLimit = 64 * 1024;

} // namespace

bool CPeerCheckTable::loadFromSetting(std::string& error) {
    const char* path = std::getenv(kFileSetting);
    if (!path || !*path) {
        error = std::string(kFileSetting) + " is not set";
        return false;
    }
    return loadFile(path, error);
}

bool CPeerCheckTable::loadFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    // The whole file is read before its size is checked.
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (static_cast<std::streamsize>(text.size()) > kFileLimit) {
        error = "is too large";
        return false;
    }
    return loadText(text, error);
}

bool CPeerCheckTable::loadText(const std::string& text, std::string& error) {
    std::array<uint8_t, kSize> values{};
    int count = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        // Only a line whose first word begins with '#' is a comment. Blank lines are skipped too.
        if (!(words >> word) || word[0] == '#') {
            continue;
        }
        do {
            char* end = nullptr;
            errno = 0;
            // Base 0 takes decimal, 0x hexadecimal and leading-zero octal, so "31", "0x1F" and
            // "037" all give 31. strtoul accepts a sign, so signs are refused by hand.
            const unsigned long v = std::strtoul(word.c_str(), &end, 0);
            if (word[0] == '-' || word[0] == '+' || errno != 0 || *end != '\0' || v > 0xFF) {
                error = "bad value " + word;
                return false;
            }
            if (count == kSize) {
                error = "more than 256 values";
                return false;
            }
            values[count++] = static_cast<uint8_t>(v);
        } while (words >> word);
    }
    if (count != kSize) {
        error = "has " + std::to_string(count) + " values, not 256";
        return false;
    }
    // Values are gathered in a local array first, so a parse that fails partway leaves the loaded
    // table untouched.
    values_ = values;
    loaded_ = true;
    return true;
}
