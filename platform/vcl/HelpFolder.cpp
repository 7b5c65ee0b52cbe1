/*
 * Decides which files under the help folder may be shown, judged by canonical path. TopicPage and
 * Pages build page URLs and keep only those FileOf accepts.
 */
#include "HelpFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vcl {

bool HelpFolder::Exists() const {
    return QFileInfo(path_).isDir();
}

std::optional<QUrl> HelpFolder::TopicPage(const std::string& topic) const {
    // The anchored pattern keeps "/", "." and ".." out of the topic, so the name cannot reach
    // another folder.
    static const QRegularExpression topicName("^[A-Za-z0-9_]+$");
    const QString name = QString::fromStdString(topic);
    if (!topicName.match(name).hasMatch())
        return std::nullopt;
    const QUrl page = QUrl::fromLocalFile(QDir(path_).filePath(name + PageSuffix));
    if (!FileOf(page))
        return std::nullopt;
    return page;
}

std::optional<QString> HelpFolder::FileOf(const QUrl& url) const {
    if (!url.isLocalFile())
        return std::nullopt;
    // canonicalFilePath follows every link and "..", and it is empty for a missing path, which the
    // next check rejects.
    const QString folder = QFileInfo(path_).canonicalFilePath();
    const QFileInfo file(url.toLocalFile());
    const QString canonical = file.canonicalFilePath();
    if (folder.isEmpty() || canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return std::nullopt;
    // The trailing "/" keeps "/help2/x" from passing for the folder "/help".
    if (!canonical.startsWith(folder + '/'))
        return std::nullopt;
    return canonical;
}

std::vector<QUrl> HelpFolder::Pages() const {
    std::vector<QUrl> pages;
    const QDir dir(path_);
    for (const QString& name :
         dir.entryList({QString("*") + PageSuffix}, QDir::Files | QDir::Readable, QDir::Name)) {
        const QUrl page = QUrl::fromLocalFile(dir.filePath(name));
        // Drops entries that are not regular files or that link out of the folder.
        if (FileOf(page))
            pages.push_back(page);
    }
    return pages;
}

} // namespace vcl
