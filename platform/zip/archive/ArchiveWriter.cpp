/*
 * Builds a zip archive in a locked build folder beside the target and renames it into place once
 * it is complete. WriteArchive first stats each file to choose between a deflate job for
 * DeflateAhead and a streamed source, then registers one EntrySource per file with libzip. No data
 * moves until zip_close, which calls each source through callback. Deflated entries hand over
 * bytes a worker already compressed, with their size and CRC; streamed entries read the file and
 * leave compression to libzip. All sources share one WriteState that carries the progress
 * callbacks, the stop flag and the first failure.
 */
#include "ArchiveWriter.h"

#include "BuildFolder.h"
#include "DeflateAhead.h"
#include "SourceFile.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kzip {

namespace {

// What the writer shares with every entry's source while the archive is closed.
struct WriteState {
    const ZipProgress* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;
    DeflateAhead* ahead = nullptr;
    std::uint64_t totalBytes = 0;
    // Grows by each entry's actual size when libzip closes its source; totalBytes holds the sizes
    // seen before writing began.
    std::uint64_t doneBytes = 0;
    // Starts at -1 so the first report is always made.
    int lastPercent = -1;
    bool cancelled = false;
    std::string firstError;

    // Once a stop is seen it sticks, so later calls report it even if the flag is cleared.
    bool stopping() {
        if (stop && stop->load())
            cancelled = true;
        return cancelled;
    }
    // Only the first message is kept; later failures do not replace it.
    void fail(const std::string& message) {
        if (firstError.empty())
            firstError = message;
    }
    void finished(std::uint64_t bytes) {
        doneBytes += bytes;
        // Example: 150 of 300 bytes done gives 50; an empty total counts as complete.
        int percent = totalBytes == 0 ? 100 : static_cast<int>(doneBytes * 100 / totalBytes);
        // Files that grew after they were stat'ed can push done past the total, so the result is
        // capped at 100.
        percent = std::min(percent, 100);
        // Reports only when the percentage changes.
        if (percent != lastPercent && progress && progress->OnTotalProgress) {
            lastPercent = percent;
            progress->OnTotalProgress(percent);
        }
    }
};

// One entry's data as libzip asks for it: either the deflated bytes a worker made, or the
// file itself streamed (stored entries and large files, which libzip compresses itself).
struct EntrySource {
    WriteState* state = nullptr;
    std::string entryName;
    std::string path;
    std::uint64_t expectedSize = 0;
    std::ptrdiff_t job = -1; // index into the workers' jobs, or -1 for a streamed file

    // Set on first use from DeflateAhead::wait, then kept.
    const DeflatedFile* deflated = nullptr;
    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    std::time_t mtime = 0;
    // Read offset into the deflated bytes or into the file, reset at each open.
    std::uint64_t position = 0;
    zip_error_t error;

    EntrySource() { zip_error_init(&error); }
    ~EntrySource() {
        closeFile();
        zip_error_fini(&error);
    }
    EntrySource(const EntrySource&) = delete;
    EntrySource& operator=(const EntrySource&) = delete;

    void closeFile() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    // Records the message for the whole write and the code for libzip's ZIP_SOURCE_ERROR query; -1
    // tells libzip the command failed.
    zip_int64_t fail(const std::string& message, int code = ZIP_ER_READ) {
        state->fail(message);
        zip_error_set(&error, code, 0);
        return -1;
    }
    // Stores no message: WriteArchive learns of the stop through WriteState's cancelled flag and
    // the stop flag.
    zip_int64_t cancelled() {
        zip_error_set(&error, ZIP_ER_CANCELLED, 0);
        return -1;
    }

