#pragma once
// One background thread that resolves host names in turn and hands each answer to a callback
// (which posts it back to the loop). Started with the first request; joined when destroyed.
#include "Resolver.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace win32 {

class LookupWorker {
public:
    using Done = std::function<void(uint32_t handle, std::optional<in_addr> address)>;

    LookupWorker(std::shared_ptr<Resolver> resolver, Done done);
    ~LookupWorker();
    LookupWorker(const LookupWorker&) = delete;
    LookupWorker& operator=(const LookupWorker&) = delete;

    // Thread-safe. Requests not started when the worker is destroyed are dropped.
    void request(uint32_t handle, std::string name);

private:
    void run();

    std::shared_ptr<Resolver> resolver_;
    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<uint32_t, std::string>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace win32
