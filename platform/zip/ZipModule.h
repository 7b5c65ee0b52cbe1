#pragma once
// Loads the archive module (see ZipArchiveFunctions.h) at the first backup or restore.
#include "LoadedModule.h"
#include "ZipArchiveFunctions.h"

namespace kzip {

using ZipModule = win32::ModuleTable<ZipArchiveFunctions>;

inline constexpr ZipModule::Kind ZipModuleKind{
    ZipModuleFile, ZipModuleExport, ZipArchiveVersion,
    [](const ZipArchiveFunctions& f) {
        return f.openArchive && f.readEntry && f.closeArchive && f.writeArchive;
    },
    "archive support not loaded, backups cannot be made or restored"};

// The functions of the archive module in force; null when it cannot be used, with the failure
// that the operation reports in refused.
const ZipArchiveFunctions* ArchiveFunctions(ZipResult& refused);

} // namespace kzip
