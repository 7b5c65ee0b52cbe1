#pragma once
// What a backup carries and a restore takes back, one set for both sides, so that every
// backup that says it completed restores. Sized to real accounts; against archives that
// unpack to far more than a backup could hold.
#include "AppFolderFile.h"
#include "KAVBackupFiles.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

struct statvfs;

struct AccountLimits {
    static constexpr std::uint64_t NoBound = std::numeric_limits<std::uint64_t>::max();
    // Deflate codes at most 258 repeated bytes in two bits: no entry a backup packed unpacks
    // to more than this many times its packed size.
    static constexpr std::uint64_t DeflateRatio = 1032;

    // The client reads these files whole, and no larger than this.
    std::uint64_t MaxListFileSize = ClientFileSize;   // kavio.ini and the other listed files
    std::uint64_t MaxUserRecordSize = ClientFileSize; // a user's record with a profile picture
    std::uint64_t MaxMessageSize = ClientFileSize;    // a saved message
    // A recording or picture has whatever size the engine received; a disk that fills fails
    // the restore, which then leaves the account as it was.
    std::uint64_t MaxAttachmentSize = NoBound;
    std::uint64_t MaxTotalSize = NoBound;
    // An entry, or a whole archive, from this size on may unpack to at most this many times its
    // packed size.
    std::uint64_t RatioCheckedFrom = std::uint64_t{1} << 20;
    std::uint64_t MaxCompressionRatio = DeflateRatio;
    std::size_t MaxEntries = 100000;
    // A restore needs room on its disk for what it unpacks, a block more for each file (a file
    // takes whole blocks), and this much beside for its journals and the client's next writes.
    // The files it replaces free nothing until it is done, so they count for nothing.
    std::uint64_t FreeSpaceMargin = std::uint64_t{1} << 20;
    std::uint64_t SpacePerFile = 4096;
    // The space free on the disk of a folder; nothing when it cannot be told.
    std::function<std::optional<std::uint64_t>(const std::string& Folder)> FreeSpace = DiskFreeSpace;

    // The space free to the user on the disk of Folder, or of the nearest folder above it that
    // exists; nothing when it cannot be told.
    static std::optional<std::uint64_t> DiskFreeSpace(const std::string& Folder);
    // What statvfs says is free to the user: the blocks left to others than root, in the
    // fragment size the counts are given in (not the preferred I/O size).
    static std::uint64_t FreeToUser(const struct statvfs& Disk);

    // The largest size an account file of this name, or of this kind, may have.
    std::uint64_t MaxSizeOf(const std::string& FileName) const;
    std::uint64_t MaxSizeOf(KAVBackupFiles::AccountFileKind Kind) const;

    // Why a file at Path (relative, "/" between folders) of Size bytes cannot be carried;
    // empty when it can. IsAttachment: a message names it as its picture or recording.
    std::string TooLarge(const std::string& Path, std::uint64_t Size, bool IsAttachment = false) const;
    // Why an entry of Size bytes packed into PackedSize is not one a backup wrote; empty when
    // it may be.
    std::string PackedTooTightly(std::uint64_t Size, std::uint64_t PackedSize) const;
    // The same for a whole archive, its entries unpacking to Size bytes from PackedSize; said
    // for a person, with the sizes.
    std::string ArchivePackedTooTightly(std::uint64_t Size, std::uint64_t PackedSize) const;
    // Why Files files of Size bytes in all, unpacked into Folder, would fill its disk, with the
    // sizes; empty when they fit with the room a restore needs, or when the free space cannot be
    // told.
    std::string NoRoomFor(std::uint64_t Size, std::size_t Files, const std::string& Folder) const;

private:
    static constexpr std::uint64_t ClientFileSize = AppFolderFile::MaxBytes;
};
