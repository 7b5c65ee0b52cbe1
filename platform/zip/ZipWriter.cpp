#include "ZipWriter.h"

#include "DeflateAhead.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kzip {

namespace {

constexpr std::array<const char*, 17> StoredSuffixes = {"gif", "png", "z",   "zip",  "zoo", "arc",
                                                        "lzh", "arj", "taz", "tgz",  "lha", "rar",
                                                        "ace", "cab", "gz",  "gzip", "jar"};

bool equalsNoCase(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// What the writer shares with every entry's source while the archive is closed.
struct WriteState {
    const ZipProgress* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;
    DeflateAhead* ahead = nullptr;
    std::uint64_t totalBytes = 0;
    std::uint64_t doneBytes = 0;
    int lastPercent = -1;
    bool cancelled = false;
    std::string firstError;

    bool stopping() {
        if (stop && stop->load())
            cancelled = true;
        return cancelled;
    }
    void fail(const std::string& message) {
        if (firstError.empty())
            firstError = message;
    }
    void finished(std::uint64_t bytes) {
        doneBytes += bytes;
        int percent = totalBytes == 0 ? 100 : static_cast<int>(doneBytes * 100 / totalBytes);
        percent = std::min(percent, 100);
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

    const DeflatedFile* deflated = nullptr;
    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    std::time_t mtime = 0;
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

    zip_int64_t fail(const std::string& message, int code = ZIP_ER_READ) {
        state->fail(message);
        zip_error_set(&error, code, 0);
        return -1;
    }
    zip_int64_t cancelled() {
        zip_error_set(&error, ZIP_ER_CANCELLED, 0);
        return -1;
    }

    bool prepare() {
        if (job >= 0) {
            if (!deflated)
                deflated = &state->ahead->wait(static_cast<std::size_t>(job));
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
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            fail(path + ": " + std::strerror(errno));
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            fail(path + ": not a regular file");
            return false;
        }
        size = static_cast<std::uint64_t>(st.st_size);
        mtime = st.st_mtime;
        return true;
    }

    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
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
            st->comp_method = ZIP_CM_STORE;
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
            position = 0;
            if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) != 0)
                return fail(path + ": " + std::strerror(errno));
            if (state->progress && state->progress->OnItemProgress)
                state->progress->OnItemProgress(entryName);
            return 0;
        case ZIP_SOURCE_READ: {
            if (state->stopping())
                return cancelled();
            if (job >= 0) {
                std::uint64_t left = deflated->data.size() - position;
                std::uint64_t n = std::min<std::uint64_t>(left, length);
                std::memcpy(data, deflated->data.data() + position, n);
                position += n;
                return static_cast<zip_int64_t>(n);
            }
            // Never more than the size given at stat, so a growing file cannot break the entry.
            std::uint64_t want = std::min<std::uint64_t>(length, size - position);
            if (want == 0)
                return 0;
            ssize_t n;
            do
                n = ::read(fd, data, want);
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return fail(path + ": " + std::strerror(errno));
            if (n == 0)
                return fail(path + ": the file became shorter while it was read");
            position += static_cast<std::uint64_t>(n);
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            state->finished(size);
            if (job >= 0)
                state->ahead->release(static_cast<std::size_t>(job));
            closeFile();
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        case ZIP_SOURCE_FREE:
            return 0;
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<EntrySource*>(self)->handle(data, length, command);
    }
};

constexpr char BuildFolderPrefix[] = ".kvb";
constexpr std::size_t BuildFolderRandom = 6;

// Empties and removes a build folder whose lock can be taken: its backup is gone.
void removeIfStale(int parent, const char* name) {
    int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
        if (DIR* dir = ::fdopendir(::dup(folder))) {
            while (dirent* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    ::unlinkat(folder, entry->d_name, 0);
            ::closedir(dir);
            ::unlinkat(parent, name, AT_REMOVEDIR);
        }
    ::close(folder);
}

// A folder of our own beside the archive, open to its owner only, in which the new archive
// is built: nobody else can open it there before its mode is narrowed. It is locked while it
// lives, which tells a later backup that it is not stale.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::string& besideFile) {
        std::string::size_type slash = besideFile.rfind('/');
        std::string parent = slash == std::string::npos ? "." : besideFile.substr(0, slash + 1);
        if (parent.empty())
            parent = "/";
        RemoveStaleBuildFolders(parent);
        std::string pattern = parent + (parent.back() == '/' ? "" : "/") + BuildFolderPrefix + "XXXXXX";
        if (::mkdtemp(pattern.data())) {
            path_ = pattern;
            lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (lock_ >= 0)
                ::flock(lock_, LOCK_EX | LOCK_NB);
        } else {
            error_ = parent + ": " + std::strerror(errno);
        }
    }
    ~PrivateFolder() {
        if (lock_ >= 0)
            ::close(lock_);
        if (path_.empty())
            return;
        if (DIR* dir = ::opendir(path_.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..")
                    ::unlink((path_ + "/" + name).c_str());
            }
            ::closedir(dir);
        }
        ::rmdir(path_.c_str());
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
    int lock_ = -1;
};

// An archive with no entries: only the end-of-directory record.
bool writeEmptyArchive(const std::string& path) {
    static const unsigned char record[22] = {0x50, 0x4b, 0x05, 0x06};
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, record, sizeof record) == static_cast<ssize_t>(sizeof record);
    return ::close(fd) == 0 && ok;
}

