#include "HelpService.h"

#include "RecordingHelp.h"

namespace vcl {

namespace {

// Keeps only the last topic asked for, so a program without a help viewer grows nothing.
class LastTopicHelp final : public RecordingHelp {
public:
    void showTopic(const std::string& helpFile, const std::string& topic) override {
        clear();
        RecordingHelp::showTopic(helpFile, topic);
    }
};

LastTopicHelp& standIn() {
    static LastTopicHelp service;
    return service;
}

HelpService*& current() {
    static HelpService* service = nullptr;
    return service;
}

} // namespace

HelpService& help() {
    HelpService* service = current();
    return service ? *service : standIn();
}

HelpService* setHelp(HelpService* service) {
    HelpService* old = current();
    current() = service;
    return old;
}

} // namespace vcl
