/*
 * Holds the size, compression and disk-space limits that both backup and restore check. TooLarge
 * chooses the limit by the file's name or by its attachment flag. The two ratio checks share
 * TooTight. NoRoomFor adds a margin and one block per file to the unpacked size, with sums that
 * stop at NoBound instead of wrapping. Free space comes from statvfs on the nearest folder that
 * exists, unless FreeSpace is replaced.
 */
#include "AccountLimits.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/statvfs.h>

namespace {

// "1000 bytes", "212 KB", "1.5 GB": a size as a person reads it.
std::string SizeText(std::uint64_t Bytes) {
    constexpr std::uint64_t KB = 1024;
    if (Bytes < KB)
        return std::to_string(Bytes) + " bytes";
    static constexpr const char* Units[] = {"KB", "MB", "GB", "TB"};
    std::size_t Unit = 0;
    std::uint64_t Scale = KB;
    // Scales up until the quotient is below 1024 or the units run out. For 1,572,864 bytes, 1536
    // KB is at least 1024, so Scale becomes 1 MiB and the loop stops at a quotient of 1.
    while (Unit + 1 < std::size(Units) && Bytes / Scale >= KB) {
        Scale *= KB;
        ++Unit;
    }
    // Rounded without a sum that could wrap: sizes from an archive may be as large as they come.
    const std::uint64_t Whole = Bytes / Scale, Rest = Bytes % Scale;
    const std::string Name = std::string(" ") + Units[Unit];
    if (Whole >= 10)
        return std::to_string(Whole + (Rest >= Scale / 2)) + Name;
    // Tenths are rounded half up. For 1.5 MiB, Whole is 1 and Rest is 524,288, so Tenths = 10 +
    // 5,767,168 / 1,048,576 = 15, which prints "1.5 MB".
    const std::uint64_t Tenths = Whole * 10 + (Rest * 10 + Scale / 2) / Scale;
    // A zero tenth is dropped, so exactly 2 MiB prints "2 MB".
    return std::to_string(Tenths / 10) + (Tenths % 10 ? "." + std::to_string(Tenths % 10) : "") + Name;
}

} // namespace

std::uint64_t AccountLimits::MaxSizeOf(const std::string& FileName) const {
    return MaxSizeOf(KAVBackupFiles::KindOf(FileName));
}

std::uint64_t AccountLimits::MaxSizeOf(KAVBackupFiles::AccountFileKind Kind) const {
    switch (Kind) {
    case KAVBackupFiles::AccountFileKind::ListFile:
        return MaxListFileSize;
    case KAVBackupFiles::AccountFileKind::UserRecord:
        return MaxUserRecordSize;
    case KAVBackupFiles::AccountFileKind::Message:
        return MaxMessageSize;
    case KAVBackupFiles::AccountFileKind::Attachment:
        return MaxAttachmentSize;
    case KAVBackupFiles::AccountFileKind::Other:
        break;
    }
    // An Other file gets 0 as its limit, so only an empty file of that kind passes TooLarge.
    return 0;
}

std::string AccountLimits::TooLarge(const std::string& Path, std::uint64_t Size, bool IsAttachment) const {
    const std::string::size_type Slash = Path.rfind('/');
    // Only the last path component decides the kind. An attachment always gets the attachment
    // limit, whatever its name.
    const std::uint64_t Max = IsAttachment
                                  ? MaxAttachmentSize
                                  : MaxSizeOf(Slash == std::string::npos ? Path : Path.substr(Slash + 1));
    if (Size <= Max)
        return {};
    return "larger than an account file of its kind can be (" + SizeText(Max) + " at most)";
}

namespace {

bool TooTight(std::uint64_t Size, std::uint64_t PackedSize, const AccountLimits& Limits) {
    // A packed size of 0 counts as 1, and the division truncates. For example, 2 MiB packed into
    // 2000 bytes gives 1048, which is above 1032, so it is too tight. Entries below
    // RatioCheckedFrom are never checked.
    return Size >= Limits.RatioCheckedFrom &&
           Size / std::max<std::uint64_t>(PackedSize, 1) > Limits.MaxCompressionRatio;
}

} // namespace

std::string AccountLimits::PackedTooTightly(std::uint64_t Size, std::uint64_t PackedSize) const {
    return TooTight(Size, PackedSize, *this) ? "packed far tighter than an account file packs" : "";
}

std::string AccountLimits::ArchivePackedTooTightly(std::uint64_t Size, std::uint64_t PackedSize) const {
    if (!TooTight(Size, PackedSize, *this))
        return {};
    return "The backup unpacks to " + SizeText(Size) + " from " + SizeText(PackedSize) +
           " of packed data, far tighter than a backup packs";
}

std::string AccountLimits::NoRoomFor(std::uint64_t Size, std::size_t Files, const std::string& Folder) const {
    const std::optional<std::uint64_t> Known = FreeSpace ? FreeSpace(Folder) : std::nullopt;
    // When there is no FreeSpace function, or the space cannot be told, nothing is refused.
    if (!Known)
        return {};
    // A plain value: the optimiser otherwise takes the checked optional for maybe unset.
    const std::uint64_t Free = Known.value_or(NoBound);
    // If Files × SpacePerFile plus the margin would pass NoBound, the sum is set to NoBound. With
    // the defaults, 10 files need 1,048,576 + 40,960 = 1,089,536 bytes beside the data.
    const std::uint64_t Beside =
        Files > (NoBound - FreeSpaceMargin) / std::max<std::uint64_t>(SpacePerFile, 1)
            ? NoBound
            : FreeSpaceMargin + Files * SpacePerFile;
    const std::uint64_t Needed = Size > NoBound - Beside ? NoBound : Size + Beside;
    if (Needed <= Free)
        return {};
    // If the data alone exceeds the free space, the shorter message is given. Otherwise only the
    // margin and per-file blocks push it over.
    if (Size > Free)
        return "The backup unpacks to " + SizeText(Size) + ", but the disk of " + Folder + " has " +
               SizeText(Free) + " free";
    return "The backup unpacks to " + SizeText(Size) + "; with the restore's own files it needs " +
           SizeText(Needed) + ", but the disk of " + Folder + " has " + SizeText(Free) + " free";
}

std::optional<std::uint64_t> AccountLimits::DiskFreeSpace(const std::string& Folder) {
    // A client folder not made yet goes on the disk of the folder it is made in.
    std::error_code Ignored;
    // The path is made absolute and normalized so that parent_path climbs through real components.
    for (std::filesystem::path Path = std::filesystem::absolute(Folder, Ignored).lexically_normal();;
         Path = Path.parent_path()) {
        struct statvfs Disk {};
        if (::statvfs(Path.c_str(), &Disk) == 0)
            return FreeToUser(Disk);
        // Only a missing folder makes the loop climb. Any other error, or reaching the root, where
        // the parent equals the path, gives nothing.
        if (errno != ENOENT || Path == Path.parent_path())
            return std::nullopt;
    }
}

std::uint64_t AccountLimits::FreeToUser(const struct statvfs& Disk) {
    return static_cast<std::uint64_t>(Disk.f_bavail) * Disk.f_frsize;
}