std::string lastSuffix(const std::string& entryName) {
    std::string::size_type slash = entryName.rfind('/');
    std::string::size_type dot = entryName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return entryName.substr(dot + 1);
}

} // namespace

ZipWriter::ZipWriter(ZipWriterOptions options) : options_(options) {}

bool ZipWriter::isStoredSuffix(const std::string& entryName) {
    std::string suffix = lastSuffix(entryName);
    return std::any_of(StoredSuffixes.begin(), StoredSuffixes.end(),
                       [&](const char* s) { return equalsNoCase(suffix, s); });
}

ZipResult ZipWriter::write(const std::string& archivePath, const std::vector<ZipSourceFile>& files,
                           const ZipProgress& progress, const std::atomic<bool>* stop) const {
    PrivateFolder folder(archivePath);
    if (folder.path().empty())
        return ZipResult::failure(folder.error());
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
        if (::stat(file.path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            source->expectedSize = static_cast<std::uint64_t>(st.st_size);
        state.totalBytes += source->expectedSize;
        bool streamed = isStoredSuffix(file.entryName) || source->expectedSize > options_.largeFile;
        if (!streamed) {
            source->job = static_cast<std::ptrdiff_t>(jobs.size());
            jobs.push_back({file.path, source->expectedSize});
        }
        sources.push_back(std::move(source));
    }

    int code = 0;
    zip_t* archive = zip_open(building.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        ZipResult result = ZipResult::failure(archivePath + ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return result;
    }
    std::unique_ptr<zip_t, void (*)(zip_t*)> open(archive, zip_discard);

    for (auto& source : sources) {
        zip_source_t* zs = zip_source_function(archive, &EntrySource::callback, source.get());
        if (!zs)
            return ZipResult::failure(zip_strerror(archive));
        zip_int64_t index = zip_file_add(archive, source->entryName.c_str(), zs, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(zs);
            return ZipResult::failure(source->entryName + ": " + zip_strerror(archive));
        }
        auto i = static_cast<zip_uint64_t>(index);
        bool stored = isStoredSuffix(source->entryName);
        if (zip_set_file_compression(archive, i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     stored ? 0 : static_cast<zip_uint32_t>(options_.level)) != 0 ||
            zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, (S_IFREG | 0600u) << 16) != 0)
            return ZipResult::failure(source->entryName + ": " + zip_strerror(archive));
    }

    {
        DeflateAhead ahead(std::move(jobs), options_.level, options_.threads, options_.aheadBudget, stop);
        state.ahead = &ahead;
        int closed = zip_close(archive);
        if (closed != 0) {
            std::string message =
                state.firstError.empty() ? std::string(zip_strerror(archive)) : state.firstError;
            state.ahead = nullptr;
            if (state.cancelled || (stop && stop->load()))
                return ZipResult::stopped();
            return ZipResult::failure(message);
        }
        open.release();
    }

    // libzip leaves no file behind for an archive without entries.
    if (::access(building.c_str(), F_OK) != 0 && !writeEmptyArchive(building))
        return ZipResult::failure(archivePath + ": " + std::strerror(errno));
    if (::chmod(building.c_str(), 0600) != 0 || ::rename(building.c_str(), archivePath.c_str()) != 0)
        return ZipResult::failure(archivePath + ": " + std::strerror(errno));
    if (progress.OnTotalProgress && state.lastPercent != 100)
        progress.OnTotalProgress(100);
    return ZipResult::success();
}

void RemoveStaleBuildFolders(const std::string& folder) {
    int parent = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    if (DIR* dir = ::fdopendir(::dup(parent))) {
        const std::size_t prefix = std::strlen(BuildFolderPrefix);
        while (dirent* entry = ::readdir(dir))
            if (std::strlen(entry->d_name) == prefix + BuildFolderRandom &&
                std::strncmp(entry->d_name, BuildFolderPrefix, prefix) == 0)
                removeIfStale(parent, entry->d_name);
        ::closedir(dir);
    }
    ::close(parent);
}

} // namespace kzip
