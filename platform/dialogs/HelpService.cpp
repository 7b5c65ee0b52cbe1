#include "HelpService.h"

#include "RecordingHelp.h"

#include <cstdio>

namespace vcl {

namespace {

// Keeps only the last topic asked for, so a program without a help viewer grows nothing, and
// says what it would have shown, so a help command is never silent.
class LastTopicHelp final : public RecordingHelp {
public:
    void showTopic(const std::string& helpFile, const std::string& topic) override {
        std::fprintf(stderr, "kavio: help \"%s\" topic \"%s\" (no help viewer)\n", helpFile.c_str(),
                     topic.c_str());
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
