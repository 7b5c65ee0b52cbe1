#pragma once
// The client's folder as the client's uninstall keys give it. The client's start-up writes
// the first key, standing in for an installer; the backup program reads the keys.
#include <array>
#include <string>

namespace ClientFolderRegistry {

// Under the local machine root, tried in this order.
inline constexpr std::array<const char*, 3> UninstallKeys = {
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KAVIO",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KAVIO 6",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KAVIO 5",
};
inline constexpr const char* UninstallValue = "UninstallString";

// The folder in an uninstall string: everything before "unwise.exe" (found without regard
// to case, the folder keeping its case) with a trailing "/"; empty without "unwise.exe".
std::string FolderFromUninstallString(const std::string& UninstallString);

// The folder from the first key that has a string value; empty when none has.
std::string FindClientFolder();

// The folder the backup program works on: the registered one, or else where a client not
// started yet on this machine makes its folder (KWFiles::AppFolder), so that a restore there
// comes before the client's first start.
std::string ProposedClientFolder();

// Writes the first key's value as the folder followed by "/unwise.exe". False when the
// registry could not be written.
bool RegisterClientFolder(const std::string& Folder);

} // namespace ClientFolderRegistry