    // Readies the entry before stat or open, and may run more than once. A deflated entry waits
    // for its job the first time and copies its size, CRC and time on each call. A streamed file
    // is opened once, with its size and time taken from openSourceFile.
    bool prepare() {
        if (job >= 0) {
            if (!deflated)
                deflated = &state->ahead->wait(static_cast<std::size_t>(job));
            // A worker's failure on this file becomes the write's failure.
            if (!deflated->error.empty()) {
                fail(deflated->error);
                return false;
            }
            size = deflated->size;
            compressedSize = deflated->data.size();
            crc = deflated->crc;
            mtime = deflated->mtime;
            return true;
        }
        if (fd >= 0)
            return true;
        std::string message;
        fd = openSourceFile(path, size, mtime, message);
        if (fd < 0) {
            fail(message);
            return false;
        }
        return true;
    }

    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            // Declares a readable source: libzip asks it only for open, read, close, stat, error
            // and free.
            return ZIP_SOURCE_SUPPORTS_READABLE;
        case ZIP_SOURCE_STAT: {
            if (state->stopping())
                return cancelled();
            if (!prepare())
                return -1;
            zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
            if (!st)
                return -1;
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
            st->size = size;
            st->mtime = mtime;
            // A streamed entry is declared uncompressed, so libzip applies the compression that
            // zip_set_file_compression set for it.
            st->comp_method = ZIP_CM_STORE;
            // For a deflated entry, the declared method, compressed size and CRC tell libzip the
            // bytes are already compressed, so it copies them as they are.
            if (job >= 0) {
                st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
                st->comp_method = ZIP_CM_DEFLATE;
                st->comp_size = compressedSize;
                st->crc = crc;
            }
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN:
            if (state->stopping())
                return cancelled();
            if (!prepare())
                return -1;
            // A source that is opened again starts over from the first byte.
            position = 0;
            if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) != 0)
                return fail(path + ": " + std::strerror(errno));
            // Item progress is reported when libzip starts on an entry's data.
            if (state->progress && state->progress->OnItemProgress)
                state->progress->OnItemProgress(entryName);
            return 0;
        case ZIP_SOURCE_READ: {
            if (state->stopping())
                return cancelled();
            if (job >= 0) {
                // left reaches 0 at the end of the data, and returning 0 then tells libzip the
                // entry is complete.
                std::uint64_t left = deflated->data.size() - position;
                std::uint64_t n = std::min<std::uint64_t>(left, length);
                std::memcpy(data, deflated->data.data() + position, n);
                position += n;
                return static_cast<zip_int64_t>(n);
            }
            // Never more than the size given at stat, so a growing file cannot break the entry.
            std::uint64_t want = std::min<std::uint64_t>(length, size - position);
            // Reached once size bytes have been handed over (for example size 1000 at position
            // 1000), which ends the entry even if the file has grown.
            if (want == 0)
                return 0;
            ssize_t n;
            // A read interrupted by a signal is retried.
            do
                n = ::read(fd, data, want);
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return fail(path + ": " + std::strerror(errno));
            // End of file before size bytes means the file shrank after it was opened.
            if (n == 0)
                return fail(path + ": the file became shorter while it was read");
            position += static_cast<std::uint64_t>(n);
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            // Progress counts the actual size from prepare; the job is released back to
            // DeflateAhead once its bytes have been copied.
            state->finished(size);
            if (job >= 0)
                state->ahead->release(static_cast<std::size_t>(job));
            closeFile();
            return 0;
        case ZIP_SOURCE_ERROR:
            // Copies the stored error into libzip's buffer.
            return zip_error_to_data(&error, data, length);
        case ZIP_SOURCE_FREE:
            return 0;
        default:
            // Any other command is refused as unsupported.
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // A plain function for libzip to call; self is the EntrySource registered with
    // zip_source_function.
    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<EntrySource*>(self)->handle(data, length, command);
    }
};

// An archive with no entries: only the end-of-directory record.
bool writeEmptyArchive(const std::string& path) {
    static const unsigned char record[22] = {0x50, 0x4b, 0x05, 0x06};
    // O_EXCL refuses to replace anything already at the path, and the file is made owner-only.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, record, sizeof record) == static_cast<ssize_t>(sizeof record);
    // Counts as written only when the full record went out and the close succeeded.
    return ::close(fd) == 0 && ok;
}

} // namespace

