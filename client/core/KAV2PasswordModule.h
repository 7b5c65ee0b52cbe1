#pragma once
// Loads the password module (see KAV2PasswordFunctions.h) at the first record made or checked.
#include "KAV2PasswordFunctions.h"
#include "LoadedModule.h"

namespace KAV2PasswordHash {

using PasswordModule = win32::ModuleTable<ModuleFunctions>;

inline constexpr PasswordModule::Kind PasswordModuleKind{
    ModuleFile, ModuleExport, ModuleVersion,
    [](const ModuleFunctions& f) { return f.pbkdf2Sha256 != nullptr; },
    "password hashing not loaded, start-up passwords cannot be set or checked"};

} // namespace KAV2PasswordHash
