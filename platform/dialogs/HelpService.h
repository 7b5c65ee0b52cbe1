#pragma once
// The help service: windows ask it for a topic of the program's help file.
#include <string>

namespace vcl {

class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void showTopic(const std::string& helpFile, const std::string& topic) = 0;
};

// The service in force; until one is installed, a service that only records the last topic.
HelpService& help();
HelpService* setHelp(HelpService* service);

} // namespace vcl
