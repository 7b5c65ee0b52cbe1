/*
 * Runs look-ups one at a time on a thread started by the first request. The destructor clears the
 * queue, sets stopping_, asks the resolver to cancel and joins the thread, so at most the look-up
 * already under way still reaches done_.
 */
#include "LookupWorker.h"

namespace win32 {

LookupWorker::LookupWorker(std::shared_ptr<Resolver> resolver, Done done)
    : resolver_(std::move(resolver)), done_(std::move(done)) {}

LookupWorker::~LookupWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    resolver_->cancel();
    if (thread_.joinable())
        thread_.join();
}

void LookupWorker::request(uint32_t handle, std::string name) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(handle, std::move(name));
        // The thread is started under the lock, so concurrent first requests start only one
        // thread.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void LookupWorker::run() {
    for (;;) {
        std::pair<uint32_t, std::string> job;
        {
            std::unique_lock lock(mutex_);
            // The predicate also covers requests queued before the thread first waits, as well as
            // spurious wake-ups.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        std::optional<in_addr> address = resolver_->resolve(job.second);
        done_(job.first, address);
    }
}

} // namespace win32
