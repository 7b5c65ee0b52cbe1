#pragma once
// A help service that shows nothing and remembers what was asked for.
#include "HelpService.h"

#include <string>
#include <utility>
#include <vector>

namespace vcl {

class RecordingHelp : public HelpService {
public:
    struct Request {
        std::string helpFile;
        std::string topic;
        bool operator==(const Request&) const = default;
    };

    void showTopic(const std::string& helpFile, const std::string& topic) override {
        requests_.push_back({helpFile, topic});
    }

    const std::vector<Request>& requests() const { return requests_; }
    // The last request, or an empty one when nothing was asked yet.
    Request last() const { return requests_.empty() ? Request{} : requests_.back(); }
    void clear() { requests_.clear(); }

private:
    std::vector<Request> requests_;
};

} // namespace vcl
