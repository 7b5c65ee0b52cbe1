/*
 * Chooses a folder to save into: the module folder when this process may write to it, otherwise
 * the documents folder, or home when none is known.
 */
#include "uxaFiles.h"

#include "KWFiles.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace uxaFiles {

std::string AppFolder() {
    std::string Folder = KWFiles::ModuleFolder();
    if (!Folder.empty() && ::access(Folder.c_str(), W_OK) == 0)
        return Folder;
    QString Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (Documents.isEmpty())
        Documents = QDir::homePath();
    return KWFiles::AddBackslash(Documents.toStdString());
}

} // namespace uxaFiles