ZipResult WriteArchive(const std::string& archivePath, const std::vector<ZipSourceFile>& files,
                       const ZipWriterOptions& options, const ZipProgress& progress,
                       const std::atomic<bool>* stop) {
    // Made beside the target so the final rename stays within the same folder; making it also
    // sweeps stale build folders.
    BuildFolder folder(archivePath);
    if (folder.path().empty())
        return ZipResult::failure(folder.error());
    // The archive is built here and renamed over archivePath only after zip_close succeeds.
    const std::string building = folder.path() + "/archive.zip";

    WriteState state;
    state.progress = &progress;
    state.stop = stop;

    // Sizes first: they drive the choice of worker or stream, the workers' budget and the
    // progress. A file that cannot be looked at fails when its turn comes.
    std::vector<std::unique_ptr<EntrySource>> sources;
    std::vector<DeflateAhead::Job> jobs;
    for (const ZipSourceFile& file : files) {
        auto source = std::make_unique<EntrySource>();
        source->state = &state;
        source->entryName = file.entryName;
        source->path = file.path;
        struct stat st;
        // lstat, so a symlink or any other non-regular file counts as 0 bytes here.
        if (::lstat(file.path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            source->expectedSize = static_cast<std::uint64_t>(st.st_size);
        state.totalBytes += source->expectedSize;
        // With the default 32 MiB limit, "photo.png" and a 40 MiB "video.mov" are streamed, while
        // a 1 MiB "notes.txt" becomes a worker job.
        bool streamed = ZipWriter::isStoredSuffix(file.entryName) || source->expectedSize > options.largeFile;
        if (!streamed) {
            // Jobs are numbered in file order; this index ties the source to its DeflateAhead
            // slot.
            source->job = static_cast<std::ptrdiff_t>(jobs.size());
            jobs.push_back({file.path, source->expectedSize});
        }
        sources.push_back(std::move(source));
    }

    int code = 0;
    // ZIP_EXCL makes libzip fail rather than open a file already at that path.
    zip_t* archive = zip_open(building.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        ZipResult result = ZipResult::failure(archivePath + ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return result;
    }
    // On the early returns below, the archive is discarded without being written. Declared after
    // sources, it is destroyed before the EntrySources its sources point to.
    std::unique_ptr<zip_t, void (*)(zip_t*)> open(archive, zip_discard);

    for (auto& source : sources) {
        zip_source_t* zs = zip_source_function(archive, &EntrySource::callback, source.get());
        if (!zs)
            return ZipResult::failure(zip_strerror(archive));
        zip_int64_t index = zip_file_add(archive, source->entryName.c_str(), zs, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            // A source the archive did not take is freed here.
            zip_source_free(zs);
            return ZipResult::failure(source->entryName + ": " + zip_strerror(archive));
        }
        auto i = static_cast<zip_uint64_t>(index);
        bool stored = ZipWriter::isStoredSuffix(source->entryName);
        // Stored entries get level 0, and every entry is marked a regular Unix file with mode 0600
        // in the upper 16 bits.
        if (zip_set_file_compression(archive, i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     stored ? 0 : static_cast<zip_uint32_t>(options.level)) != 0 ||
            zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, (S_IFREG | 0600u) << 16) != 0)
            return ZipResult::failure(source->entryName + ": " + zip_strerror(archive));
    }

    {
        // The workers run through zip_close, which pulls every entry's data; ahead is destroyed at
        // the end of this scope, before the file is checked and renamed.
        DeflateAhead ahead(std::move(jobs), options.level, options.threads, options.aheadBudget, stop);
        state.ahead = &ahead;
        int closed = zip_close(archive);
        if (closed != 0) {
            // A message recorded by a source is preferred over libzip's.
            std::string message =
                state.firstError.empty() ? std::string(zip_strerror(archive)) : state.firstError;
            // Cleared before ahead goes out of scope.
            state.ahead = nullptr;
            // A stop is reported as stopped even though libzip's close failed because of it.
            if (state.cancelled || (stop && stop->load()))
                return ZipResult::stopped();
            return ZipResult::failure(message);
        }
        // libzip frees the archive after a successful close, so the guard must no longer discard
        // it.
        open.release();
    }

    // libzip leaves no file behind for an archive without entries.
    if (::access(building.c_str(), F_OK) != 0 && !writeEmptyArchive(building))
        return ZipResult::failure(archivePath + ": " + std::strerror(errno));
    // The archive is made owner-only, then renamed over any old file at archivePath; if either
    // step fails, the old file stays as it was.
    if (::chmod(building.c_str(), 0600) != 0 || ::rename(building.c_str(), archivePath.c_str()) != 0)
        return ZipResult::failure(archivePath + ": " + std::strerror(errno));
    // Sends the final 100 when no entry already did, as when there are no files at all.
    if (progress.OnTotalProgress && state.lastPercent != 100)
        progress.OnTotalProgress(100);
    return ZipResult::success();
}

} // namespace kzip
