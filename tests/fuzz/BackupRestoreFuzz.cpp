// Arbitrary bytes as a backup archive put back into a client folder: the zip reader, the checks
// on every entry and the writes inside the folder. Nothing may land outside the folder.
#include "AccountRestore.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const std::string archive = fuzz::writeScratchFile("backup.zip", data, size);
    const fs::path root = fuzz::scratchFolder() / "client";
    fs::create_directories(root);

    AccountRestore::Limits limits;
    // Small limits keep each run quick; the checks are the same.
    limits.MaxListFileSize = limits.MaxUserRecordSize = limits.MaxMessageSize = limits.MaxAttachmentSize =
        1 << 20;
    limits.MaxTotalSize = 4 << 20;
    limits.MaxEntries = 256;
    const AccountRestore::Outcome outcome = AccountRestore::Run(root.string(), archive, {}, nullptr, limits);

    // Everything under the scratch folder is the archive, the client folder and what is in it.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(fuzz::scratchFolder(), error)) {
        fuzz::check(entry.path() == archive || entry.path() == root);
    }
    for (const std::string& restored : outcome.Restored) {
        const fs::path written = root / restored;
        fuzz::check(fs::weakly_canonical(written, error).string().rfind(root.string() + "/", 0) == 0);
    }
    fs::remove_all(root, error);
    return 0;
}
