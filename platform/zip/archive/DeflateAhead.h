#pragma once
// Compresses a run of files on worker threads, in order and ahead of a consumer that takes
// them one by one: raw deflate data with its checksum, ready to be stored in an archive as is.
// The workers hold at most a budget of file bytes that the consumer has not released yet.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct libdeflate_compressor;

namespace kzip {

struct DeflatedFile {
    bool ready = false;
    std::string error; // empty when the file was read and compressed
    std::string data;  // raw deflate stream
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::time_t mtime = 0;
};

class DeflateAhead {
public:
    struct Job {
        std::string path;
        std::uint64_t expectedSize = 0; // for the budget; the real size is what is read
    };

    DeflateAhead(std::vector<Job> jobs, int level, unsigned threads, std::uint64_t budget,
                 const std::atomic<bool>* stop);
    // Stops the workers and waits for them.
    ~DeflateAhead();
    DeflateAhead(const DeflateAhead&) = delete;
    DeflateAhead& operator=(const DeflateAhead&) = delete;

    // Waits until job i is done and returns it; it stays valid until release(i).
    const DeflatedFile& wait(std::size_t i);
    // Frees job i's data and lets the workers go further ahead.
    void release(std::size_t i);

private:
    void work();
    DeflatedFile compress(const Job& job, libdeflate_compressor* compressor) const;

    std::vector<Job> jobs_;
    std::vector<DeflatedFile> results_;
    int level_;
    std::uint64_t budget_;
    const std::atomic<bool>* stop_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;
    std::uint64_t heldBytes_ = 0;
    std::vector<bool> released_;
    bool quitting_ = false;
    std::vector<std::thread> workers_;
};

} // namespace kzip
