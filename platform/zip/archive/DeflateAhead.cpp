#include "DeflateAhead.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kzip {

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string systemError(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

} // namespace

DeflateAhead::DeflateAhead(std::vector<Job> jobs, int level, unsigned threads, std::uint64_t budget,
                           const std::atomic<bool>* stop)
    : jobs_(std::move(jobs)), results_(jobs_.size()), level_(level), budget_(budget), stop_(stop),
      released_(jobs_.size(), false) {
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(1, jobs_.size())));
    for (unsigned i = 0; i < threads && !jobs_.empty(); ++i)
        workers_.emplace_back([this] { work(); });
}

DeflateAhead::~DeflateAhead() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    changed_.notify_all();
    for (auto& worker : workers_)
        worker.join();
}

const DeflatedFile& DeflateAhead::wait(std::size_t i) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return results_[i].ready; });
    return results_[i];
}

void DeflateAhead::release(std::size_t i) {
    {
        std::lock_guard lock(mutex_);
        if (released_[i])
            return;
        released_[i] = true;
        heldBytes_ -= jobs_[i].expectedSize;
        results_[i].data = std::string();
    }
    changed_.notify_all();
}

void DeflateAhead::work() {
    for (;;) {
        std::size_t i;
        {
            std::unique_lock lock(mutex_);
            // Jobs start in order, so the job the consumer waits for is never held back by
            // later ones; the budget only stops running further ahead.
            changed_.wait(lock, [&] {
                return quitting_ || next_ >= jobs_.size() || heldBytes_ == 0 ||
                       heldBytes_ + jobs_[next_].expectedSize <= budget_;
            });
            if (quitting_ || next_ >= jobs_.size())
                return;
            i = next_++;
            heldBytes_ += jobs_[i].expectedSize;
        }
        DeflatedFile result;
        if (stop_ && stop_->load())
            result.error = "Cancelled";
        else
            result = compress(jobs_[i]);
        result.ready = true;
        {
            std::lock_guard lock(mutex_);
            results_[i] = std::move(result);
            if (released_[i])
                results_[i].data = std::string();
        }
        changed_.notify_all();
    }
}

DeflatedFile DeflateAhead::compress(const Job& job) const {
    DeflatedFile out;
    Fd file;
    // Non-blocking, so that a pipe or device put in place of a file cannot hang the writer.
    file.fd = ::open(job.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        out.error = systemError(job.path);
        return out;
    }
    struct stat st;
    if (::fstat(file.fd, &st) != 0) {
        out.error = systemError(job.path);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.error = job.path + ": not a regular file";
        return out;
    }
    out.mtime = st.st_mtime;

    std::string raw;
    raw.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    for (;;) {
        if (have == raw.size())
            raw.resize(raw.size() + 65536);
        ssize_t n = ::read(file.fd, raw.data() + have, raw.size() - have);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.error = systemError(job.path);
            return out;
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    raw.resize(have);
    if (have > 0xFFFFFFFFu) {
        out.error = job.path + ": too large to compress in one piece";
        return out;
    }
    out.size = have;
    out.crc = static_cast<std::uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(raw.data()), raw.size()));

    z_stream z{};
    if (deflateInit2(&z, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        out.error = job.path + ": cannot start compression";
        return out;
    }
    out.data.resize(deflateBound(&z, raw.size()));
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data.data());
    z.avail_out = static_cast<uInt>(out.data.size());
    int rc = deflate(&z, Z_FINISH);
    out.data.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) {
        out.error = job.path + ": compression failed";
        out.data.clear();
    }
    return out;
}

} // namespace kzip
