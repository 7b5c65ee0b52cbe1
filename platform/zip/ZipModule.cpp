/*
 * Asks the module table for the archive functions described by ZipModuleKind and, when there are
 * none, turns the module's error into the caller's failure result.
 */
#include "ZipModule.h"

namespace kzip {

const ZipArchiveFunctions* ArchiveFunctions(ZipResult& refused) {
    ZipModule& module = ZipModule::Current(ZipModuleKind);
    const ZipArchiveFunctions* functions = module.Functions();
    if (!functions)
        refused = ZipResult::failure("The archive support could not be loaded: " + module.Error());
    return functions;
}

} // namespace kzip
