/*
 * Runs DeflateAhead's workers. Each worker thread owns one libdeflate compressor and takes the
 * next job index under the shared mutex. It reads the whole file through openSourceFile, computes
 * its CRC-32 and raw deflate stream, and stores the result in results_ for wait. The mutex guards
 * next_, heldBytes_, released_, quitting_ and the results. The one condition variable, changed_,
 * wakes workers (bytes released, quitting) and the consumer (a result ready). The consumer calls
 * wait(i) then release(i) per index, and only release lowers heldBytes_ so workers can start
 * further jobs.
 */
#include "DeflateAhead.h"

#include "SourceFile.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kzip {

namespace {

// Closes the descriptor on every return path of compress, including the early error returns.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads errno when called, so it must come straight after the failing call, before anything else
// can change errno.
std::string systemError(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

// libdeflate's level 8 already packs tighter than zlib's and Info-ZIP's best (level 9), in
// about half the time of either; its levels above that cost far more for little.
constexpr int TightestUsefulLevel = 8;

// Caps the zip level at the compressor's level, e.g. zip level 9 becomes 8; lower levels pass
// through unchanged.
int compressorLevel(int zipLevel) {
    return std::min(zipLevel, TightestUsefulLevel);
}

// One compressor per worker: making one costs more than packing a small file.
struct Compressor {
    // May be null if allocation fails; compress checks for that and reports an error rather than
    // compressing.
    libdeflate_compressor* state;
    explicit Compressor(int level) : state(libdeflate_alloc_compressor(compressorLevel(level))) {}
    ~Compressor() { libdeflate_free_compressor(state); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

} // namespace

// The initializers rely on jobs_ being declared before results_ and released_, so both are sized
// to the job count.
DeflateAhead::DeflateAhead(std::vector<Job> jobs, int level, unsigned threads, std::uint64_t budget,
                           const std::atomic<bool>* stop)
    : jobs_(std::move(jobs)), results_(jobs_.size()), level_(level), budget_(budget), stop_(stop),
      released_(jobs_.size(), false) {
    // Zero threads means one per hardware thread, at least 1 if the count is unknown.
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // Never more workers than jobs: 8 cores and 3 jobs give 3 workers. With no jobs, the loop
    // below starts none.
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(1, jobs_.size())));
    for (unsigned i = 0; i < threads && !jobs_.empty(); ++i)
        workers_.emplace_back([this] { work(); });
}

// quitting_ is set under the lock so a worker blocked in the wait predicate sees it. A worker busy
// compressing finishes that job, then returns at its next wait before the join.
DeflateAhead::~DeflateAhead() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    changed_.notify_all();
    for (auto& worker : workers_)
        worker.join();
}

// The predicate is checked under the lock, so a result set before the call returns at once without
// waiting for a notify.
const DeflatedFile& DeflateAhead::wait(std::size_t i) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return results_[i].ready; });
    return results_[i];
}

void DeflateAhead::release(std::size_t i) {
    {
        std::lock_guard lock(mutex_);
        // A second release of the same index returns here and does not subtract its bytes twice.
        if (released_[i])
            return;
        released_[i] = true;
        // Subtracts the estimated size the worker added, not the bytes actually read, so the count
        // returns to what it was.
        heldBytes_ -= jobs_[i].expectedSize;
        results_[i].data = std::string();
    }
    changed_.notify_all();
}

void DeflateAhead::work() {
    Compressor compressor(level_);
    for (;;) {
        std::size_t i;
        {
            std::unique_lock lock(mutex_);
            // Jobs start in order, so the job the consumer waits for is never held back by
            // later ones; the budget only stops running further ahead.
            changed_.wait(lock, [&] {
                // heldBytes_ == 0 lets a single job start even if it alone exceeds the budget;
                // otherwise a file larger than the budget would never start. Example: budget 64
                // MiB, held 40 MiB, next job 30 MiB → waits until a release drops held to 34 MiB
                // or less.
                return quitting_ || next_ >= jobs_.size() || heldBytes_ == 0 ||
                       heldBytes_ + jobs_[next_].expectedSize <= budget_;
            });
            if (quitting_ || next_ >= jobs_.size())
                return;
            i = next_++;
            heldBytes_ += jobs_[i].expectedSize;
        }
        DeflatedFile result;
        // The stop flag is checked once per job before it starts, so after a stop the remaining
        // jobs finish quickly as "Cancelled". Each still becomes ready, so wait never hangs on
        // them.
        if (stop_ && stop_->load())
            result.error = "Cancelled";
        else
            result = compress(jobs_[i], compressor.state);
        result.ready = true;
        {
            std::lock_guard lock(mutex_);
            results_[i] = std::move(result);
            // A job released while it was still running keeps its error, size and checksum, but
            // its data is dropped here at once.
            if (released_[i])
                results_[i].data = std::string();
        }
        changed_.notify_all();
    }
}

DeflatedFile DeflateAhead::compress(const Job& job, libdeflate_compressor* compressor) const {
    DeflatedFile out;
    Fd file;
    std::uint64_t size = 0;
    file.fd = openSourceFile(job.path, size, out.mtime, out.error);
    if (file.fd < 0)
        return out;

    std::string raw;
    // Starts with the size reported when the file was opened, but reads until end of file. A file
    // that grew in between gets 64 KiB more room each time the buffer fills. Example: size 100,
    // read returns 100, buffer grows to 65636, next read returns 0, and raw is cut back to 100.
    raw.resize(static_cast<std::size_t>(size));
    std::size_t have = 0;
    for (;;) {
        if (have == raw.size())
            raw.resize(raw.size() + 65536);
        ssize_t n = ::read(file.fd, raw.data() + have, raw.size() - have);
        if (n < 0) {
            // A read interrupted by a signal is retried rather than reported.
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
    // Sizes that do not fit in 32 bits are refused with an error, after the whole file has been
    // read.
    if (have > 0xFFFFFFFFu) {
        out.error = job.path + ": too large to compress in one piece";
        return out;
    }
    out.size = have;
    // The checksum covers the bytes actually read, even when compression fails afterwards.
    out.crc = libdeflate_crc32(0, raw.data(), raw.size());
    if (!compressor) {
        out.error = job.path + ": cannot start compression";
        return out;
    }
    // The output is sized to the compressor's worst-case bound before compressing, then trimmed to
    // the packed length.
    out.data.resize(libdeflate_deflate_compress_bound(compressor, raw.size()));
    const std::size_t packed =
        libdeflate_deflate_compress(compressor, raw.data(), raw.size(), out.data.data(), out.data.size());
    // A return of 0 is treated as failure, and the partial output is cleared so no data goes with
    // the error.
    if (packed == 0) {
        out.error = job.path + ": compression failed";
        out.data.clear();
        return out;
    }
    out.data.resize(packed);
    return out;
}

} // namespace kzip
