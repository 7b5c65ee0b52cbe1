/*
 * Wraps a libzip archive opened read-only with a consistency check. open lists each entry's stored
 * name, its "/"-separated name, its sizes, and directory or symlink flags taken from Unix mode
 * bits when present. read streams one entry's bytes in 64 KiB pieces to a sink, checking the stop
 * flag, the size cap and the size the directory declared. The archive handle is discarded when the
 * reader is destroyed.
 */
#include "ArchiveReader.h"

#include <zip.h>

#include <algorithm>
#include <sys/stat.h>

namespace kzip {

ArchiveReader::~ArchiveReader() {
    zip_discard(archive_);
}

std::unique_ptr<ArchiveReader> ArchiveReader::open(const std::string& archivePath,
                                                   std::vector<ZipEntryInfo>& entries, ZipResult& result) {
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's directory for consistency at open.
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        // Two entries of one name: libzip's "File already exists" would blame a file on disk.
        if (code == ZIP_ER_EXISTS) {
            result = ZipResult::failure(archivePath +
                                        ": the archive is damaged: it holds two entries of one name");
            return nullptr;
        }
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Any other open error uses libzip's own message, after the archive path.
        result = ZipResult::failure(archivePath + ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    // The reader owns the archive from here, so each early return below discards it.
    std::unique_ptr<ArchiveReader> reader(new ArchiveReader(archive));

    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // ZIP_FL_ENC_RAW hands back the name bytes as stored, with no encoding conversion.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME)) {
            result = ZipResult::failure(archivePath + ": " + zip_strerror(archive));
            return nullptr;
        }
        ZipEntryInfo entry;
        entry.index = static_cast<std::uint64_t>(i);
        entry.rawName = st.name;
        entry.name = entry.rawName;
        // "a\b.txt" becomes "a/b.txt" in name, while rawName keeps the backslash.
        std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
        // A size libzip does not report counts as 0, so read then expects an empty entry.
        entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        entry.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Unix archivers keep the file mode in the upper 16 bits of the external attributes; other
        // systems' attributes are ignored, leaving isSymlink false.
        if (zip_file_get_external_attributes(archive, entry.index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            mode_t mode = attributes >> 16;
            entry.isSymlink = S_ISLNK(mode);
            // A trailing slash or a directory mode is each enough to mark a directory.
            entry.isDirectory = entry.isDirectory || S_ISDIR(mode);
        }
        entries.push_back(std::move(entry));
    }
    result = ZipResult::success();
    return reader;
}

ZipResult ArchiveReader::read(const ZipEntryInfo& entry, const std::function<bool(std::string_view)>& sink,
                              std::uint64_t maxBytes, const std::atomic<bool>* stop) {
    // Refused before any data is read when the directory already declares more than the cap.
    if (entry.size > maxBytes)
        return ZipResult::failure(entry.name + ": too large");
    zip_file_t* file = zip_fopen_index(archive_, entry.index, 0);
    if (!file)
        return ZipResult::failure(entry.name + ": " + zip_strerror(archive_));
    // The entry is closed on every return below.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);

    std::vector<char> buffer(1u << 16);
    std::uint64_t total = 0;
    for (;;) {
        // Checked once per 64 KiB piece, so a stop takes effect at the next piece.
        if (stop && stop->load())
            return ZipResult::stopped();
        zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        // libzip's read errors, damaged data included, come back as a negative count.
        if (n < 0)
            return ZipResult::failure(entry.name + ": " + zip_file_strerror(file));
        if (n == 0)
            break;
        // Example: a 100000-byte entry arrives as 65536 and then 34464 bytes, and a read of 0 ends
        // the loop with total equal to the size.
        total += static_cast<std::uint64_t>(n);
        // The reader stops at the directory's size; this guards against a lying directory too.
        if (total > entry.size || total > maxBytes)
            return ZipResult::failure(entry.name + ": more data than the archive declares");
        // A sink that returns false ends the read as a failure, not as a stop.
        if (!sink(std::string_view(buffer.data(), static_cast<size_t>(n))))
            return ZipResult::failure(entry.name + ": could not be written");
    }
    // Catches data that ends before the declared size.
    if (total != entry.size)
        return ZipResult::failure(entry.name + ": the data is shorter than the archive declares");
    return ZipResult::success();
}

} // namespace kzip
