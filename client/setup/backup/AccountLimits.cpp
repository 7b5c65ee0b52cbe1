#include "AccountLimits.h"

#include <algorithm>

namespace {

std::string SizeText(std::uint64_t Bytes) {
    constexpr std::uint64_t MB = std::uint64_t{1} << 20;
    return Bytes >= MB && Bytes % MB == 0 ? std::to_string(Bytes / MB) + " MB"
                                          : std::to_string(Bytes) + " bytes";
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
    return 0;
}

std::string AccountLimits::TooLarge(const std::string& Path, std::uint64_t Size, bool IsAttachment) const {
    const std::string::size_type Slash = Path.rfind('/');
    const std::uint64_t Max = IsAttachment
                                  ? MaxAttachmentSize
                                  : MaxSizeOf(Slash == std::string::npos ? Path : Path.substr(Slash + 1));
    if (Size <= Max)
        return {};
    return "larger than an account file of its kind can be (" + SizeText(Max) + " at most)";
}

std::string AccountLimits::PackedTooTightly(std::uint64_t Size, std::uint64_t PackedSize) const {
    if (Size >= RatioCheckedFrom && Size / std::max<std::uint64_t>(PackedSize, 1) > MaxCompressionRatio)
        return "packed far tighter than an account file packs";
    return {};
}
