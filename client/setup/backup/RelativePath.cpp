/*
 * Cuts a path at each "/" in turn, so there is always one part more than there are slashes: ""
 * gives one empty part, and "a/" gives "a" and "".
 */
#include "RelativePath.h"

namespace RelativePath {

std::vector<std::string> Split(const std::string& Path) {
    std::vector<std::string> Parts;
    std::string::size_type Start = 0;
    for (;;) {
        std::string::size_type Slash = Path.find('/', Start);
        Parts.push_back(Path.substr(Start, Slash == std::string::npos ? std::string::npos : Slash - Start));
        if (Slash == std::string::npos)
            return Parts;
        Start = Slash + 1;
    }
}

} // namespace RelativePath
