/*
 * Reads and writes the client folder through uninstall keys under the local machine root; the
 * first key with a nonempty UninstallString gives the folder, cut before "unwise.exe".
 */
#include "ClientFolderRegistry.h"

#include "KWFiles.h"
#include "RegistryKey.h"
#include "uxaStrings.h"

namespace ClientFolderRegistry {

std::string FolderFromUninstallString(const std::string& UninstallString) {
    return KWFiles::AddBackslash(uxaStrings::TextBeforeNoCase(UninstallString, "unwise.exe"));
}

std::string FindClientFolder() {
    for (const char* Path : UninstallKeys) {
        auto Key = registry::RegistryKey::open(registry::Root::LocalMachine, Path);
        if (!Key)
            continue;
        // An empty value counts as none, so the next key is tried.
        if (auto Value = Key->readString(UninstallValue); Value && !Value->empty())
            return FolderFromUninstallString(*Value);
    }
    return {};
}

std::string ProposedClientFolder() {
    std::string Folder = FindClientFolder();
    return Folder.empty() ? KWFiles::AppFolder() : Folder;
}

bool RegisterClientFolder(const std::string& Folder) {
    std::string Trimmed = Folder;
    // Trailing slashes go but a lone "/" stays: "/a//" is written as "/a/unwise.exe", and "/" as
    // "//unwise.exe".
    while (Trimmed.size() > 1 && Trimmed.back() == '/')
        Trimmed.pop_back();
    auto Key = registry::RegistryKey::create(registry::Root::LocalMachine, UninstallKeys[0]);
    return Key && Key->writeString(UninstallValue, Trimmed + "/unwise.exe");
}

} // namespace ClientFolderRegistry
